// A deleted union in the history of a user without the insert right on the
// screen, through the loaded library: the history window shows it and its
// last values, and its restore button stays disabled, saying why.

#include "ModalDriver.h"
#include "ScreenLibrary.h"
#include "TempRoot.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/ServerSql.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

class TestModuleHistoryRights : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The folder must exist before the first start, which creates the demo database in it.
        m_root = std::make_unique<TempRoot>();
        // The first start makes the demo database; the user loses the insert
        // right there, and the screen starts again with the rights it keeps.
        QVERIFY2(m_screen.start(DemoData::demoPassword()) != 0, qPrintable(m_screen.error()));
        // The test's own connection, opened once the database exists. It stays open across the
        // restart and serves the final count as well.
        m_db = Database::openEmbedded();
        QVERIFY(m_db.isOpen());
        // Union 970 and its position are inserted and then deleted, the position first, so that
        // the history has a deleted record with a detail to show. Each statement must touch at
        // least one row, so an UPDATE that matches no user fails here rather than later.
        for (const char *sql : {"INSERT INTO BP_SINDI (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, TIP_ENTI, "
                                "COD_ENTI, CIU_SIND) VALUES ('ADMIN', '2024-05-02 09:00:00', 'A', 1, 970, 'SIN', 7, 'Pasto')",
                                "INSERT INTO BP_SINDC (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, RMT_CARG, NOM_CARG) "
                                "VALUES ('ADMIN', '2024-05-02 09:00:00', 'A', 1, 970, 1, 'Vocal')",
                                "DELETE FROM BP_SINDC WHERE COD_EMPR = 1 AND RMT_SIND = 970",
                                "DELETE FROM BP_SINDI WHERE COD_EMPR = 1 AND RMT_SIND = 970",
                                // A user of type C holds the rights its letters give.
                                "UPDATE GN_USUAR SET TIP_USUA = 'C' WHERE COD_USUA = 'ADMIN'",
                                "UPDATE GN_UPROG SET PER_ADIC = 'N' WHERE COD_USUA = 'ADMIN'"})
            QVERIFY2(ServerSql::run(m_db, QString::fromLatin1(sql)).numRowsAffected() >= 1, sql);
        // The running screen was started with the insert right, so it is unloaded and started anew
        // after the change. The form is looked up only for the second start.
        m_screen.unload();
        const ZOpWindowHandle handle = m_screen.start(DemoData::demoPassword());
        QVERIFY2(handle != 0, qPrintable(m_screen.error()));
        m_form = QWidget::find(WId(handle));
        QVERIFY(m_form);
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
    }

    // The order matters: the screen and the test's connection let go of the database before the
    // folder that holds it is removed.
    void cleanupTestCase()
    {
        m_screen.unload();
        if (m_db.isOpen())
            Database::close(m_db);
        m_root.reset();
    }

    void restoreRefusedWithoutTheInsertRight()
    {
        bool found = false;
        QString tooltip;
        // The finder returns null until the active modal window is the history, so other windows
        // are passed over.
        whenShown([] {
            QWidget *w = QApplication::activeModalWidget();
            return w && w->objectName() == QLatin1String("FrmHistorial") ? w : nullptr;
        },
                  [&](QWidget *w) {
                      // The window closes whatever the checks find.
                      const auto close = qScopeGuard([w] { static_cast<QDialog *>(w)->reject(); });
                      auto *borrados = w->findChild<QTreeWidget *>(QStringLiteral("TrvBorrados"));
                      auto *restaurar = w->findChild<QPushButton *>(QStringLiteral("BtnRestaurar"));
                      // A failed QVERIFY returns only from this lambda. The guard above still
                      // rejects the dialog, without which the trigger that opened it would never
                      // return.
                      QVERIFY(borrados && restaurar);
                      QTreeWidgetItem *union970 = nullptr;
                      // The union is found by its caption, not its position. With no match the
                      // pointer stays null and the check below stops before selecting anything.
                      for (int i = 0; i < borrados->topLevelItemCount(); ++i)
                          if (borrados->topLevelItem(i)->text(0) == QStringLiteral("Código 970"))
                              union970 = borrados->topLevelItem(i);
                      QVERIFY(union970);
                      // Selecting the record comes first, since the last values, the detail's
                      // check box and the button are all judged for the selected union.
                      borrados->setCurrentItem(union970);
                      QVERIFY(w->findChild<QTreeWidget *>(QStringLiteral("TrvUltimos"))->topLevelItemCount() > 0);
                      auto *cargos = w->findChild<QCheckBox *>(QStringLiteral("ChkDetalleBP_SINDC"));
                      QVERIFY(cargos && !cargos->isEnabled());
                      QVERIFY(!restaurar->isEnabled());
                      // Copied out because the window is closed by the time the text is compared.
                      tooltip = restaurar->toolTip();
                  },
                  &found);
        // Without the right the screen offers no insert either.
        QVERIFY(!m_form->findChild<QWidget *>(QStringLiteral("ZNvgdrFrm"))
                     ->findChild<QWidget *>(QStringLiteral("nbInsert"))
                     ->isVisible());
        // The handler is registered above because the history opens modally from this call.
        m_form->findChild<QAction *>(QStringLiteral("Historial1"))->trigger();
        QTRY_VERIFY(found);
        QCOMPARE(tooltip, QStringLiteral("Para restaurar un registro necesita el permiso de adicionar en esta pantalla; "
                                         "pídalo al administrador."));
        // Counted by city instead of by number, so a union brought back under a number other than
        // 970 would be noticed too.
        QSqlQuery q = ServerSql::run(m_db, QStringLiteral("SELECT COUNT(*) FROM BP_SINDI WHERE COD_EMPR = 1 AND "
                                                          "CIU_SIND = 'Pasto'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

private:
    std::unique_ptr<TempRoot> m_root;
    ScreenLibrary m_screen;
    // A plain pointer into the loaded screen: it is valid only between the second start and the
    // unload in cleanupTestCase.
    QWidget *m_form = nullptr;
    QSqlDatabase m_db;
};

QTEST_MAIN(TestModuleHistoryRights)
#include "tst_modulehistoryrights.moc"
