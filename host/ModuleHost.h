#pragma once
// One loaded screen as the host drives it through the library's entries:
// load with the session texts, forward the host's sizes, unload once. No
// widgets here: the window id the load returns is embedded by the window.

#include "host/ModuleExports.h"

#include <QString>
#include <QtGlobal>

// The load's texts in the entry's order (after the host window).
struct TLaunchTexts {
    QString protocolo;
    QString login;
    QString servidor;
    QString usuario;
    QString clave;
    QString perfil;
    QString condicion;
    QString versionFecha;   // "version;date"
};

class TModuleHost {
public:
    explicit TModuleHost(TModuleExports exports);
    ~TModuleHost();
    TModuleHost(const TModuleHost &) = delete;
    TModuleHost &operator=(const TModuleHost &) = delete;

    // Calls the load entry. Returns the screen's window id; 0 when it gave
    // none, LastError() then telling why (the library's error text, or a text
    // of the host when the library left none). A screen that is loaded
    // already is unloaded first.
    quintptr Load(quintptr hostWindow, const TLaunchTexts &texts);
    const QString &LastError() const { return m_lastError; }

    // True from a load until Unload(), whether the load gave a window or not
    // (what it created before failing stays until the unload).
    bool Loaded() const { return m_loaded; }

    // The host's size in pixels, as decimal texts; nothing while unloaded.
    void Resize(int alto, int ancho);

    // Calls the unload entry once per load; nothing while unloaded.
    void Unload();

    // The error the library left on the application object, if any.
    static QString LibraryError();

private:
    TModuleExports m_exports;
    bool m_loaded = false;
    QString m_lastError;
};
