// Delphi-style date and number patterns, text conversions and the format
// settings they read, under several locales' separators.
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

#include <QLocale>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// The settings fixtures the tables refer to by name.
TFormatSettings settingsNamed(const QString &name)
{
    TFormatSettings fs; // the defaults: dd/mm/yyyy, "," decimals, "." thousands
    // A name that matches no branch, such as the "es" of the tables, keeps the defaults. A
    // misspelled name would do so silently.
    if (name == QLatin1String("us")) {
        fs.ShortDateFormat = QStringLiteral("mm/dd/yyyy");
        fs.DecimalSeparator = QLatin1Char('.');
        fs.ThousandSeparator = QLatin1Char(',');
        // The lists start at zero, so index 2 is March, the month of the shared test date; the
        // other months keep their default names.
        fs.LongMonthNames[2] = QStringLiteral("March");
        fs.ShortMonthNames[2] = QStringLiteral("Mar");
    } else if (name == QLatin1String("iso")) {
        // The slash in a pattern stands for DateSeparator, so with "-" below this prints
        // 2020-03-07 and not slashes.
        fs.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
        fs.DateSeparator = QLatin1Char('-');
        fs.DecimalSeparator = QLatin1Char('.');
        fs.ThousandSeparator = QLatin1Char(' ');
    } else if (name == QLatin1String("de")) {
        // The same pattern as the default; only the separators differ, which shows that they come
        // from the settings. Date and time both use a dot here.
        fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        fs.DateSeparator = QLatin1Char('.');
        fs.TimeSeparator = QLatin1Char('.');
    } else if (name == QLatin1String("qbe-iso")) {
        // A format set as text, with the separator spelled out.
        fs.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    } else if (name == QLatin1String("compact")) {
        // With no separator to divide the parts, only the digit counts can tell year, month and
        // day apart.
        fs.ShortDateFormat = QStringLiteral("yyyymmdd");
    } else if (name == QLatin1String("named")) {
        fs.ShortDateFormat = QStringLiteral("yyyy/mmm/dd");
    } else if (name == QLatin1String("short-year")) {
        fs.ShortDateFormat = QStringLiteral("dd/mm/yy");
    }
    return fs;
}

// The year a two-digit year means: the one within the hundred years that start
// `window` years before now.
int windowedYear(int twoDigits, int window)
{
    const int first = QDate::currentDate().year() - window;
    // Puts the two digits in the century of `first` and moves on a hundred years if that falls too
    // early. If `first` were 1975, 80 would give 1980, 19 would give 1919 and then 2019, and 75
    // itself would stay 1975.
    int year = first - first % 100 + twoDigits;
    if (year < first)
        year += 100;
    return year;
}

// Picked so that mistakes show: day and month are both possible as months, the day, month, minute
// and second need leading zeros, the hour is past noon and the milliseconds have two digits.
const QDateTime kSat(QDate(2020, 3, 7), QTime(14, 5, 9, 42));

} // namespace

// The tables name their settings by a short text that settingsNamed resolves, so nearly every
// check passes its settings explicitly and does not depend on the machine's locale. Conversions
// are tried in both forms where they exist: the Try function must report failure, and the plain
// one must raise EConvertError with the input quoted. The last test is the one that changes the
// process-wide settings, and it resets them at its end.
class TstSysUtils : public QObject {
    Q_OBJECT
private slots:
    void formatDateTime_data();
    void formatDateTime();
    void formatDateTimeInvalidIsEmpty();

    void strToDate_data();
    void strToDate();
    void strToDateTwoDigitYears_data();
    void strToDateTwoDigitYears();
    void strToDateDayMonthOnlyIsThisYear();
    void strToDateTime_data();
    void strToDateTime();

    void formatFloat_data();
    void formatFloat();

    void strToInt_data();
    void strToInt();
    void strToInt64Limits();
    void strToFloat_data();
    void strToFloat();
    void floatToStr_data();
    void floatToStr();

    void fromLocale_data();
    void fromLocale();
    void currentSettingsAreProcessWide();
};

// --- FormatDateTime ---------------------------------------------------------

void TstSysUtils::formatDateTime_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("expected");

    const QDateTime midnight(QDate(2020, 3, 7), QTime(0, 0));
    // Half an hour past midnight, the hour that a twelve-hour clock has to show as 12 and not 0.
    const QDateTime am(QDate(2020, 3, 7), QTime(0, 30));
    const QDateTime noon(QDate(2020, 3, 7), QTime(12, 0));

    QTest::newRow("short date") << "es" << "dd/mm/yyyy" << kSat << "07/03/2020";
    QTest::newRow("no leading zeros, 2-digit year") << "es" << "d/m/yy" << kSat << "7/3/20";
    QTest::newRow("separator from settings") << "de" << "dd/mm/yyyy hh:nn" << kSat << "07.03.2020 14.05";
    QTest::newRow("us order") << "us" << "mm/dd/yyyy" << kSat << "03/07/2020";
    // The letter m is ambiguous: right after an hour it means minutes, 05 here, and elsewhere the
    // month, 03, as two rows below.
    QTest::newRow("m after h is minutes") << "es" << "hh:mm" << kSat << "14:05";
    QTest::newRow("m after h, seconds") << "es" << "h:mm:ss" << kSat << "14:05:09";
    QTest::newRow("m not after h is month") << "es" << "mm hh" << kSat << "03 14";
    // Three z pad to three digits, 042, while a single z prints 42.
    QTest::newRow("milliseconds") << "es" << "nn:ss.zzz z" << kSat << "05:09.042 42";
    // A marker anywhere in the pattern switches h to twelve hours, even though the marker comes
    // after the hour. Its case is copied from the pattern.
    QTest::newRow("am/pm lower") << "es" << "h:nn am/pm" << kSat << "2:05 pm";
    QTest::newRow("AM/PM upper, midnight hour") << "es" << "hh:nn AM/PM" << am << "12:30 AM";
    QTest::newRow("noon is pm") << "es" << "h a/p" << noon << "12 p";
    QTest::newRow("ampm from settings") << "es" << "h ampm" << kSat << "2 PM";
    QTest::newRow("without marker 24 hours") << "es" << "h" << kSat << "14";
    // The word de needs its quotes, or its d would be replaced by the day.
    QTest::newRow("day and month names") << "es" << "dddd d 'de' mmmm" << kSat << "sábado 7 de marzo";
    QTest::newRow("short names") << "es" << "ddd dd-mmm-yyyy" << kSat << "sáb 07-mar-2020";
    QTest::newRow("english month") << "us" << "mmmm d, yyyy" << kSat << "March 7, 2020";
    QTest::newRow("quoted letters") << "es" << "'dd' \"mm\" yyyy" << kSat << "dd mm 2020";
    QTest::newRow("compact") << "es" << "yyyymmdd" << kSat << "20200307";
    // Five d stand for the short date of the settings and six, in the next row, for the long one;
    // neither is the name of a day.
    QTest::newRow("ddddd is short date") << "iso" << "ddddd" << kSat << "2020-03-07";
    QTest::newRow("dddddd is long date") << "es" << "dddddd" << kSat << "sábado, 7 de marzo de 2020";
    // The pattern c is the short date followed by the time with seconds; the next row shows the
    // time left out when it is exactly midnight.
    QTest::newRow("c with time") << "es" << "c" << kSat << "07/03/2020 14:05:09";
    QTest::newRow("c at midnight") << "es" << "c" << midnight << "07/03/2020";
    QTest::newRow("empty format is c") << "es" << "" << kSat << "07/03/2020 14:05:09";
    // One t is the time without seconds, two with them. The bar is not a pattern letter and is
    // copied.
    QTest::newRow("t and tt") << "es" << "t|tt" << kSat << "14:05|14:05:09";
    QTest::newRow("other characters kept") << "es" << "[yyyy] #" << kSat << "[2020] #";
}

void TstSysUtils::formatDateTime()
{
    QFETCH(QString, settings);
    QFETCH(QString, format);
    QFETCH(QDateTime, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatDateTime(format, value, settingsNamed(settings)), expected);
}

void TstSysUtils::formatDateTimeInvalidIsEmpty()
{
    // An invalid date prints as an empty text instead of raising, so an unset field can be
    // formatted without a check.
    QCOMPARE(FormatDateTime(QStringLiteral("dd/mm/yyyy"), QDateTime()), QString());
    QCOMPARE(DateToStr(QDate()), QString());
    QCOMPARE(DateToStr(QDate(2021, 12, 31), settingsNamed(QStringLiteral("us"))), QStringLiteral("12/31/2021"));
    // The milliseconds of the value are not printed.
    QCOMPARE(DateTimeToStr(kSat, settingsNamed(QStringLiteral("iso"))), QStringLiteral("2020-03-07 14:05:09"));
}

// --- StrToDate / StrToDateTime ----------------------------------------------

void TstSysUtils::strToDate_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected"); // invalid: EConvertError

    const QDate d(2020, 3, 7);
    // The rows cover both what the parser forgives, such as missing leading zeros and blanks, and
    // what it refuses. The text must be used up to its end.
    QTest::newRow("es full") << "es" << "07/03/2020" << d;
    QTest::newRow("es short digits") << "es" << "7/3/2020" << d;
    QTest::newRow("es blanks around") << "es" << "  7/3/2020 " << d;
    QTest::newRow("es blanks at separators") << "es" << "7 / 3 / 2020" << d;
    QTest::newRow("es 31 feb") << "es" << "31/02/2020" << QDate();
    QTest::newRow("es 29 feb leap") << "es" << "29/02/2020" << QDate(2020, 2, 29);
    QTest::newRow("es 29 feb not leap") << "es" << "29/02/2021" << QDate();
    QTest::newRow("es month 13") << "es" << "01/13/2020" << QDate();
    // Only the separator of the settings is accepted, even when the parts would be clear with
    // another one.
    QTest::newRow("es wrong separator") << "es" << "07-03-2020" << QDate();
    QTest::newRow("es trailing text") << "es" << "07/03/2020x" << QDate();
    QTest::newRow("es letters") << "es" << "abc" << QDate();
    QTest::newRow("es empty") << "es" << "" << QDate();
    // Day and month alone are accepted as a date of this year, but a separator after them promises
    // a year that is not there.
    QTest::newRow("es trailing separator") << "es" << "07/03/" << QDate();
    QTest::newRow("es year zero") << "es" << "07/03/0000" << QDate();
    QTest::newRow("us") << "us" << "03/07/2020" << d;
    // Read as month 13, not swapped into a day to make the date fit.
    QTest::newRow("us day as month") << "us" << "13/07/2020" << QDate();
    QTest::newRow("de dots") << "de" << "07.03.2020" << d;
    QTest::newRow("de slash refused") << "de" << "07/03/2020" << QDate();
    QTest::newRow("iso") << "iso" << "2020-03-07" << d;
    QTest::newRow("iso short digits") << "iso" << "2020-3-7" << d;
    QTest::newRow("spelled-out separator") << "qbe-iso" << "2020-03-07" << d;
    QTest::newRow("compact") << "compact" << "20200307" << d;
    // Seven digits cannot be cut into four, two and two, so the missing zero is not guessed.
    QTest::newRow("compact too short") << "compact" << "2020037" << QDate();
    // The fixture keeps the default month names, so the Spanish short and long forms are both
    // accepted, in any case.
    QTest::newRow("month name short") << "named" << "2020/mar/07" << d;
    QTest::newRow("month name long, any case") << "named" << "2020/MARZO/07" << d;
    QTest::newRow("month name unknown") << "named" << "2020/xyz/07" << QDate();
    // A yy pattern limits only how the year is printed; four typed digits are taken literally and
    // skip the century window.
    QTest::newRow("four-digit year kept") << "short-year" << "07/03/1820" << QDate(1820, 3, 7);
}

void TstSysUtils::strToDate()
{
    QFETCH(QString, settings);
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    const TFormatSettings fs = settingsNamed(settings);
    // An arbitrary date that no row expects, there to show whether a failed parse writes to its
    // output.
    QDate out(1999, 1, 1);
    QCOMPARE(TryStrToDate(text, out, fs), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(out, expected);
        QCOMPARE(StrToDate(text, fs), expected);
    } else {
        QCOMPARE(out, QDate(1999, 1, 1)); // untouched on failure
        try {
            StrToDate(text, fs);
            QFAIL("no EConvertError");
        } catch (const EConvertError &e) {
            QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid date").arg(text));
        }
    }
}

void TstSysUtils::strToDateTwoDigitYears_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("yy");
    for (int window : {50, 20, 80}) {
        // Six values for each of three windows. The expected year depends on today's date, so it
        // is computed in the test and not listed here.
        for (const char *yy : {"00", "19", "49", "50", "51", "99"})
            QTest::addRow("window %d, %s", window, yy) << window << QString::fromLatin1(yy);
    }
    // The years right at the edges of the window.
    const int first = QDate::currentDate().year() - 50;
    // The padding to two digits is needed when the window starts in the first years of a century:
    // 5 has to be typed as 05.
    QTest::addRow("first year of window") << 50 << QStringLiteral("%1").arg(first % 100, 2, 10, QLatin1Char('0'));
    // Adding 99 gives the last year of the window, whose two digits are those of the year just
    // before it. If the window began in 1975, 74 would have to mean 2074 and not 1974.
    QTest::addRow("year before window")
        << 50 << QStringLiteral("%1").arg((first + 99) % 100, 2, 10, QLatin1Char('0'));
}

void TstSysUtils::strToDateTwoDigitYears()
{
    QFETCH(int, window);
    QFETCH(QString, yy);
    TFormatSettings fs = settingsNamed(QStringLiteral("short-year"));
    // Replaces the default window in this local copy; the other tests do not see it.
    fs.TwoDigitYearCenturyWindow = window;
    const QDate got = StrToDate(QStringLiteral("15/06/") + yy, fs);
    QCOMPARE(got, QDate(windowedYear(yy.toInt(), window), 6, 15));
}

void TstSysUtils::strToDateDayMonthOnlyIsThisYear()
{
    const int year = QDate::currentDate().year();
    // The same two numbers in the order of each setting, 07/03 and 03/07, both mean 7 March.
    QCOMPARE(StrToDate(QStringLiteral("07/03"), settingsNamed(QStringLiteral("es"))), QDate(year, 3, 7));
    QCOMPARE(StrToDate(QStringLiteral("03/07"), settingsNamed(QStringLiteral("us"))), QDate(year, 3, 7));
    QDateTime dt;
    // The missing year is filled in even when a time follows the date.
    QVERIFY(TryStrToDateTime(QStringLiteral("07/03 10:30"), dt, settingsNamed(QStringLiteral("es"))));
    QCOMPARE(dt, QDateTime(QDate(year, 3, 7), QTime(10, 30)));
    // Year-first formats need the year.
    QDate d;
    // In a year-first order the two parts are the year and the month, so the day is what is
    // missing, and that is not filled in.
    QVERIFY(!TryStrToDate(QStringLiteral("2020-03"), d, settingsNamed(QStringLiteral("iso"))));
}

void TstSysUtils::strToDateTime_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected"); // invalid: EConvertError

    const QDate d(2020, 3, 7);
    QTest::newRow("date only") << "es" << "07/03/2020" << QDateTime(d, QTime(0, 0));
    QTest::newRow("hours minutes") << "es" << "07/03/2020 14:05" << QDateTime(d, QTime(14, 5));
    QTest::newRow("seconds") << "es" << "07/03/2020  14:05:09" << QDateTime(d, QTime(14, 5, 9));
    // The part after the decimal separator is a fraction of a second: ,5 is 500 milliseconds, not
    // 5.
    QTest::newRow("milliseconds") << "es" << "07/03/2020 14:05:09,5" << QDateTime(d, QTime(14, 5, 9, 500));
    QTest::newRow("pm") << "es" << "07/03/2020 2:05 PM" << QDateTime(d, QTime(14, 5));
    // On a twelve-hour clock 12 am is hour 0 and 12 pm is hour 12; adding twelve for every pm
    // would turn noon into 24.
    QTest::newRow("12 am is midnight") << "es" << "07/03/2020 12:00 am" << QDateTime(d, QTime(0, 0));
    QTest::newRow("12 pm is noon") << "es" << "07/03/2020 12:00 PM" << QDateTime(d, QTime(12, 0));
    // The marker makes a single number a time. Without it, as in the "hour alone" row, the text is
    // refused.
    QTest::newRow("hour alone with marker") << "es" << "07/03/2020 9 AM" << QDateTime(d, QTime(9, 0));
    QTest::newRow("de time separator") << "de" << "07.03.2020 14.05" << QDateTime(d, QTime(14, 5));
    QTest::newRow("iso") << "iso" << "2020-03-07 23:59:59" << QDateTime(d, QTime(23, 59, 59));
    // 30 December 1899 is day zero of Delphi's date type, which is what a time without a date
    // carries.
    QTest::newRow("time alone is zero date") << "es" << "14:05" << QDateTime(QDate(1899, 12, 30), QTime(14, 5));
    QTest::newRow("hour 25") << "es" << "07/03/2020 25:00" << QDateTime();
    QTest::newRow("minute 60") << "es" << "07/03/2020 10:60" << QDateTime();
    // With a marker the hour must lie between 1 and 12, so 13 is refused although it is a valid
    // hour on its own.
    QTest::newRow("13 pm") << "es" << "07/03/2020 13:00 PM" << QDateTime();
    QTest::newRow("hour alone") << "es" << "07/03/2020 14" << QDateTime();
    // Without the blank, nothing marks where the year ends and the hour begins.
    QTest::newRow("no blank before time") << "es" << "07/03/202014:05" << QDateTime();
    QTest::newRow("trailing text") << "es" << "07/03/2020 14:05 x" << QDateTime();
    QTest::newRow("bad date") << "es" << "31/02/2020 10:00" << QDateTime();
    QTest::newRow("empty") << "es" << "" << QDateTime();
}

void TstSysUtils::strToDateTime()
{
    QFETCH(QString, settings);
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const TFormatSettings fs = settingsNamed(settings);
    QDateTime out;
    // An invalid `expected` marks the rows that must fail, so one table serves both outcomes.
    QCOMPARE(TryStrToDateTime(text, out, fs), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(out, expected);
        QCOMPARE(StrToDateTime(text, fs), expected);
    } else {
        try {
            StrToDateTime(text, fs);
            QFAIL("no EConvertError");
        } catch (const EConvertError &e) {
            QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid date and time").arg(text));
        }
    }
}

// --- FormatFloat ------------------------------------------------------------

void TstSysUtils::formatFloat_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // A # prints a digit only when it is significant. Zero has none, so this pattern gives an
    // empty text, while the #,##0.00 rows print 0,00.
    QTest::newRow("sum pattern, zero") << "es" << "#,###.##" << 0.0 << "";
    // In the pattern the comma and the point are fixed symbols for grouping and decimals; what is
    // printed for them comes from the settings.
    QTest::newRow("sum pattern") << "es" << "#,###.##" << 1234.5 << "1.234,5";
    QTest::newRow("sum pattern rounds") << "es" << "#,###.##" << 1234.567 << "1.234,57";
    QTest::newRow("sum pattern whole") << "es" << "#,###.##" << 1234.0 << "1.234";
    // The whole part is zero and has no 0 placeholder, so the number starts with the decimal
    // separator.
    QTest::newRow("sum pattern below one") << "es" << "#,###.##" << 0.5 << ",5";
    QTest::newRow("sum pattern negative") << "es" << "#,###.##" << -1234.5 << "-1.234,5";
    QTest::newRow("sum pattern millions") << "es" << "#,###.##" << 1234567.891 << "1.234.567,89";
    QTest::newRow("sum pattern us") << "us" << "#,###.##" << 1234.5 << "1,234.5";
    QTest::newRow("free disk") << "es" << "#,#" << 1234567.0 << "1.234.567";
    QTest::newRow("free disk small") << "es" << "#,#" << 12.0 << "12";
    QTest::newRow("free disk zero") << "es" << "#,#" << 0.0 << "";
    // Grouping has to follow rounding: 999.6 has three digits before it and four after, and needs
    // a separator only then.
    QTest::newRow("free disk rounds up a group") << "es" << "#,#" << 999.6 << "1.000";
    QTest::newRow("free disk iso blank groups") << "iso" << "#,#" << 1234567.0 << "1 234 567";
    QTest::newRow("zero padded") << "es" << "000" << 5.0 << "005";
    // Placeholders set a minimum width; extra digits are printed, never cut.
    QTest::newRow("zero padded overflow") << "es" << "000" << 1234.0 << "1234";
    QTest::newRow("grouped two decimals zero") << "es" << "#,##0.00" << 0.0 << "0,00";
    QTest::newRow("grouped two decimals") << "es" << "#,##0.00" << 1234.5 << "1.234,50";
    QTest::newRow("grouped two decimals us") << "us" << "#,##0.00" << 1234.5 << "1,234.50";
    // The nearest double lies slightly below 1.005, so rounding its exact binary value would give
    // 1,00. The expected 1,01 needs rounding on the decimal digits.
    QTest::newRow("decimal rounding of 1.005") << "es" << "0.00" << 1.005 << "1,01";
    QTest::newRow("half away from zero") << "es" << "0" << 2.5 << "3";
    // Halves move away from zero on both sides, so -2.5 becomes -3, not -2.
    QTest::newRow("half away from zero negative") << "es" << "0" << -2.5 << "-3";
    // The sign is decided after rounding: nothing is left of -0.001 at two decimals, so no minus
    // is printed.
    QTest::newRow("rounds to zero, no minus") << "es" << "#,##0.00" << -0.001 << "0,00";
    QTest::newRow("carry into new digit") << "es" << "#,##0.0" << 999999.96 << "1.000.000,0";
    QTest::newRow("optional decimals") << "es" << "0.0#" << 2.0 << "2,0";
    // The sections are for positive, negative and zero values. The negative one gets the value
    // without its sign, so the parentheses replace the minus.
    QTest::newRow("sections negative") << "es" << "0.00;(0.00);cero" << -5.0 << "(5,00)";
    QTest::newRow("sections zero") << "es" << "0.00;(0.00);cero" << 0.0 << "cero";
    // The section is chosen by the rounded value: 0.001 becomes 0.00 in the first section and so
    // goes to the third.
    QTest::newRow("sections rounds to zero") << "es" << "0.00;(0.00);cero" << 0.001 << "cero";
    // An empty negative section falls back on the first one, with the minus put back; -1.25 then
    // rounds away from zero to -1,3.
    QTest::newRow("empty negative section") << "es" << "0.0;;z" << -1.25 << "-1,3";
    // Inside quotes the semicolon does not divide sections. The two zeros still form one number,
    // so 12 is spread around the literal as 1 and 2.
    QTest::newRow("semicolon quoted") << "es" << "0' ; '0" << 12.0 << "1 ; 2";
    QTest::newRow("scientific") << "es" << "0.00E+00" << 12345.0 << "1,23E+04";
    // 0.00012 is 1.2 times ten to the power -4: the second decimal is padded because its
    // placeholder is a 0, and so is the exponent.
    QTest::newRow("scientific small") << "es" << "0.00E+00" << 0.00012 << "1,20E-04";
    // E- writes a sign only for negative exponents, so 4 appears bare, where E+ would give +4.
    QTest::newRow("scientific minus only") << "us" << "0.0E-0" << 12345.0 << "1.2E4";
    // 9.96 rounds to 10.0 at one decimal, so the digits must be shifted back to 1.0 and the
    // exponent raised from 0 to 1.
    QTest::newRow("scientific rounds up") << "us" << "0.0E+00" << 9.96 << "1.0E+01";
    QTest::newRow("literal prefix") << "es" << "$#,##0.00" << 1234.5 << "$1.234,50";
    QTest::newRow("literal suffix") << "es" << "0 %" << 12.0 << "12 %";
    // Literals between placeholders do not break up the number: its digits are dealt out from the
    // right.
    QTest::newRow("literal between digits") << "es" << "00-00" << 1234.0 << "12-34";
    QTest::newRow("quoted placeholders") << "es" << "0 '#0'" << 7.0 << "7 #0";
    // Beyond the range of a 64-bit integer, so the digits cannot come from a conversion to one.
    QTest::newRow("large") << "es" << "#,##0" << 1e20 << "100.000.000.000.000.000.000";
    QTest::newRow("empty format is general") << "es" << "" << 1.5 << "1,5";
}

void TstSysUtils::formatFloat()
{
    QFETCH(QString, settings);
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatFloat(format, value, settingsNamed(settings)), expected);
}

// --- Text to number ---------------------------------------------------------

void TstSysUtils::strToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("expected");

    QTest::newRow("plain") << "12" << true << 12;
    QTest::newRow("leading blanks") << "  12" << true << 12;
    QTest::newRow("minus") << "-7" << true << -7;
    QTest::newRow("plus") << "+7" << true << 7;
    // The dollar is Delphi's hexadecimal prefix: 1F is 16 + 15 = 31. The 0x form is accepted
    // beside it.
    QTest::newRow("hex dollar") << "$1F" << true << 31;
    QTest::newRow("hex 0x") << "0x1f" << true << 31;
    QTest::newRow("max") << "2147483647" << true << std::numeric_limits<int>::max();
    QTest::newRow("min") << "-2147483648" << true << std::numeric_limits<int>::min();
    // One more than the largest int must fail, not wrap round to the negative end.
    QTest::newRow("above max") << "2147483648" << false << 0;
    QTest::newRow("far above max") << "99999999999999999999999" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    // Blanks are skipped before the number but refused after it, unlike in StrToFloat, which takes
    // them on both sides.
    QTest::newRow("trailing blank") << "12 " << false << 0;
    QTest::newRow("decimal") << "1.5" << false << 0;
    QTest::newRow("hex without digits") << "$" << false << 0;
}

void TstSysUtils::strToInt()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, expected);
    int out = 0;
    QCOMPARE(TryStrToInt(text, out), valid);
    // -99 is no row's expected value, so a returned default cannot pass for a parsed number.
    QCOMPARE(StrToIntDef(text, -99), valid ? expected : -99);
    if (valid) {
        QCOMPARE(StrToInt(text), expected);
        // Whatever fits an int must read the same through the 64-bit function.
        QCOMPARE(StrToInt64(text), qint64(expected));
    } else {
        try {
            StrToInt(text);
            QFAIL("no EConvertError");
        } catch (const EConvertError &e) {
            QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
        }
    }
}

void TstSysUtils::strToInt64Limits()
{
    // Both ends of the range are accepted and the next value beyond each is refused. The negative
    // end has no positive counterpart, so reading the digits first and negating afterwards would
    // overflow.
    QCOMPARE(StrToInt64(QStringLiteral("9223372036854775807")), std::numeric_limits<qint64>::max());
    QCOMPARE(StrToInt64(QStringLiteral("-9223372036854775808")), std::numeric_limits<qint64>::min());
    // Above 2147483647, so a parser that passes through int on the way would fail here.
    QCOMPARE(StrToInt64(QStringLiteral("3000000000")), qint64(3000000000));
    QVERIFY_THROWS_EXCEPTION(EConvertError, StrToInt64(QStringLiteral("9223372036854775808")));
    QVERIFY_THROWS_EXCEPTION(EConvertError, StrToInt64(QStringLiteral("-9223372036854775809")));
    QCOMPARE(IntToStr(-42), QStringLiteral("-42"));
}

void TstSysUtils::strToFloat_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("expected");

    QTest::newRow("es comma") << "es" << "1,5" << true << 1.5;
    QTest::newRow("es point refused") << "es" << "1.5" << false << 0.0;
    // Grouped text is not read back: thousands separators are for printing, and a number shown
    // with them cannot be fed to StrToFloat.
    QTest::newRow("es thousands refused") << "es" << "1.234,5" << false << 0.0;
    // Digits may be missing on one side of the separator but not on both; the "separator only" row
    // is refused.
    QTest::newRow("es leading separator") << "es" << "-,5" << true << -0.5;
    QTest::newRow("es trailing separator") << "es" << "3," << true << 3.0;
    QTest::newRow("es blanks") << "es" << " 2,25 " << true << 2.25;
    QTest::newRow("exponent") << "es" << "1e3" << true << 1000.0;
    QTest::newRow("exponent signed") << "es" << "2,5E-2" << true << 0.025;
    QTest::newRow("exponent without digits") << "es" << "1e" << false << 0.0;
    // Too large for a double: a failure, not an infinity. The word inf is refused as well.
    QTest::newRow("overflow") << "es" << "1e999" << false << 0.0;
    QTest::newRow("us point") << "us" << "1234.5" << true << 1234.5;
    QTest::newRow("us comma refused") << "us" << "1,5" << false << 0.0;
    QTest::newRow("letters") << "es" << "x" << false << 0.0;
    QTest::newRow("separator only") << "es" << "," << false << 0.0;
    QTest::newRow("empty") << "es" << "" << false << 0.0;
    QTest::newRow("inf text") << "us" << "inf" << false << 0.0;
}

void TstSysUtils::strToFloat()
{
    QFETCH(QString, settings);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, expected);
    const TFormatSettings fs = settingsNamed(settings);
    // Starts at a value no row expects, so a successful parse that left it alone would be noticed.
    double out = -1;
    QCOMPARE(TryStrToFloat(text, out, fs), valid);
    if (valid) {
        QCOMPARE(out, expected);
        QCOMPARE(StrToFloat(text, fs), expected);
    } else {
        try {
            StrToFloat(text, fs);
            QFAIL("no EConvertError");
        } catch (const EConvertError &e) {
            QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid floating point value").arg(text));
        }
    }
}

void TstSysUtils::floatToStr_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("es") << "es" << 1.5 << "1,5";
    QTest::newRow("us") << "us" << -1.5 << "-1.5";
    QTest::newRow("whole") << "es" << 100.0 << "100";
    // The sum is stored as slightly more than 0.3, about 0.30000000000000004. At fifteen
    // significant digits the excess disappears.
    QTest::newRow("fifteen digits") << "es" << 0.1 + 0.2 << "0,3";
    QTest::newRow("long whole") << "es" << 123456789012345.0 << "123456789012345";
    // This needs sixteen digits, one more than are printed, so it changes to the exponent form;
    // the fifteen-digit number above stays plain.
    QTest::newRow("large exponent") << "es" << 1e15 << "1E15";
    // The change on the small side lies between this row and the next: 0.0001 is still written
    // out.
    QTest::newRow("small exponent") << "es" << 1.5e-5 << "1,5E-5";
    QTest::newRow("small plain") << "es" << 0.0001 << "0,0001";
}

void TstSysUtils::floatToStr()
{
    QFETCH(QString, settings);
    QFETCH(double, value);
    QFETCH(QString, expected);
    const TFormatSettings fs = settingsNamed(settings);
    QCOMPARE(FloatToStr(value, fs), expected);
    // Reading the text back cannot restore digits that were not printed, so it is compared with
    // the value rounded to fifteen digits and not with `value` itself.
    QCOMPARE(StrToFloat(FloatToStr(value, fs), fs), std::stod(QString::number(value, 'g', 15).toStdString()));
}

// --- Settings ---------------------------------------------------------------

void TstSysUtils::fromLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("shortDate");
    QTest::addColumn<QChar>("dateSep");
    QTest::addColumn<QChar>("decimal");
    QTest::addColumn<QChar>("thousands");
    QTest::addColumn<QString>("january");
    QTest::addColumn<QString>("monday");

    // The short date is expected in Delphi letters with slashes as placeholders, whatever the
    // locale writes; the real separator is a setting of its own, as the German row shows with its
    // dot.
    QTest::newRow("es_ES") << "es_ES" << "d/m/yy" << QChar('/') << QChar(',') << QChar('.') << "enero" << "lunes";
    QTest::newRow("de_DE") << "de_DE" << "dd/mm/yy" << QChar('.') << QChar(',') << QChar('.') << "Januar"
                           << "Montag";
    QTest::newRow("en_US") << "en_US" << "m/d/yy" << QChar('/') << QChar('.') << QChar(',') << "January"
                           << "Monday";
    // The thousands separator is a no-break space, U+00A0, not the ordinary blank.
    QTest::newRow("sv_SE") << "sv_SE" << "yyyy/mm/dd" << QChar('-') << QChar(',') << QChar(0x00A0) << "januari"
                           << "måndag";
    // The C locale has nothing to say: the defaults stay.
    QTest::newRow("C") << "C" << "dd/mm/yyyy" << QChar('/') << QChar(',') << QChar('.') << "enero" << "lunes";
}

void TstSysUtils::fromLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, shortDate);
    QFETCH(QChar, dateSep);
    QFETCH(QChar, decimal);
    QFETCH(QChar, thousands);
    QFETCH(QString, january);
    QFETCH(QString, monday);
    const TFormatSettings fs = TFormatSettings::fromLocale(QLocale(locale));
    QCOMPARE(fs.ShortDateFormat, shortDate);
    QCOMPARE(fs.DateSeparator, dateSep);
    QCOMPARE(fs.DecimalSeparator, decimal);
    QCOMPARE(fs.ThousandSeparator, thousands);
    // Months start at index 0 with January, but days start with Sunday, so Monday is at index 1.
    QCOMPARE(fs.LongMonthNames.value(0), january);
    QCOMPARE(fs.LongDayNames.value(1), monday);
    QCOMPARE(fs.LongMonthNames.size(), 12);
    QCOMPARE(fs.ShortDayNames.size(), 7);
    // What the settings print, they read back.
    const QDate d(2020, 3, 7);
    // Several of these locales print a two-digit year, so 2020 goes out as 20 and comes back
    // through the century window.
    QCOMPARE(StrToDate(DateToStr(d, fs), fs), d);
    // Built without milliseconds, since DateTimeToStr does not print them and the comparison would
    // fail.
    const QDateTime dt(d, QTime(14, 5, 9));
    QCOMPARE(StrToDateTime(DateTimeToStr(dt, fs), fs), dt);
    // A pattern without grouping, because StrToFloat refuses thousands separators.
    QCOMPARE(StrToFloat(FormatFloat(QStringLiteral("0.00"), 1234.5, fs), fs), 1234.5);
}

void TstSysUtils::currentSettingsAreProcessWide()
{
    TFormatSettings us = settingsNamed(QStringLiteral("us"));
    // From here on, calls that leave out the settings argument use these, in the whole process.
    SetFormatSettings(us);
    QCOMPARE(FormatSettings().ShortDateFormat, QStringLiteral("mm/dd/yyyy"));
    // The defaulted argument reads the current settings at each call.
    QCOMPARE(DateToStr(QDate(2020, 3, 7)), QStringLiteral("03/07/2020"));
    QCOMPARE(StrToDate(QStringLiteral("03/07/2020")), QDate(2020, 3, 7));
    QCOMPARE(FormatFloat(QStringLiteral("#,##0.00"), 1234.5), QStringLiteral("1,234.50"));
    // Changes only the local copy; the functions see the new format after the next
    // SetFormatSettings.
    us.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    SetFormatSettings(us);
    QCOMPARE(DateToStr(QDate(2020, 3, 7)), QStringLiteral("2020/03/07"));

    // Drops what this test has set, so that the current settings are again those of the system
    // locale, as the comparison below checks.
    ResetFormatSettings();
    const TFormatSettings system = TFormatSettings::fromLocale(QLocale::system());
    QCOMPARE(FormatSettings().ShortDateFormat, system.ShortDateFormat);
    QCOMPARE(FormatSettings().DecimalSeparator, system.DecimalSeparator);
}

// No application object is created; the conversions tested here work without one.
QTEST_APPLESS_MAIN(TstSysUtils)
#include "tst_sysutils.moc"
