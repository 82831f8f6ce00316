#pragma once
// What the tests of the companion libraries share: the rows a screen hands
// over, the library loaded from beside the test programs, and a way to
// drive the library's modal dialog.
#include "../notes/NotesFixture.h"

#include "companions/ZCompanionContract.h"
#include "companions/kit/CompanionTable.h"
#include "companions/kit/StoredItems.h"

#include <QApplication>
#include <QDialog>
#include <QLibrary>
#include <QProcess>

namespace CompanionCalls {

inline TCompanionTable afiliados()
{
    TCompanionTable t;
    t.campos = {QStringLiteral("NOM_EMPL"), QStringLiteral("SECCIONAL"), QStringLiteral("CUOTA")};
    t.titulos = {QStringLiteral("Afiliado"), QStringLiteral("Seccional"), QStringLiteral("Cuota")};
    t.numericos = {false, false, true};
    t.filas = {{QStringLiteral("Ana Pérez"), QStringLiteral("Norte"), QStringLiteral("1200.5")},
               {QStringLiteral("Luis Gómez"), QStringLiteral("Sur"), QStringLiteral("800")},
               {QStringLiteral("Marta Díaz"), QStringLiteral("Norte"), QStringLiteral("1000")}};
    t.actual = 0;
    return t;
}

// Runs `drive` on the modal dialog once it is open.
inline void enDialogo(std::function<void(QDialog *)> drive)
{
    QTimer::singleShot(0, [drive] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dlg) {
            QTest::qFail("no dialog open", __FILE__, __LINE__);
            return;
        }
        drive(dlg);
    });
}

inline QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace CompanionCalls


namespace CompanionCalls {
// Loads lib<name>.so from beside the test program.
inline bool cargar(QLibrary &lib, const QString &name)
{
    lib.setFileName(QCoreApplication::applicationDirPath() + QStringLiteral("/lib") + name + QStringLiteral(".so"));
    return lib.load();
}
} // namespace CompanionCalls
using namespace CompanionCalls;
