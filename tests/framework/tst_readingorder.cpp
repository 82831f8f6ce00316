// Texts sorted as a user reads a list: case and accents do not push a text
// away from its letter.

#include "framework/ReadingOrder.h"

#include <QtTest>

// SortForReading() works in place, so each row gives the list before and after the call.
class TestReadingOrder : public QObject {
    Q_OBJECT
private slots:
    void sorts_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("sorted");
        // By character codes "COD_EMPR" would precede "Ciudad", as capital O comes before small i.
        // With case and accents set aside, i precedes o, and the underscore puts "COD_EMPR" before
        // "Código".
        QTest::newRow("capitals among small letters")
            << QStringList{"COD_EMPR", "Ciudad", "Tipo Entidad", "Código"}
            << QStringList{"Ciudad", "COD_EMPR", "Código", "Tipo Entidad"};
        QTest::newRow("accented initials with their letter")
            << QStringList{"Zona", "Área", "Banco", "Época", "Estado", "Único"}
            << QStringList{"Área", "Banco", "Época", "Estado", "Único", "Zona"};
        // Ñ counts as a letter of its own: "Nómina" comes first although a precedes o.
        QTest::newRow("ñ after n") << QStringList{"Ñandú", "Nómina", "Oficio"}
                                   << QStringList{"Nómina", "Ñandú", "Oficio"};
        QTest::newRow("numbers by value") << QStringList{"Nivel 10", "Nivel 2", "Nivel 1"}
                                          << QStringList{"Nivel 1", "Nivel 2", "Nivel 10"};
        // "A" and "a" compare as equal, so the sort must be stable.
        QTest::newRow("equal texts keep their order") << QStringList{"b", "A", "a"} << QStringList{"A", "a", "b"};
        QTest::newRow("nothing") << QStringList{} << QStringList{};
    }
    void sorts()
    {
        QFETCH(QStringList, texts);
        SortForReading(texts);
        QTEST(texts, "sorted");
    }
};

QTEST_GUILESS_MAIN(TestReadingOrder)
#include "tst_readingorder.moc"
