// The flags of the union tables as words: what a stored letter shows, and
// what an entered text stores, through the fields the data module binds.

#include "data/DBClient.h"
#include "unions/BpSindiFlags.h"

#include <QtTest>

// Checks the flag fields of the union tables from both sides. The entered-text test binds three
// one-character fields of an in-memory dataset through BpSindiFlags, enters a text with SetText,
// then compares the error raised, the letter stored and the word shown. The stored-letter test
// calls the text functions directly, with no dataset. Both are data driven, so a new case is one
// more row.
class TstBpSindiFlags : public QObject {
    Q_OBJECT
private slots:
    // The three fields treat unknown text differently: EST_VIGE becomes null, MAN_FUEF raises an
    // error and keeps its value, and MAN_FUER stores the text in upper case.
    void enteredAndShown_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("stored");   // "<null>" for null
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("error");

        const QString null = QStringLiteral("<null>");
        QTest::newRow("estado Activo") << "EST_VIGE" << "Activo" << "A" << "Activo" << "";
        QTest::newRow("estado Inactivo") << "EST_VIGE" << "Inactivo" << "I" << "Inactivo" << "";
        // EST_VIGE matches whole words with their case, so "activo", and even the stored letter
        // "A", end as null without an error.
        QTest::newRow("estado activo lower case") << "EST_VIGE" << "activo" << null << "" << "";
        QTest::newRow("estado letter") << "EST_VIGE" << "A" << null << "" << "";
        QTest::newRow("estado empty") << "EST_VIGE" << "" << null << "" << "";

        const QString refused = QStringLiteral("Valor del Campo Fuero Fundador No Válido");
        QTest::newRow("fuero fundador si") << "MAN_FUEF" << "si" << "S" << "Si" << "";
        QTest::newRow("fuero fundador No") << "MAN_FUEF" << "No" << "N" << "No" << "";
        QTest::newRow("fuero fundador n") << "MAN_FUEF" << "n" << "N" << "No" << "";
        QTest::newRow("fuero fundador x") << "MAN_FUEF" << "x" << "N" << "No" << refused;
        QTest::newRow("fuero fundador empty") << "MAN_FUEF" << "" << "N" << "No" << refused;

        QTest::newRow("fuero si") << "MAN_FUER" << "si" << "S" << "Si" << "";
        // "x" is stored as "X", which has no word of its own, so the field shows nothing although
        // it is not null.
        QTest::newRow("fuero x") << "MAN_FUER" << "x" << "X" << "" << "";
        QTest::newRow("fuero empty") << "MAN_FUER" << "" << null << "" << "";
    }

    void enteredAndShown()
    {
        QFETCH(QString, field);
        QFETCH(QString, entered);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, error);

        TClientDataSet ds;
        for (const char *name : {"EST_VIGE", "MAN_FUEF", "MAN_FUER"})
            ds.AddField(QString::fromLatin1(name), TFieldType::ftFixedChar, 1);
        BpSindiFlags::EnlazarEstado(ds.FieldByName("EST_VIGE"));
        BpSindiFlags::EnlazarFueroFundador(ds.FieldByName("MAN_FUEF"));
        BpSindiFlags::EnlazarFuero(ds.FieldByName("MAN_FUER"));
        ds.CreateDataSet();
        // A field takes a value only while its record is being inserted or edited, and Append
        // opens that record.
        ds.Append();
        // A value to keep when the entry is refused.
        ds.FieldByName("MAN_FUEF").SetValue(Variant("N"));

        TField &f = ds.FieldByName(field);
        QString raised;
        try {
            f.SetText(entered);
        } catch (const Exception &e) {
            raised = e.message();
        }
        // An empty string means no exception was raised, so rows without an error also fail on an
        // unexpected one.
        QCOMPARE(raised, error);
        QCOMPARE(f.IsNull() ? QStringLiteral("<null>") : f.AsString(), stored);
        QCOMPARE(f.DisplayText(), shown);
        QCOMPARE(f.Text(), shown);
    }

    void storedLettersShown_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QString>("siNo");
        QTest::newRow("A") << "A" << "Activo" << "";
        QTest::newRow("I") << "I" << "Inactivo" << "";
        QTest::newRow("S") << "S" << "" << "Si";
        QTest::newRow("N") << "N" << "" << "No";
        // Stored letters are matched by case too: "a" shows nothing, where "A" shows "Activo".
        QTest::newRow("lower a") << "a" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
    }
    void storedLettersShown()
    {
        QFETCH(QString, stored);
        QFETCH(QString, estado);
        QFETCH(QString, siNo);
        QCOMPARE(BpSindiFlags::EstadoTexto(stored), estado);
        QCOMPARE(BpSindiFlags::SiNoTexto(stored), siNo);
    }
};

QTEST_GUILESS_MAIN(TstBpSindiFlags)
#include "tst_bpsindiflags.moc"
