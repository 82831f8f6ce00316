// The dates of a validity period: when its end before its start refuses it.
#include "unions/BpSindiRules.h"

#include <QtTest>

// QTest columns and QFETCH carry values by metatype, so Variant has to be declared as one before
// the tables below use it.
Q_DECLARE_METATYPE(Variant)

class TstBpSindiRules : public QObject {
    Q_OBJECT

    static Variant day(int y, int m, int d, int h = 0) { return Variant(QDateTime(QDate(y, m, d), QTime(h, 0))); }

private slots:
    // An empty error means the period is accepted. A null on either side is accepted too, since
    // there is nothing to compare yet.
    void periodDates_data()
    {
        QTest::addColumn<Variant>("inicial");
        QTest::addColumn<Variant>("final");
        QTest::addColumn<QString>("error");
        QTest::newRow("end after start") << day(2023, 1, 1) << day(2026, 12, 31) << "";
        QTest::newRow("one day") << day(2024, 6, 1) << day(2024, 6, 1) << "";
        QTest::newRow("end a day before start")
            << day(2024, 6, 2) << day(2024, 6, 1)
            << "La Fecha Final de la vigencia (01/06/2024) es anterior a su Fecha Inicial (02/06/2024): corrija una de "
               "las dos fechas.";
        // Only the calendar day counts: a start at 10:00 and an end at 09:00 on 1 June pass, while
        // an end on 1 June after a start on 2 June is refused.
        QTest::newRow("end earlier the same day") << day(2024, 6, 1, 10) << day(2024, 6, 1, 9) << "";
        QTest::newRow("no end yet") << day(2024, 6, 1) << Variant() << "";
        QTest::newRow("no start yet") << Variant() << day(2024, 6, 1) << "";
    }
    void periodDates()
    {
        QFETCH(Variant, inicial);
        QFETCH(Variant, final);
        QFETCH(QString, error);
        QCOMPARE(BpSindiRules::FechasVigencia(inicial, final), error);
    }
};

QTEST_GUILESS_MAIN(TstBpSindiRules)
#include "tst_bpsindirules.moc"
