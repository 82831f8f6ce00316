#pragma once
// A union's history as the host gets it, one body for each engine
// (tst_modulehistory.cpp on the embedded SQLite file, tst_pg_modulehistory.cpp
// with the server on PostgreSQL): libDArOzoru.so loaded by file with its own
// copy of every static layer, the unions screen made by its load entry, and
// the history window driven through its widgets, found by their names. A
// union with a row in every detail table is edited three times on the
// screen, seen as it was between the edits, deleted, found among the deleted
// records by its number and restored with its rows; plain SQL reads what
// reached the database.

#include "DemoDatabase.h"
#include "ModalDriver.h"
#include "ScreenLibrary.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/ServerSql.h"
#include "server/SqlDialect.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

class ModuleHistoryTests : public QObject {
    Q_OBJECT
public:
    explicit ModuleHistoryTests(bool postgres) : m_pg(postgres) {}

private:
    bool m_pg;
    std::unique_ptr<DemoDatabase> m_demo;
    ScreenLibrary m_screen;
    QWidget *m_form = nullptr;
    QSqlDatabase m_check;

    static constexpr const char *kKey = "COD_EMPR=1|RMT_SIND=950";
    // The detail tables of the union, each with the rows the fixture gives it.
    static const QList<QPair<QString, int>> &detalles()
    {
        static const QList<QPair<QString, int>> d{{"BP_SINDO", 1}, {"BP_SINDL", 1}, {"BP_SINDR", 2}, {"BP_SINDS", 1},
                                                  {"BP_SINDA", 1}, {"BP_SINDC", 2}, {"BP_SINDV", 1}, {"BP_SINDN", 1},
                                                  {"BP_SINDE", 1}};
        return d;
    }

    template <class T>
    T *child(const char *name) const
    {
        T *w = m_form->findChild<T *>(QLatin1String(name));
        if (!w)
            qWarning("no %s", name);
        return w;
    }
    QSqlQuery sql(const QString &text) { return ServerSql::run(m_check, text); }
    QVariant scalar(const QString &text)
    {
        QSqlQuery q = sql(text);
        return q.next() ? q.value(0) : QVariant();
    }
    int filas(const QString &tabla, int sindicato)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COD_EMPR = 1 AND RMT_SIND = %2").arg(tabla).arg(sindicato))
            .toInt();
    }
    // The times of the union's own changes, oldest first.
    QList<QDateTime> momentos(const char *operacion)
    {
        QList<QDateTime> out;
        QSqlQuery q = sql(QStringLiteral("SELECT FEC_HIST FROM GN_HISTO WHERE TAB_HIST = 'BP_SINDI' AND CLA_HIST = '%1' "
                                         "AND OPE_HIST = '%2' ORDER BY RMT_HIST")
                              .arg(QLatin1String(kKey), QLatin1String(operacion)));
        while (q.next())
            out << SqlDialect::fromDb(q.value(0), ColType::DateTime).toDateTime();
        return out;
    }

    void sembrar(int sindicato, bool conDetalle)
    {
        const QString audit = QStringLiteral("ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND");
        const QString head = QStringLiteral("'ADMIN', '2024-05-02 09:00:00', 'A', 1, %1").arg(sindicato);
        auto insert = [&](const char *table, const char *columns, const QString &values) {
            QVERIFY(ServerSql::run(m_check, QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4, %5)")
                                                .arg(QLatin1String(table), audit, QLatin1String(columns), head, values))
                        .numRowsAffected() == 1);
        };
        insert("BP_SINDI", "TIP_ENTI, COD_ENTI, RES_CREA, DIR_SIND, CIU_SIND",
               QStringLiteral("'SIN', 7, 'Res 0', 'Calle 1', 'Historia'"));
        if (!conDetalle)
            return;
        QSqlQuery empleados = sql(QStringLiteral("SELECT COD_EMPL FROM NM_CONTR WHERE COD_EMPR = 1 AND NRO_CONT = '1' "
                                                 "ORDER BY COD_EMPL"));
        QVERIFY(empleados.next());
        const QString primero = empleados.value(0).toString();
        QVERIFY(empleados.next());
        const QString segundo = empleados.value(0).toString();
        const QString nodo = scalar(QStringLiteral("SELECT MIN(RMT_ANIV) FROM GN_ANIVE WHERE COD_EMPR = 1 AND COD_ARBO = 1 "
                                                   "AND IDE_ARBO = 'OR'")).toString();
        QVERIFY(!nodo.isEmpty());
        insert("BP_SINDO", "SIN_OBJE", QStringLiteral("'Defender el empleo'"));
        insert("BP_SINDL", "SIN_LOGO", QStringLiteral("NULL"));
        // Branches 1 and 3 (a gap in the numbers), positions 2 and 5: the
        // restore numbers them afresh and carries the new numbers to the
        // rows that name them.
        insert("BP_SINDR", "RMT_REGI, NOM_REGI", QStringLiteral("1, 'Regional Norte'"));
        insert("BP_SINDR", "RMT_REGI, NOM_REGI", QStringLiteral("3, 'Regional Sur'"));
        insert("BP_SINDS", "RMT_REGI, COD_ARBO, IDE_ARBO, RMT_NIVE", QStringLiteral("3, 1, 'OR', %1").arg(nodo));
        insert("BP_SINDA", "RMT_REGI, COD_EMPL, NRO_CONT, EST_VIGE", QStringLiteral("3, %1, '1', 'A'").arg(primero));
        insert("BP_SINDC", "RMT_CARG, NOM_CARG", QStringLiteral("2, 'Presidente'"));
        insert("BP_SINDC", "RMT_CARG, NOM_CARG", QStringLiteral("5, 'Tesorero'"));
        insert("BP_SINDV", "RMT_VIGE, FEC_INIC, FEC_FINA, EST_VIGE", QStringLiteral("1, '2023-01-01', '2026-12-31', 'A'"));
        insert("BP_SINDN", "RMT_VIGE, COD_EMPL, RMT_CARG, MAN_FUER, FEC_NOMB, RES_NOMB, FEC_POSE, RES_POSE",
               QStringLiteral("1, %1, 5, 'S', '2023-01-02', 'Acta 1', '2023-01-03', 'Res 1'").arg(primero));
        insert("BP_SINDE", "RMT_VIGE, RMT_REGI, COD_EMPL, RMT_CARG, MAN_FUER",
               QStringLiteral("1, 3, %1, 2, 'S'").arg(segundo));
    }

    // Opens the history window from the form's menu item (or its keys) and
    // runs `drive` on it; the window is closed afterwards if `drive` left it
    // open.
    void enHistorial(const std::function<void(QDialog &)> &drive, bool porTeclado = false)
    {
        bool found = false;
        whenShown([] {
            QWidget *w = QApplication::activeModalWidget();
            return w && w->objectName() == QLatin1String("FrmHistorial") ? w : nullptr;
        },
                  [&](QWidget *w) {
                      auto *dialog = static_cast<QDialog *>(w);
                      drive(*dialog);
                      if (dialog->isVisible())
                          dialog->reject();
                  },
                  &found);
        auto *item = child<QAction>("Historial1");
        QVERIFY(item);
        QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
        auto *boton = child<QToolButton>("SpdBttnHistorial");
        QVERIFY(boton);
        QCOMPARE(boton->accessibleName(), QStringLiteral("Historial"));
        QVERIFY2(boton->toolTip().startsWith(QStringLiteral("Historial (")) && boton->toolTip().endsWith(QStringLiteral("+H)")),
                 qPrintable(boton->toolTip()));
        if (porTeclado) {
            m_form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_form->window()));
            QTest::keyClick(m_form->window(), Qt::Key_H, Qt::ControlModifier);
        } else {
            item->trigger();
        }
        QTRY_VERIFY(found);
    }

    void editarResolucion(const QString &texto)
    {
        auto *edit = child<QLineEdit>("DBERES_CREA");
        QVERIFY(edit);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, texto);
        auto *post = child<QWidget>("ZNvgdrFrm")->findChild<QToolButton *>(QStringLiteral("nbPost"));
        QVERIFY(post && post->isEnabled());
        post->click();
        QVERIFY(!post->isEnabled());
    }

private slots:
    void initTestCase()
    {
        if (m_pg && !DemoDatabase::postgresReady())
            QSKIP(DemoDatabase::kSkipMessage);
        m_demo = std::make_unique<DemoDatabase>(m_pg, QStringLiteral("zt_history"));
        m_demo->root().write(QStringLiteral("Consultas/TFrmBpSindi/Ciudad Historia.zqb"),
                             "[SQL]\nCIU_SIND=Historia\nFEC_CONS=yyyy-mm-dd\n[ORDER]\n0=RMT_SIND - DESC\n");
        const ZOpWindowHandle handle = m_screen.start(DemoData::demoPassword());
        QVERIFY2(handle != 0, qPrintable(m_screen.error()));
        m_form = QWidget::find(WId(handle));
        QVERIFY(m_form);
        m_form->resize(1150, 720);
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        m_check = m_pg ? Database::openPostgres(m_demo->url()) : Database::openEmbedded();
        QVERIFY(m_check.isOpen());
        sembrar(940, false);
        sembrar(950, true);

        // The saved filter selects unions 950 and 940, the newest first.
        bool found = false;
        whenShown([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); },
                  [](QWidget *w) {
                      auto *menu = static_cast<QMenu *>(w);
                      for (QAction *a : menu->actions())
                          if (a->text() == QLatin1String("Ciudad Historia"))
                              menu->setActiveAction(a);
                      QTest::keyClick(menu, Qt::Key_Return);
                  },
                  &found);
        child<QToolButton>("TBtnFiltro")->click();
        QTRY_VERIFY(found);
        QCOMPARE(child<QLineEdit>("DBERMT_SIND")->text(), QStringLiteral("950"));
    }

    void cleanupTestCase()
    {
        m_screen.unload();
        if (m_check.isOpen())
            Database::close(m_check);
        m_demo.reset();
    }

    // Three edits a second apart: the window lists them newest first, each
    // with its user, address and the field under its label, before the rows
    // the union was created with.
    void changesNewestFirst()
    {
        for (const char *texto : {"RES 1", "RES 2", "RES 3"}) {
            editarResolucion(QString::fromLatin1(texto));
            QTest::qWait(1100);
        }
        QCOMPARE(momentos("U").size(), 3);
        const QString address = scalar(QStringLiteral("SELECT MAX(IPS_HIST) FROM GN_HISTO WHERE OPE_HIST = 'U' AND "
                                                      "CLA_HIST = '%1'").arg(QLatin1String(kKey))).toString();
        QVERIFY(!address.isEmpty());

        enHistorial([&](QDialog &w) {
            QVERIFY(w.windowTitle().startsWith(QStringLiteral("Historial - ")));
            QVERIFY2(w.windowTitle().endsWith(QStringLiteral("Código 950")), qPrintable(w.windowTitle()));
            auto *cambios = w.findChild<QTreeWidget *>(QStringLiteral("TrvCambios"));
            QVERIFY(cambios);
            QCOMPARE(cambios->headerItem()->text(0), QStringLiteral("Fecha y hora"));
            QCOMPARE(cambios->headerItem()->text(7), QStringLiteral("Antes"));
            QCOMPARE(cambios->headerItem()->text(8), QStringLiteral("Después"));
            // Three edits, then the union's and its rows' creation.
            QCOMPARE(cambios->topLevelItemCount(), 3 + 1 + 11);
            // The field takes capitals as typed.
            const QStringList antes{"RES 2", "RES 1", "Res 0"};
            for (int i = 0; i < 3; ++i) {
                QTreeWidgetItem *c = cambios->topLevelItem(i);
                QCOMPARE(c->text(1), QStringLiteral("ADMIN"));
                QCOMPARE(c->text(2), address);
                QCOMPARE(c->text(3), QStringLiteral("Modificación"));
                QCOMPARE(c->text(4), QStringLiteral("Sindicato"));
                QCOMPARE(c->text(5), QStringLiteral("Código 950"));
                QCOMPARE(c->childCount(), 1); // the audit stamps are left out
                QCOMPARE(c->child(0)->text(6), QStringLiteral("Resolución Creación"));
                QCOMPARE(c->child(0)->text(7), antes.at(i));
                QCOMPARE(c->child(0)->text(8), QStringLiteral("RES %1").arg(3 - i));
            }
            QStringList tablas;
            for (int i = 3; i < cambios->topLevelItemCount(); ++i) {
                QCOMPARE(cambios->topLevelItem(i)->text(3), QStringLiteral("Creación"));
                tablas << cambios->topLevelItem(i)->text(4);
            }
            QVERIFY2(tablas.contains(QStringLiteral("Directivos Regionales")) && tablas.contains(QStringLiteral("Cargos")),
                     qPrintable(tablas.join(',')));
        });
    }

    // The record as it was at the second edit, and before it existed; the
    // window opened with its keys.
    void asItWasBetweenEdits()
    {
        const QList<QDateTime> edits = momentos("U");
        QCOMPARE(edits.size(), 3);
        QVERIFY(edits.at(1) < edits.at(2));
        enHistorial([&](QDialog &w) {
            auto *momento = w.findChild<QDateTimeEdit *>(QStringLiteral("DtpMomento"));
            auto *arbol = w.findChild<QTreeWidget *>(QStringLiteral("TrvComoEstaba"));
            auto *aviso = w.findChild<QLabel *>(QStringLiteral("LblComoEstaba"));
            QVERIFY(momento && arbol && aviso);
            momento->setDateTime(edits.at(1));
            QVERIFY(arbol->topLevelItemCount() >= 1);
            QTreeWidgetItem *sindicato = arbol->topLevelItem(0);
            QCOMPARE(sindicato->text(0), QStringLiteral("Sindicato"));
            QString resolucion, direccion;
            for (int i = 0; i < sindicato->childCount(); ++i) {
                if (sindicato->child(i)->text(0) == QStringLiteral("Resolución Creación"))
                    resolucion = sindicato->child(i)->text(1);
                if (sindicato->child(i)->text(0) == QStringLiteral("Dirección"))
                    direccion = sindicato->child(i)->text(1);
            }
            QCOMPARE(resolucion, QStringLiteral("RES 2"));
            QCOMPARE(direccion, QStringLiteral("Calle 1"));
            // The union's positions as they were, under the table's name.
            QStringList tablas;
            for (int i = 1; i < arbol->topLevelItemCount(); ++i)
                tablas << arbol->topLevelItem(i)->text(0);
            QVERIFY2(tablas.contains(QStringLiteral("Cargos")), qPrintable(tablas.join(',')));

            momento->setDateTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
            QCOMPARE(arbol->topLevelItemCount(), 0);
            QCOMPARE(aviso->text(),
                     QStringLiteral("El registro no existía en esa fecha. Elija una fecha posterior a su creación."));
        }, true);
    }

    // Deleted on the screen, found by its number among the deleted records,
    // its last values shown, and restored with its rows: a new union number,
    // the new row's audit stamps, and the rows' numbers made afresh.
    void deletedUnionRestoredWithItsRows()
    {
        bool confirmed = false;
        whenShown([] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); },
                  [&](QWidget *b) {
                      auto *box = static_cast<QMessageBox *>(b);
                      if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                          ok->click();
                      else
                          box->button(QMessageBox::Yes)->click();
                      confirmed = true;
                  },
                  &confirmed);
        child<QWidget>("ZNvgdrFrm")->findChild<QToolButton *>(QStringLiteral("nbDelete"))->click();
        QTRY_VERIFY(confirmed);
        QTRY_COMPARE(filas(QStringLiteral("BP_SINDI"), 950), 0);
        for (const auto &[tabla, n] : detalles())
            QCOMPARE(filas(tabla, 950), 0);
        QCOMPARE(child<QLineEdit>("DBERMT_SIND")->text(), QStringLiteral("940"));

        enHistorial([&](QDialog &w) {
            auto *clave = w.findChild<QLineEdit *>(QStringLiteral("EdtClave"));
            auto *buscar = w.findChild<QPushButton *>(QStringLiteral("BtnBuscar"));
            auto *borrados = w.findChild<QTreeWidget *>(QStringLiteral("TrvBorrados"));
            auto *ultimos = w.findChild<QTreeWidget *>(QStringLiteral("TrvUltimos"));
            auto *restaurar = w.findChild<QPushButton *>(QStringLiteral("BtnRestaurar"));
            QVERIFY(clave && buscar && borrados && ultimos && restaurar);
            QVERIFY(!restaurar->isEnabled()); // nothing chosen yet
            clave->setText(QStringLiteral("999"));
            buscar->click();
            QVERIFY(w.findChild<QLabel *>(QStringLiteral("LblEstado"))->text().startsWith(QStringLiteral("No hay un registro")));
            clave->setText(QStringLiteral("950"));
            buscar->click();
            QVERIFY(borrados->currentItem());
            QCOMPARE(borrados->currentItem()->text(0), QStringLiteral("Código 950"));
            QCOMPARE(borrados->currentItem()->text(2), QStringLiteral("ADMIN"));
            QString resolucion;
            for (int i = 0; i < ultimos->topLevelItemCount(); ++i)
                if (ultimos->topLevelItem(i)->text(0) == QStringLiteral("Resolución Creación"))
                    resolucion = ultimos->topLevelItem(i)->text(1);
            QCOMPARE(resolucion, QStringLiteral("RES 3"));
            // A check box per detail table, with its rows.
            for (const auto &[tabla, n] : detalles()) {
                auto *chk = w.findChild<QCheckBox *>(QStringLiteral("ChkDetalle") + tabla);
                QVERIFY2(chk && chk->isChecked() && chk->isEnabled(), qPrintable(tabla));
                QVERIFY2(chk->text().endsWith(QStringLiteral("(%1 %2)").arg(n).arg(n == 1 ? "fila" : "filas")),
                         qPrintable(chk->text()));
            }
            // The changes page follows the chosen record: its delete first.
            auto *cambios = w.findChild<QTreeWidget *>(QStringLiteral("TrvCambios"));
            QCOMPARE(cambios->topLevelItem(0)->text(3), QStringLiteral("Borrado"));
            QCOMPARE(cambios->topLevelItem(0)->text(4), QStringLiteral("Sindicato"));
            QVERIFY(restaurar->isEnabled());
            restaurar->click();
            QVERIFY(!w.isVisible());
        });

        // Union 941 (the company's highest number plus one once 950 is gone), as new.
        QSqlQuery u = sql(QStringLiteral("SELECT RES_CREA, DIR_SIND, CIU_SIND, ACT_USUA, ACT_ESTA, TIP_ENTI FROM BP_SINDI "
                                         "WHERE COD_EMPR = 1 AND RMT_SIND = 941"));
        QVERIFY(u.next());
        QCOMPARE(u.value(0).toString(), QStringLiteral("RES 3"));
        QCOMPARE(u.value(1).toString(), QStringLiteral("Calle 1"));
        QCOMPARE(u.value(2).toString(), QStringLiteral("Historia"));
        QCOMPARE(u.value(3).toString().trimmed(), QStringLiteral("ADMIN"));
        QCOMPARE(u.value(4).toString().trimmed(), QStringLiteral("A"));
        QCOMPARE(u.value(5).toString().trimmed(), QStringLiteral("SIN"));
        for (const auto &[tabla, n] : detalles())
            QVERIFY2(filas(tabla, 941) == n, qPrintable(tabla));
        QCOMPARE(scalar(QStringLiteral("SELECT SIN_OBJE FROM BP_SINDO WHERE COD_EMPR = 1 AND RMT_SIND = 941")).toString(),
                 QStringLiteral("Defender el empleo"));
        // Branches 1 and 3 became 1 and 2, positions 2 and 5 became 1 and 2;
        // the section, the associate and the directors follow them.
        QCOMPARE(scalar(QStringLiteral("SELECT NOM_REGI FROM BP_SINDR WHERE COD_EMPR = 1 AND RMT_SIND = 941 AND RMT_REGI = 2"))
                     .toString(),
                 QStringLiteral("Regional Sur"));
        QCOMPARE(scalar(QStringLiteral("SELECT NOM_CARG FROM BP_SINDC WHERE COD_EMPR = 1 AND RMT_SIND = 941 AND RMT_CARG = 2"))
                     .toString(),
                 QStringLiteral("Tesorero"));
        QCOMPARE(scalar(QStringLiteral("SELECT RMT_REGI FROM BP_SINDS WHERE COD_EMPR = 1 AND RMT_SIND = 941")).toInt(), 2);
        QCOMPARE(scalar(QStringLiteral("SELECT RMT_REGI FROM BP_SINDA WHERE COD_EMPR = 1 AND RMT_SIND = 941")).toInt(), 2);
        QCOMPARE(scalar(QStringLiteral("SELECT RMT_CARG FROM BP_SINDN WHERE COD_EMPR = 1 AND RMT_SIND = 941")).toInt(), 2);
        QCOMPARE(scalar(QStringLiteral("SELECT RMT_REGI || '-' || RMT_CARG FROM BP_SINDE WHERE COD_EMPR = 1 AND RMT_SIND = 941"))
                     .toString(),
                 QStringLiteral("2-1"));
        // Every restored row went through the apply, in the session's name.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GN_HISTO WHERE OPE_HIST = 'I' AND USU_HIST = 'ADMIN' AND "
                                       "(CLA_HIST = 'COD_EMPR=1|RMT_SIND=941' OR CLA_HIST LIKE 'COD_EMPR=1|RMT_SIND=941|%')"))
                     .toInt(),
                 12);
        // The screen shows the restored union.
        QCOMPARE(child<QLineEdit>("DBERMT_SIND")->text(), QStringLiteral("941"));
        QCOMPARE(child<QLabel>("PD")->text(), QStringLiteral("Registro restaurado: Código 941."));
    }
};
