#pragma once
// The unions screen's shared library as the host loads it: libDArOzoru.so by
// file, from beside the test programs, with its own copy of every static
// layer; its entries are resolved by name.

#include "module/VOdOvidu.h"

#include <QLibrary>
#include <QString>

class ScreenLibrary {
public:
    ScreenLibrary();

    // Loads the library and starts the screen on the in-program server as the
    // demo user ADMIN with every right, `password` being the demo password,
    // `condition` the opening filter ("AND|...") and `versionDate` the host's
    // "version;date". Returns the screen's window, or 0 with error() telling
    // why the library or the screen did not start.
    ZOpWindowHandle start(const QString &password, const QString &condition = QString(),
                          const QString &versionDate = QStringLiteral("1.0;2024-01-31"));
    // The library's unload entry, once after each start (its screen closes).
    void unload();

    const QString &error() const { return m_error; }

private:
    QLibrary m_lib;
    bool m_pendingUnload = false;
    QString m_error;
};
