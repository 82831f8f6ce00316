// The history window on a small history of its own: a union deleted with a
// branch and its section. Without the insert right the restore is refused
// with its reason; the rows of a table go only with the rows they hang from;
// a typed key is found or told missing; the window closes on Esc and every
// control it offers has a name.

#include "AccessibilityWalk.h"
#include "framework/FrmHistorial.h"
#include "platform/Exceptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

using RecordHistory::Change;

namespace {

// Key of the deleted union, written as column=value pairs joined by a bar. history() extends it
// for the branch and the section, so a child's key begins with its parent's.
const QString kUnion = QStringLiteral("COD_EMPR=1|RMT_SIND=7");

// Builds one entry for a deleted row: operation D, with the old values in before. User, address
// and time are the same for the three entries of history(), so they differ just in number, table,
// key and values.
Change deleted(int number, const char *table, const QString &key, const QVariantMap &before)
{
    Change c;
    c.number = number;
    c.table = QString::fromLatin1(table);
    c.key = key;
    c.operation = QLatin1Char('D');
    c.user = QStringLiteral("OPERADOR");
    c.address = QStringLiteral("10.9.8.7");
    c.when = QDateTime(QDate(2024, 3, 12), QTime(8, 0));
    c.before = before;
    return c;
}

// Gives the union, its branch and its section with falling numbers 12, 11 and 10. The keys grow in
// step: the branch adds RMT_REGI=1 to the union's key and the section adds COD_ARBO=1 to the
// branch's.
QList<Change> history()
{
    const QString branch = kUnion + QStringLiteral("|RMT_REGI=1");
    return {deleted(12, "BP_SINDI", kUnion,
                    {{QStringLiteral("COD_EMPR"), 1}, {QStringLiteral("RMT_SIND"), 7},
                     {QStringLiteral("CIU_SIND"), QStringLiteral("CALI")}}),
            deleted(11, "BP_SINDR", branch, {{QStringLiteral("RMT_REGI"), 1}, {QStringLiteral("NOM_REGI"), QStringLiteral("Norte")}}),
            deleted(10, "BP_SINDS", branch + QStringLiteral("|COD_ARBO=1"), {{QStringLiteral("RMT_REGI"), 1}})};
}

// Holds the window together with what its callbacks record. The callbacks capture this, so an
// instance must stay where it was built; the tests keep it as a local variable and never copy it.
struct Window {
    TFrmHistorial w;
    // One text per call of Leer, as table, slash, key. The opening call has no key and gives
    // "BP_SINDI/"; choosing a record gives "/" followed by the union's key.
    QStringList reads;
    int restores = 0;

    explicit Window(bool canRestore)
    {
        // The last text of an entry names the table its rows hang from. Just the sections have
        // one, BP_SINDR, which is why clearing the branches' check box also clears theirs.
        w.Tablas = {{QStringLiteral("BP_SINDI"), QStringLiteral("Sindicato"),
                     {{QStringLiteral("RMT_SIND"), QStringLiteral("Código")}, {QStringLiteral("CIU_SIND"), QStringLiteral("Ciudad")}},
                     QString()},
                    {QStringLiteral("BP_SINDR"), QStringLiteral("Regionales"),
                     {{QStringLiteral("NOM_REGI"), QStringLiteral("Nombre")}}, QString()},
                    {QStringLiteral("BP_SINDS"), QStringLiteral("Seccionales"), {}, QStringLiteral("BP_SINDR")}};
        w.Pantalla = QStringLiteral("Sindicatos");
        w.PuedeRestaurar = canRestore;
        w.Leer = [this](const QString &table, const QString &key) {
            reads << table + QLatin1Char('/') + key;
            return history();
        };
        // Answers with code 8 while the deleted union is 7, so the closing message shows that it
        // takes the callback's answer and not the old key.
        w.Restaurar = [this](const QString &, const QList<Change> &, const QStringList &) {
            ++restores;
            return QStringLiteral("Código 8");
        };
        // Comes last because loading calls Leer at once: the tables, the right and the callbacks
        // must be in place by then.
        w.Cargar(QString());
    }
    // findChild gives null when no child has this type and object name, and most callers use the
    // result directly. A control renamed in the window must be renamed in the tests too.
    template <class T>
    T *child(const char *name) { return w.findChild<T *>(QLatin1String(name)); }
};

} // namespace

class TestFrmHistorial : public QObject {
    Q_OBJECT
private slots:
    void withoutTheInsertRightTheRestoreIsRefused()
    {
        Window h(false);
        // No record current: the window opens on the deleted records.
        QCOMPARE(h.child<QTabWidget>("PgcHistorial")->currentIndex(), 2);
        QCOMPARE(h.reads, QStringList{QStringLiteral("BP_SINDI/")});
        auto *restaurar = h.child<QPushButton>("BtnRestaurar");
        QVERIFY(!restaurar->isEnabled());
        QCOMPARE(restaurar->toolTip(), QStringLiteral("Para restaurar un registro necesita el permiso de adicionar en "
                                                      "esta pantalla; pídalo al administrador."));
        h.child<QTreeWidget>("TrvBorrados")->setCurrentItem(h.child<QTreeWidget>("TrvBorrados")->topLevelItem(0));
        QCOMPARE(h.reads.last(), QStringLiteral("/") + kUnion);
        QVERIFY(!restaurar->isEnabled());
        QVERIFY(!h.child<QCheckBox>("ChkDetalleBP_SINDR")->isEnabled());
        // A disabled button ignores the mouse, so the callback's count must still be 0.
        QTest::mouseClick(restaurar, Qt::LeftButton);
        QCOMPARE(h.restores, 0);
        QCOMPARE(h.w.windowTitle(), QStringLiteral("Historial - Sindicatos - Código 7"));
    }

    void rowsGoOnlyWithTheRowsTheyHangFrom()
    {
        Window h(true);
        // The history holds union 7 and no union 8, so the first search must fail with its message
        // and the second must select the record.
        h.child<QLineEdit>("EdtClave")->setText(QStringLiteral("8"));
        h.child<QPushButton>("BtnBuscar")->click();
        QCOMPARE(h.child<QLabel>("LblEstado")->text(),
                 QStringLiteral("No hay un registro borrado con la clave \"8\". Revise la clave o elíjalo de la lista de "
                                "borrados."));
        h.child<QLineEdit>("EdtClave")->setText(QStringLiteral("7"));
        h.child<QPushButton>("BtnBuscar")->click();
        QVERIFY(h.child<QTreeWidget>("TrvBorrados")->currentItem());
        auto *ramas = h.child<QCheckBox>("ChkDetalleBP_SINDR");
        auto *secciones = h.child<QCheckBox>("ChkDetalleBP_SINDS");
        QVERIFY(ramas && secciones);
        QCOMPARE(ramas->text(), QStringLiteral("Regionales (1 fila)"));
        QVERIFY(secciones->isEnabled() && secciones->isChecked());
        // Clearing the parent both clears and disables the child; ticking it again is checked to
        // enable the child.
        ramas->setChecked(false);
        QVERIFY(!secciones->isEnabled() && !secciones->isChecked());
        ramas->setChecked(true);
        QVERIFY(secciones->isEnabled());
        // The last values under their labels.
        auto *ultimos = h.child<QTreeWidget>("TrvUltimos");
        QStringList shown;
        for (int i = 0; i < ultimos->topLevelItemCount(); ++i)
            shown << ultimos->topLevelItem(i)->text(0) + QLatin1Char('=') + ultimos->topLevelItem(i)->text(1);
        // The order follows the column names CIU_SIND, COD_EMPR, RMT_SIND, as QVariantMap sorts
        // its keys, and not the labels. COD_EMPR has no label in Tablas and shows its own name.
        QCOMPARE(shown, (QStringList{"Ciudad=CALI", "COD_EMPR=1", "Código=7"}));
        h.child<QPushButton>("BtnRestaurar")->click();
        QCOMPARE(h.restores, 1);
        QCOMPARE(h.w.result(), int(QDialog::Accepted));
        QCOMPARE(h.child<QLabel>("LblEstado")->text(), QStringLiteral("Registro restaurado: Código 8."));
    }

    // A restore that fails half-way may have put the record back already: the
    // window closes instead of offering it again, and the error goes on.
    void failedRestoreClosesTheWindow()
    {
        Window h(true);
        // The return type is written out because a lambda that just throws would otherwise return
        // void and not fit the callback.
        h.w.Restaurar = [](const QString &, const QList<Change> &, const QStringList &) -> QString {
            throw Exception(QStringLiteral("No se pudo restaurar Cargos"));
        };
        h.w.show();
        h.child<QTreeWidget>("TrvBorrados")->setCurrentItem(h.child<QTreeWidget>("TrvBorrados")->topLevelItem(0));
        // Calls the handler directly, so the exception reaches the macro without crossing Qt's
        // event delivery.
        QVERIFY_THROWS_EXCEPTION(Exception, h.w.BtnRestaurarClick());
        QVERIFY(!h.w.isVisible());
        QCOMPARE(h.w.result(), int(QDialog::Rejected));
    }

    void escapeClosesAndControlsAreNamed()
    {
        Window h(true);
        h.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.w));
        auto *cerrar = h.child<QPushButton>("BtnCerrar");
        QVERIFY(cerrar->isDefault());
        // Every page, with a deleted record chosen so that its check boxes show.
        h.child<QTreeWidget>("TrvBorrados")->setCurrentItem(h.child<QTreeWidget>("TrvBorrados")->topLevelItem(0));
        auto *paginas = h.child<QTabWidget>("PgcHistorial");
        // QTabWidget hides the pages that are not current, so the walk is repeated after bringing
        // each one to the front.
        for (int i = 0; i < paginas->count(); ++i) {
            paginas->setCurrentIndex(i);
            const QStringList problems = AccessibilityWalk::Problems(&h.w);
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        }
        QTest::keyClick(&h.w, Qt::Key_Escape);
        QVERIFY(!h.w.isVisible());
        QCOMPARE(h.w.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestFrmHistorial)
#include "tst_frmhistorial.moc"
