/*
 * Loads the screen's library, calls its entries by name and remembers whether an unload call is
 * due.
 */
#include "ScreenLibrary.h"

#include <QCoreApplication>
#include <QVariant>

#include <string>

ScreenLibrary::ScreenLibrary() : m_lib(QCoreApplication::applicationDirPath() + QStringLiteral("/libDArOzoru.so")) {}

ZOpWindowHandle ScreenLibrary::start(const QString &password, const QString &condition, const QString &versionDate)
{
    m_error.clear();
    if (!m_lib.load()) {
        m_error = m_lib.errorString();
        return 0;
    }
    // Set before the entry is resolved or called, so unload() also follows a start that fails
    // later on.
    m_pendingUnload = true;
    auto load = reinterpret_cast<ZOpLoadDllWFn>(m_lib.resolve("ZOpLoadDllW"));
    if (!load) {
        m_error = QStringLiteral("%1 has no entry ZOpLoadDllW").arg(m_lib.fileName());
        return 0;
    }
    // Named variables keep the UTF-16 buffers alive for the whole call.
    const std::u16string clave = password.toStdU16String();
    const std::u16string condicion = condition.toStdU16String();
    const std::u16string version = versionDate.toStdU16String();
    const ZOpWindowHandle window = load(0, u"LOCAL", u"host-login", u"srv-app", u"ADMIN", clave.c_str(),
                                        u"1DSSSSSSSSS", condicion.c_str(), version.c_str());
    // The library has its own static layers, so the reason is passed through a property of the
    // shared application object.
    if (window == 0)
        m_error = qApp->property(ZOP_LAST_ERROR_PROPERTY).toString();
    return window;
}

void ScreenLibrary::unload()
{
    if (!m_pendingUnload)
        return;
    m_pendingUnload = false;
    if (auto unload = reinterpret_cast<ZOpUnLoadDllFn>(m_lib.resolve("ZOpUnLoadDll")))
        unload();
}
