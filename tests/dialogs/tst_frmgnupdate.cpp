// The group-update dialog with its real widgets on the offscreen platform:
// the fields it lists from a dataset, the grid where only the value column
// takes input, the search box, and what "Si" and "No" give back.
#include "ScriptedPrompt.h"

#include "data/DBClient.h"
#include "dialogs/UGnUpdate.h"
#include "platform/Application.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {
// Runs `drive` on the dialog once its modal loop runs.
void alMostrarse(TFrmGnUpdate &d, std::function<void()> drive)
{
    // Call this before the FboGn_ method that opens the dialog, since that call returns when the
    // dialog closes. The function object is copied into the timer because this helper has returned
    // by the time it fires; the dialog is held by reference and must outlive the loop.
    QTimer::singleShot(0, &d, [&d, drive] {
        QTRY_VERIFY(d.isVisible());
        drive();
        // A failed check inside `drive` leaves just that function, with the dialog still open.
        // Rejecting it here ends the modal loop, so the test reports its failure instead of
        // hanging.
        if (d.isVisible())
            d.reject();
    });
}
} // namespace

// The dataset and the field list are filled once in initTestCase() and shared by the tests after
// it, so a test must leave both as it found them. The dialogs are built anew in each test.
class TestFrmGnUpdate : public QObject {
    Q_OBJECT
private:
    TClientDataSet m_ds;
    TListaCampos m_lista;

private slots:
    void initTestCase()
    {
        // The mix covers what the list has to sort out: audit fields in upper and lower case, the
        // company code, a blob, and plain text, number and date fields. act_hora has an empty
        // label.
        for (const auto &[name, type, label] :
             {std::tuple{"ACT_USUA", TFieldType::ftString, "Usuario"}, std::tuple{"act_hora", TFieldType::ftDateTime, ""},
              std::tuple{"COD_EMPR", TFieldType::ftSmallint, "Empresa"},
              std::tuple{"RMT_SIND", TFieldType::ftInteger, "Código"},
              std::tuple{"NOM_SIND", TFieldType::ftString, "Nombre"},
              std::tuple{"FEC_CONS", TFieldType::ftDateTime, "Fecha Constitución"},
              std::tuple{"SIN_LOGO", TFieldType::ftBlob, "Logo"}, std::tuple{"CIU_SIND", TFieldType::ftString, "Ciudad"}}) {
            TField &f = m_ds.AddField(QLatin1String(name), type, type == TFieldType::ftString ? 50 : 0);
            f.SetDisplayLabel(QString::fromUtf8(label));
        }
        // A calculated field, which must not show up in the list of fields to change.
        m_ds.AddField(QStringLiteral("DtfNombre"), TFieldType::ftString, 50, fkCalculated);
        // Line breaks, an alias and an ORDER BY, all of which must be gone from the UPDATE that
        // gridSearchAndStatement() expects.
        m_ds.SetCommandText(QStringLiteral("SELECT * FROM BP_SINDI S\r\nWHERE S.COD_EMPR = 1\r\nORDER BY S.RMT_SIND"));
        // This dialog just builds the list and goes away; the other tests hand the list to dialogs
        // of their own.
        TFrmGnUpdate d;
        d.PLsGn_GenerarEstructura(m_ds, m_lista, true);
        // Exceptions that reach the application from an event handler become test failures, and
        // the handler stays set for the later tests.
        Application().OnException = [](QObject *, const Exception &e) { QFAIL(qPrintable(e.message())); };
    }

    void listsTheFieldsAGroupUpdateMayChange()
    {
        QStringList out;
        for (const TArregloCampos &c : m_lista)
            out << c.Campo + QLatin1Char('|') + c.Etiqueta + QLatin1Char('|') + c.Tipo + QLatin1Char('|') + c.Valor;
        // Five of the nine fields remain: ACT_USUA, act_hora, COD_EMPR and the calculated
        // DtfNombre are left out. The logo is listed with an empty type, which is what later makes
        // a value for it refused.
        QCOMPARE(out, (QStringList{"RMT_SIND|Código|N|", "NOM_SIND|Nombre|S|", "FEC_CONS|Fecha Constitución|D|",
                                   "SIN_LOGO|Logo||", "CIU_SIND|Ciudad|S|"}));
        TFrmGnUpdate d;
        // A copy, because the call empties the list it is given and the other tests still need
        // m_lista.
        TListaCampos copia = m_lista;
        d.PLsGn_LiberarEstructura(copia);
        QVERIFY(copia.empty());
    }

    void gridSearchAndStatement()
    {
        TFrmGnUpdate d;
        // A text left from before, to show that the call replaces it.
        QString sql = QStringLiteral("previo");
        alMostrarse(d, [&] {
            QCOMPARE(d.windowTitle(), QStringLiteral("Zelta %1 - Actualización en Grupo.").arg(QDate::currentDate().year()));
            QCOMPARE(d.size(), QSize(602, 220));
            QTableWidget *g = d.StrngGrdUpdate;
            QCOMPARE(g->rowCount(), 5);
            QStringList titulos;
            for (int c = 0; c < g->columnCount(); ++c)
                titulos << g->horizontalHeaderItem(c)->text();
            QCOMPARE(titulos, (QStringList{"DESCRIPCION", "CAMPO", "TIPO", "VALOR"}));
            // The three describing columns can be neither edited nor selected, which leaves the
            // value column for input.
            for (int c = 0; c < 3; ++c)
                QVERIFY(!(g->item(0, c)->flags() & (Qt::ItemIsEditable | Qt::ItemIsSelectable)));
            QVERIFY(g->item(0, 3)->flags() & Qt::ItemIsEditable);
            // The search finds a description without regard to case; empty finds nothing.
            d.EdtCampos->setText(QStringLiteral("CIUD"));
            // Rows follow the order of the list, so "Ciudad" is row 4, the last of five. Clearing
            // the box and typing an unknown text must both leave the current row there.
            QCOMPARE(g->currentRow(), 4);
            d.EdtCampos->clear();
            QCOMPARE(g->currentRow(), 4);
            d.EdtCampos->setText(QStringLiteral("nada así"));
            QCOMPARE(g->currentRow(), 4);
            // Blanks at both ends and a quote inside: the statement must carry the value trimmed
            // and with the quote doubled.
            g->item(4, 3)->setText(QStringLiteral(" O'Higgins "));
            g->item(0, 3)->setText(QStringLiteral("12"));
            d.BtnSi->click();
        });
        // The call runs the modal loop, so the function queued above has already typed the values
        // and pressed "Si" when it returns true.
        QVERIFY(d.FboGn_EstructurarUpdate(m_lista, {}, m_ds, sql, QStringLiteral("ADMIN"), false));
        // The fields appear in list order, not in the order typed. The number is bare and the text
        // quoted, the alias S and the ORDER BY are gone, and the time stays a parameter for the
        // caller to fill.
        QCOMPARE(sql, QStringLiteral("Update BP_SINDI set  RMT_SIND = 12,  CIU_SIND = 'O''Higgins', ACT_USUA = 'ADMIN', "
                                     "ACT_HORA = :P_ACT_HORA, ACT_ESTA = 'M' WHERE COD_EMPR = 1"));
        // The values typed stay in the dialog, not in the screen's list.
        QVERIFY(m_lista[0].Valor.isEmpty());
    }

    void changesAndNo()
    {
        TFrmGnUpdate d;
        QString cambios = QStringLiteral("previo");
        alMostrarse(d, [&] {
            d.StrngGrdUpdate->item(1, 3)->setText(QStringLiteral("Unión, Norte"));
            d.BtnSi->click();
        });
        QVERIFY(d.FboGn_EstructurarCambios(m_lista, cambios, false));
        // The comma in the value is why the whole assignment is wrapped in quotes; without them it
        // would read as two changes.
        QCOMPARE(cambios, QStringLiteral("\"NOM_SIND=Unión, Norte\""));
        QCOMPARE(d.FCAmposBloqueo, cambios);

        TFrmGnUpdate otro;
        alMostrarse(otro, [&] {
            otro.StrngGrdUpdate->item(1, 3)->setText(QStringLiteral("x"));
            otro.BtnNo->click();
        });
        // "No" returns false and empties the text, though a value was typed and the variable still
        // held the earlier changes.
        QVERIFY(!otro.FboGn_EstructurarCambios(m_lista, cambios, false));
        QVERIFY(cambios.isEmpty());
        QString sql = QStringLiteral("previo");
        TFrmGnUpdate tercero;
        alMostrarse(tercero, [&] { tercero.BtnNo->click(); });
        QVERIFY(!tercero.FboGn_EstructurarUpdate(m_lista, {}, m_ds, sql, QStringLiteral("ADMIN"), false));
        QVERIFY(sql.isEmpty());
    }

    // A value for the logo (a field without a type letter) is refused like a
    // word for a number: the field is named and the dialog stays.
    void refusesAValueForAFieldWithoutType()
    {
        // The script must be in place before the click, as the refusal shows a message box that
        // would otherwise wait for a user.
        ScopedScriptedPrompt prompt;
        prompt->expectMessage(mbOK, QStringLiteral("\"Logo\""));
        TFrmGnUpdate d;
        QString cambios;
        alMostrarse(d, [&] {
            d.StrngGrdUpdate->item(3, 3)->setText(QStringLiteral("x"));
            d.BtnSi->click();
            QVERIFY(d.isVisible());
            // The refusal moves the grid to the row at fault. The dialog is still open here, so
            // "No" is needed to let the call below return.
            QCOMPARE(d.StrngGrdUpdate->currentRow(), 3);
            d.BtnNo->click();
        });
        QVERIFY(!d.FboGn_EstructurarCambios(m_lista, cambios, false));
    }
};

QTEST_MAIN(TestFrmGnUpdate)
#include "tst_frmgnupdate.moc"
