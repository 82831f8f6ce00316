// The submenus of stored reports, graphs and merges as values: the statement
// of each kind, the caption of a stored item and the number read back.
#include "framework/StoredItemMenus.h"
#include "platform/Exceptions.h"

#include <QtTest>

// Qt Test keeps table values as QVariant, so the enumeration is declared to the meta-type system
// to serve as a column type. The macro has to stand outside any namespace and before the first
// use.
Q_DECLARE_METATYPE(TStoredMenu)

class TestStoredItemMenus : public QObject {
    Q_OBJECT
private slots:
    void statements_data()
    {
        QTest::addColumn<TStoredMenu>("kind");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("nombre");
        // The statements are compared exactly, with the blank at each end and the two blanks
        // before WHERE. The parameter is returned without its colon and must be the name the
        // statement uses, or the value could not be bound.
        QTest::newRow("reports") << TStoredMenu::Reportes
                                 << " SELECT * FROM GN_DREPO  WHERE FOR_DREP = :P_FOR_DREP " << "P_FOR_DREP"
                                 << "RMT_DREP" << "NOM_DREP";
        QTest::newRow("graphs") << TStoredMenu::Graficas << " SELECT * FROM GN_DGRAF  WHERE FOR_DGRA = :P_FOR_DGRA "
                                << "P_FOR_DGRA" << "RMT_DGRA" << "NOM_DGRA";
        QTest::newRow("merges") << TStoredMenu::CombinacionWord
                                << " SELECT * FROM GN_CWORD  WHERE FOR_CWOR = :P_FOR_CWOR " << "P_FOR_CWOR"
                                << "RMT_CWOR" << "NOM_CWOR";
    }
    void statements()
    {
        QFETCH(TStoredMenu, kind);
        QFETCH(QString, sql);
        QFETCH(QString, param);
        QFETCH(QString, numero);
        QFETCH(QString, nombre);
        QCOMPARE(StoredItemMenus::Consulta(kind), sql);
        QCOMPARE(StoredItemMenus::Parametro(kind), param);
        QCOMPARE(StoredItemMenus::ColumnaNumero(kind), numero);
        QCOMPARE(StoredItemMenus::ColumnaNombre(kind), nombre);
    }

    void captionAndNumber_data()
    {
        QTest::addColumn<QString>("rotulo");
        QTest::addColumn<int>("numero");
        // The caption is made by Rotulo, so this row checks that a number written into a caption
        // can be read back.
        QTest::newRow("caption made") << StoredItemMenus::Rotulo(QStringLiteral("12"), QStringLiteral("Resumen")) << 12;
        QTest::newRow("name with blanks") << QStringLiteral("&3 Afiliados por seccional") << 3;
        // The & is taken out wherever it stands, so "1&2" reads as 12 and not as 1.
        QTest::newRow("ampersand inside") << QStringLiteral("1&2 Resumen") << 12;
        QTest::newRow("two blanks before the name") << QStringLiteral("&12  Resumen") << 12;
        // With no blank to end the number, the whole text after the & is read.
        QTest::newRow("no name") << QStringLiteral("&40") << 40;
    }
    void captionAndNumber()
    {
        QFETCH(QString, rotulo);
        QFETCH(int, numero);
        QCOMPARE(StoredItemMenus::NumeroDeRotulo(rotulo), numero);
    }

    void captionIsAmpersandNumberBlankName()
    {
        // Checks the exact form on its own, since the number would also be read back from captions
        // written differently.
        QCOMPARE(StoredItemMenus::Rotulo(QStringLiteral("12"), QStringLiteral("Resumen")), QStringLiteral("&12 Resumen"));
    }

    void captionWithoutNumberIsAConversionError()
    {
        // An entry that is not a stored item raises the conversion error instead of giving 0, so a
        // caller can't mistake it for a number. Digits further inside, as in "x12", are not
        // searched for.
        QVERIFY_THROWS_EXCEPTION(EConvertError, StoredItemMenus::NumeroDeRotulo(QStringLiteral("&Insertar")));
        QVERIFY_THROWS_EXCEPTION(EConvertError, StoredItemMenus::NumeroDeRotulo(QStringLiteral("&x12 Resumen")));
    }
};

// No application object is created, so a test added here must not need an event loop or widgets.
QTEST_APPLESS_MAIN(TestStoredItemMenus)
#include "tst_storeditemmenus.moc"
