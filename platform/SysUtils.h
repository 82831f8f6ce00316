#pragma once
// Formatting and conversions with the suite's Delphi-style patterns, and the
// process-wide format settings they read.

#include <QChar>
#include <QDateTime>
#include <QString>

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

    // Settings read off a Qt locale (its short date pattern translated to ours).
    static TFormatSettings fromLocale(const class QLocale &locale);
};

// The current settings of the process: seeded from the system locale on first
// use; SetFormatSettings replaces them (the master form sets the date format
// the server's engine parses).
const TFormatSettings &FormatSettings();
void SetFormatSettings(const TFormatSettings &settings);

// FormatDateTime: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz
// am/pm a/p ampm, "/" and ":" as the separators of the settings, 'quoted' and
// "quoted" literals, c (short date + long time), ddddd (short date), t, tt.
// "m" right after an "h" (or "hh") token means minutes.
QString FormatDateTime(const QString &format, const QDateTime &value,
                       const TFormatSettings &fs = FormatSettings());
QString DateToStr(const QDate &value, const TFormatSettings &fs = FormatSettings());
QString DateTimeToStr(const QDateTime &value, const TFormatSettings &fs = FormatSettings());

// Parse by the short date format of the settings (order of d, m, y and the
// date separator); StrToDateTime also takes a time after the date.
// Bad text raises EConvertError("'<text>' is not a valid date").
QDate StrToDate(const QString &text, const TFormatSettings &fs = FormatSettings());
QDateTime StrToDateTime(const QString &text, const TFormatSettings &fs = FormatSettings());
bool TryStrToDate(const QString &text, QDate &out, const TFormatSettings &fs = FormatSettings());
bool TryStrToDateTime(const QString &text, QDateTime &out, const TFormatSettings &fs = FormatSettings());

// FormatFloat: "#", "0", "," (thousands), "." (decimal point), literals,
// ";" sections (positive;negative;zero), "E+00" exponents.
QString FormatFloat(const QString &format, double value, const TFormatSettings &fs = FormatSettings());

// Text-to-number conversions; bad text raises EConvertError with the standard
// message "'<text>' is not a valid integer value" / "... floating point value".
int StrToInt(const QString &text);
qint64 StrToInt64(const QString &text);
double StrToFloat(const QString &text, const TFormatSettings &fs = FormatSettings());
bool TryStrToInt(const QString &text, int &out);
bool TryStrToInt64(const QString &text, qint64 &out);
bool TryStrToFloat(const QString &text, double &out, const TFormatSettings &fs = FormatSettings());
int StrToIntDef(const QString &text, int def);
QString IntToStr(qint64 value);
QString FloatToStr(double value, const TFormatSettings &fs = FormatSettings());
