// What the query-by-example dialog computes, without its widgets: dates put
// into conditions, the ordering list's rules, the menu's date format and the
// process-wide date format of the start.

#include "TempRoot.h"
#include "platform/SysUtils.h"
#include "qbe/QbeDialogModel.h"

#include <QtTest>

using namespace qbe;

namespace {

// Gives the tests their four fields. They name a field by its position here: 0 is the date field
// FEC_CONS, 1 is DIR_SIND with eight characters, 2 is S.CIU_SIND with ten. Reordering or renaming
// them changes what the row and ordering checks mean.
QbeDialogInput input(const QString &format = QStringLiteral("dd/mm/yyyy"))
{
    QbeDialogInput in;
    in.campos = {
        {QStringLiteral("FEC_CONS"), QStringLiteral("Fecha"), QStringLiteral("D"), QString()},
        {QStringLiteral("DIR_SIND"), QStringLiteral("Direccion"), QStringLiteral("S"), QString()},
        {QStringLiteral("S.CIU_SIND"), QStringLiteral("Ciudad"), QStringLiteral("S"), QString()},
        {QStringLiteral("RMT_SIND"), QStringLiteral("Numero"), QStringLiteral("I"), QString()},
    };
    in.formatoFecha = format;
    return in;
}

} // namespace

class TestQbeDialogModel : public QObject {
    Q_OBJECT

private:
    // The process-wide settings as each test found them. Iniciar can change the short date format,
    // so cleanup puts these back and no test inherits the format of the one before.
    TFormatSettings m_saved;

private slots:
    void init()
    {
        m_saved = FormatSettings();
        TFormatSettings fs = m_saved;
        fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        fs.DateSeparator = QLatin1Char('/');
        SetFormatSettings(fs);
    }
    void cleanup() { SetFormatSettings(m_saved); }

    void pickedDateGoesIntoTheCell_data();
    void pickedDateGoesIntoTheCell();
    void orderingRules();
    void menuDateFormatLosesItsAccelerators();
    void startChangesTheProcessDateFormatOnlyWhenGiven_data();
    void startChangesTheProcessDateFormatOnlyWhenGiven();
    void operatorTexts();
};

// Each row is a cell text, an optional menu format and the cell expected once 25 March 2000 is
// inserted. A prompt or an empty cell becomes the bare date; other text is kept and gets a space
// and the date in quotes.
void TestQbeDialogModel::pickedDateGoesIntoTheCell_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("menuFormat"); // empty: the caller's format
    QTest::addColumn<QString>("expected");

    QTest::newRow("prompt is replaced") << "dd/mm/yyyy" << "" << "25/03/2000";
    QTest::newRow("empty cell") << "" << "" << "25/03/2000";
    QTest::newRow("after an operator") << ">" << "" << "> '25/03/2000'";
    // The date goes to the end of the text, not into the gap, so it becomes the upper bound.
    QTest::newRow("between, range left to the user") << "between    and" << "" << "between    and '25/03/2000'";
    // The cell already ends in a space and the insertion adds its own, hence two spaces before the
    // quote.
    QTest::newRow("menu format") << ">= " << "yyyy-mm-dd" << ">=  '2000-03-25'";
    // The prompt stays the caller's format; another format's text is a condition.
    QTest::newRow("prompt after a format change") << "dd/mm/yyyy" << "yyyymmdd" << "20000325";
}

void TestQbeDialogModel::pickedDateGoesIntoTheCell()
{
    QFETCH(QString, cell);
    QFETCH(QString, menuFormat);
    QFETCH(QString, expected);
    TempRoot root;
    QbeDialogModel m;
    m.Iniciar(input(), QStringLiteral("TFrmX"));
    if (!menuFormat.isEmpty())
        m.SetFormatoFecha(menuFormat);
    // Overwrites the prompt that Iniciar left in the date row, so each case starts from its own
    // cell text.
    m.SetCondition(0, cell);
    m.InsertarFecha(0, QDate(2000, 3, 25));
    QCOMPARE(m.Row(0).condition, expected);
}

// Builds one ordering list and carries it through all the steps, so each check depends on the
// calls before it. Ordenar takes a field position; the other calls take a position in the list.
void TestQbeDialogModel::orderingRules()
{
    TempRoot root;
    QbeDialogModel m;
    m.Iniciar(input(), QStringLiteral("TFrmX"));
    QVERIFY(m.Ordenar(1, false));
    QVERIFY(!m.Ordenar(1, true)); // eight characters: compared with the entry's first eight
    QVERIFY(m.Ordenar(2, true));
    // The first eight characters of the entry are "S.CIU_SI", which never equal the ten-character
    // name, so the second request is not seen as a repeat.
    QVERIFY(m.Ordenar(2, false)); // another length: listed twice
    QVERIFY(!m.Ordenar(-1, false));
    QCOMPARE(m.Ordenamiento(), QStringList({"DIR_SIND - ASC", "S.CIU_SIND - DESC", "S.CIU_SIND - ASC"}));

    // True means descending here as in Ordenar. After these two calls entries 1 and 2 both read
    // "S.CIU_SIND - ASC".
    m.SetDireccion(0, true);
    m.SetDireccion(1, false);
    QCOMPARE(m.Ordenamiento().mid(0, 2), QStringList({"DIR_SIND - DESC", "S.CIU_SIND - ASC"}));

    QCOMPARE(m.Subir(0), 0); // the top entry stays
    QCOMPARE(m.Bajar(2), 2); // the bottom entry stays
    // The result is the entry's new position: DIR_SIND moves from 0 to 1, which is why Eliminar(1)
    // below removes it and leaves the two equal entries.
    QCOMPARE(m.Bajar(0), 1);
    QCOMPARE(m.Ordenamiento().at(1), QStringLiteral("DIR_SIND - DESC"));
    m.Eliminar(1);
    QCOMPARE(m.Ordenamiento(), QStringList({"S.CIU_SIND - ASC", "S.CIU_SIND - ASC"}));
}

void TestQbeDialogModel::menuDateFormatLosesItsAccelerators()
{
    TempRoot root;
    QbeDialogModel m;
    m.Iniciar(input(), QStringLiteral("TFrmX"));
    // The ampersand is how a menu caption marks its accelerator key; left in, it would end up in
    // the formatted dates.
    m.SetFormatoFecha(QStringLiteral("&yyyy/mm/dd"));
    QCOMPARE(m.FStFormatoFecha(), QStringLiteral("yyyy/mm/dd"));
    QCOMPARE(m.FStFormatoSesion(), QStringLiteral("dd/mm/yyyy"));
    QCOMPARE(m.Row(0).condition, QStringLiteral("dd/mm/yyyy")); // the prompt does not change
}

void TestQbeDialogModel::startChangesTheProcessDateFormatOnlyWhenGiven_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("process");

    QTest::newRow("another format") << "mm/dd/yyyy" << "mm/dd/yyyy";
    QTest::newRow("blank") << "  " << "dd/mm/yyyy";
    QTest::newRow("empty") << "" << "dd/mm/yyyy";
}

// init has set dd/mm/yyyy, so a blank or empty format must leave that in place, while the model
// still reports the given text unchanged. Parsing "03/25/2000" shows the new format is really in
// use, as 25 could not be a month under dd/mm/yyyy.
void TestQbeDialogModel::startChangesTheProcessDateFormatOnlyWhenGiven()
{
    QFETCH(QString, given);
    QFETCH(QString, process);
    TempRoot root;
    QbeDialogModel m;
    m.Iniciar(input(given), QStringLiteral("TFrmX"));
    QCOMPARE(FormatSettings().ShortDateFormat, process);
    QCOMPARE(m.FStFormatoFecha(), given);
    // A parsed date follows the new format.
    if (process == QLatin1String("mm/dd/yyyy"))
        QCOMPARE(StrToDate(QStringLiteral("03/25/2000")), QDate(2000, 3, 25));
}

void TestQbeDialogModel::operatorTexts()
{
    // The inner and trailing spaces are part of these texts: four in "between    and", three in
    // "not between   and", one after ">=". They are compared exactly.
    QCOMPARE(OperatorCode(9), QStringLiteral("between    and"));
    QCOMPARE(OperatorCode(10), QStringLiteral("not between   and"));
    QCOMPARE(OperatorCode(3), QStringLiteral(">= "));
    QVERIFY(OperatorListText(10).startsWith(QStringLiteral("x not between a and b ")));
    QVERIFY(OperatorListText(10).endsWith(QStringLiteral("No este entre")));
    QVERIFY(OperatorMenuText(10).endsWith(QStringLiteral("No este Entre")));
    // Names start in one column.
    QCOMPARE(OperatorListText(0).indexOf(QStringLiteral("Igual")), OperatorListText(7).indexOf(QStringLiteral("No Nulo")));
}

// The class with Q_OBJECT is defined in this source file, not in a header, so its generated
// meta-object code has to be included after it.
QTEST_MAIN(TestQbeDialogModel)
#include "tst_qbedialogmodel.moc"
