#pragma once
// Formatting and conversions with the suite's Delphi-style patterns, and the
// process-wide format settings they read.

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>

struct TFormatSettings {
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QLatin1Char('.');
    int CurrencyDecimals = 2;
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    // Two-digit years typed into a date fall into the hundred years that end
    // this many years before the current one (0: always the current century).
    int TwoDigitYearCenturyWindow = 50;
    // Month names, January first; day names, Sunday first.
    QStringList LongMonthNames = {
        QStringLiteral("enero"), QStringLiteral("febrero"), QStringLiteral("marzo"),
        QStringLiteral("abril"), QStringLiteral("mayo"), QStringLiteral("junio"),
        QStringLiteral("julio"), QStringLiteral("agosto"), QStringLiteral("septiembre"),
        QStringLiteral("octubre"), QStringLiteral("noviembre"), QStringLiteral("diciembre")};
    QStringList ShortMonthNames = {
        QStringLiteral("ene"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("abr"),
        QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("ago"),
        QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dic")};
    QStringList LongDayNames = {
        QStringLiteral("domingo"), QStringLiteral("lunes"), QStringLiteral("martes"),
        QStringLiteral("miércoles"), QStringLiteral("jueves"), QStringLiteral("viernes"),
        QStringLiteral("sábado")};
    QStringList ShortDayNames = {
        QStringLiteral("dom"), QStringLiteral("lun"), QStringLiteral("mar"), QStringLiteral("mié"),
        QStringLiteral("jue"), QStringLiteral("vie"), QStringLiteral("sáb")};

    // Settings read off a Qt locale: its short date and time patterns translated
    // to ours, its separators, AM/PM texts and month and day names. The C locale
    // carries no such facts: it gives the defaults above.
    static TFormatSettings fromLocale(const class QLocale &locale);
};

// The current settings of the process: seeded from the system locale on first
// use; SetFormatSettings replaces them (the master form sets the date format
// the server's engine parses).
// The reference stays valid; it sees later changes.
const TFormatSettings &FormatSettings();
void SetFormatSettings(const TFormatSettings &settings);
// Seeds the current settings from the system locale again.
void ResetFormatSettings();

// FormatDateTime: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz
// am/pm a/p ampm, "/" and ":" as the separators of the settings, 'quoted' and
// "quoted" literals, c (short date + long time), ddddd (short date), t, tt.
// "m" right after an "h" (or "hh") token means minutes. An empty format is "c".
// An invalid value formats as an empty text.
QString FormatDateTime(const QString &format, const QDateTime &value,
                       const TFormatSettings &fs = FormatSettings());
QString FormatDateTime(const QString &format, const QDate &value,
                       const TFormatSettings &fs = FormatSettings());
QString DateToStr(const QDate &value, const TFormatSettings &fs = FormatSettings());
QString DateTimeToStr(const QDateTime &value, const TFormatSettings &fs = FormatSettings());

// Parse by the short date format of the settings: the order of d, m and y, the
// date separator (and any other separator the format spells out), month names
// for "mmm"/"mmmm", fixed widths where fields touch ("yyyymmdd"). Day and month
// alone mean the current year; two-digit years follow the century window.
// StrToDateTime also takes a time after the date (h:n[:s[.z]] [AM|PM]), or a time
// alone (on 30/12/1899, the zero date).
// Bad text raises EConvertError("'<text>' is not a valid date") or, for
// StrToDateTime, "'<text>' is not a valid date and time".
QDate StrToDate(const QString &text, const TFormatSettings &fs = FormatSettings());
QDateTime StrToDateTime(const QString &text, const TFormatSettings &fs = FormatSettings());
bool TryStrToDate(const QString &text, QDate &out, const TFormatSettings &fs = FormatSettings());
bool TryStrToDateTime(const QString &text, QDateTime &out, const TFormatSettings &fs = FormatSettings());

// FormatFloat: "#", "0", "," (thousands), "." (decimal point), literals,
// ";" sections (positive;negative;zero), "E+00" exponents.
QString FormatFloat(const QString &format, double value, const TFormatSettings &fs = FormatSettings());

// Text-to-number conversions; bad text raises EConvertError with the standard
// message "'<text>' is not a valid integer value" / "... floating point value".
// Integers: optional blanks before, a sign, decimal digits or "$"/"0x" and hex
// digits; out of range is bad text. Floats: the decimal separator of the
// settings, an optional exponent, no thousands separators; blanks around.
int StrToInt(const QString &text);
qint64 StrToInt64(const QString &text);
double StrToFloat(const QString &text, const TFormatSettings &fs = FormatSettings());
bool TryStrToInt(const QString &text, int &out);
bool TryStrToInt64(const QString &text, qint64 &out);
bool TryStrToFloat(const QString &text, double &out, const TFormatSettings &fs = FormatSettings());
int StrToIntDef(const QString &text, int def);
QString IntToStr(qint64 value);
QString FloatToStr(double value, const TFormatSettings &fs = FormatSettings());
