/*
 * Keeps one static record that the tests set up and read. The entries handed out by exports()
 * write to it: load notes its arguments, runs the test's hook, then makes a form or leaves an
 * error text and returns 0; unload deletes that form. The record outlives each test, so it has to
 * be reset between them.
 */
#include "FakeModule.h"

#include "platform/gui/HostChannel.h"

#include <QCoreApplication>
#include <QVariant>

namespace FakeModule {
namespace {

QString text(const ZWideChar *chars)
{
    return WideCharsToQString(chars);
}

ZOpWindowHandle load(ZOpWindowHandle host, const ZWideChar *protocolo, const ZWideChar *login,
                     const ZWideChar *servidor, const ZWideChar *usuario, const ZWideChar *clave,
                     const ZWideChar *perfil, const ZWideChar *condicion, const ZWideChar *versionFecha)
{
    TState &s = state();
    // Cleared first, so a text left by an earlier load can't pass for this one's.
    qApp->setProperty(ZOP_LAST_ERROR_PROPERTY, QString());
    ++s.loads;
    s.host = host;
    s.texts = QStringList{text(protocolo), text(login),  text(servidor),  text(usuario),
                          text(clave),     text(perfil), text(condicion), text(versionFecha)};
    if (s.duringLoad)
        s.duringLoad();
    if (!s.giveForm) {
        qApp->setProperty(ZOP_LAST_ERROR_PROPERTY, s.error);
        return 0;
    }
    // The screen's form is created and shown by the load, on its own.
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("FrmBpSindi"));
    form->show();
    s.form = form;
    return HostChannel::windowIdOf(form);
}

void unload()
{
    TState &s = state();
    ++s.unloads;
    delete s.form.data();
}

void cambiarTamanoW(const ZWideChar *alto, const ZWideChar *ancho)
{
    state().sizes.append({text(alto), text(ancho)});
}

} // namespace

TState &state()
{
    static TState s;
    return s;
}

void reset()
{
    // The QPointer doesn't own the form, so the form goes before the record is overwritten.
    delete state().form.data();
    state() = TState();
}

TModuleExports exports()
{
    TModuleExports e;
    e.ZOpLoadDllW = load;
    e.ZOpUnLoadDll = unload;
    e.CambiarTamanoW = cambiarTamanoW;
    return e;
}

} // namespace FakeModule
