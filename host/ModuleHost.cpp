/*
 * Drives one screen through the table of entries. m_loaded ties the calls together: Load first
 * unloads an earlier screen, Resize does nothing without a load, and the destructor unloads what
 * is left.
 */
#include "host/ModuleHost.h"

#include <QCoreApplication>
#include <QVariant>

namespace {

// The result points into the string's own buffer, so the string must outlive the call and stay
// unchanged.
const ZWideChar *wide(const QString &text)
{
    return reinterpret_cast<const ZWideChar *>(text.utf16());
}

} // namespace

TModuleHost::TModuleHost(TModuleExports exports) : m_exports(exports) {}

TModuleHost::~TModuleHost()
{
    Unload();
}

QString TModuleHost::LibraryError()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app ? app->property(ZOP_LAST_ERROR_PROPERTY).toString() : QString();
}

quintptr TModuleHost::Load(quintptr hostWindow, const TLaunchTexts &t)
{
    Unload();
    m_lastError.clear();
    if (!m_exports.ZOpLoadDllW) {
        m_lastError = QStringLiteral("La librería del módulo no tiene la entrada ZOpLoadDllW.");
        return 0;
    }
    // Set before the call, so a load that returns 0 or throws is still matched by an unload.
    m_loaded = true;
    const quintptr window = m_exports.ZOpLoadDllW(hostWindow, wide(t.protocolo), wide(t.login), wide(t.servidor),
                                                  wide(t.usuario), wide(t.clave), wide(t.perfil),
                                                  wide(t.condicion), wide(t.versionFecha));
    if (window == 0) {
        m_lastError = LibraryError();
        if (m_lastError.isEmpty())
            m_lastError = QStringLiteral("El módulo no abrió ninguna pantalla.");
    }
    return window;
}

void TModuleHost::Resize(int alto, int ancho)
{
    if (!m_loaded || !m_exports.CambiarTamanoW)
        return;
    const QString a = QString::number(alto);
    const QString b = QString::number(ancho);
    m_exports.CambiarTamanoW(wide(a), wide(b));
}

void TModuleHost::Unload()
{
    if (!m_loaded)
        return;
    // Cleared first, so an Unload reached again from inside the entry returns at once.
    m_loaded = false;
    if (m_exports.ZOpUnLoadDll)
        m_exports.ZOpUnLoadDll();
}
