/*
 * Turns dates, times and numbers into text and back under a shared set of format settings. The
 * settings come from the system locale on first use, with Qt patterns translated into this code's
 * own letters, and can be replaced or reset later. Formatting walks a pattern and appends one
 * piece per run of letters; parsing breaks the short date pattern into elements and moves a
 * scanner through the text against them. Numbers are formatted from decimal digits rounded to 15
 * significant places, not from the binary value. The Try functions report failure by returning
 * false and leave the output alone; their throwing counterparts raise EConvertError.
 */
#include "platform/SysUtils.h"

#include "platform/Exceptions.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <optional>

// ---------------------------------------------------------------------------
// Format settings
// ---------------------------------------------------------------------------

namespace {

enum class PatternKind { ShortDate, LongDate, Time };

// Translates a Qt date/time pattern to ours. In a short date the first
// separator between fields becomes "/" (and `sep` receives it); in a time, ":".
// Other characters stay as they are, quoted where ours would read them.
QString translateQtPattern(const QString &qt, PatternKind kind, QChar &sep)
{
    // Walks the pattern run by run: dd.MM.yy becomes dd/mm/yy with sep set to a dot, and h:mm AP
    // becomes h:nn AM/PM. Minutes turn into n because m is the month here. sep stays null when no
    // character qualifies as a separator, which callers have to allow for.
    QString out;
    sep = QChar();
    const int n = int(qt.size());
    auto literal = [&](const QString &text) { out += QLatin1Char('"') + text + QLatin1Char('"'); };
    int i = 0;
    while (i < n) {
        const QChar c = qt.at(i);
        if (c == QLatin1Char('\'')) {
            // Quoted literal; '' is a quote.
            int j = i + 1;
            QString lit;
            while (j < n) {
                if (qt.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < n && qt.at(j + 1) == QLatin1Char('\'')) {
                        lit += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                lit += qt.at(j++);
            }
            if (!lit.isEmpty())
                literal(lit);
            // Steps past the closing quote; for a literal left open j equals n, so the loop ends.
            i = j + 1;
            continue;
        }
        int run = 1;
        while (i + run < n && qt.at(i + run) == c)
            ++run;
        switch (c.unicode()) {
        case 'd': out += QString(run, QLatin1Char('d')); break;
        case 'M': out += QString(qMin(run, 4), QLatin1Char('m')); break;
        case 'y': out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); break;
        // Both hour letters become h; the 12-hour clock is chosen later, by the marker
        // twelveHourAhead looks for.
        case 'h': case 'H': out += QString(qMin(run, 2), QLatin1Char('h')); break;
        case 'm': out += QString(qMin(run, 2), QLatin1Char('n')); break;
        case 's': out += QString(qMin(run, 2), QLatin1Char('s')); break;
        case 'z': out += run >= 3 ? QStringLiteral("zzz") : QStringLiteral("z"); break;
        case 'A': case 'a':
            out += c == QLatin1Char('A') ? QStringLiteral("AM/PM") : QStringLiteral("am/pm");
            // A marker is one a with an optional p, not a run of equal letters, so its length is
            // set by hand.
            run = 1;
            if (i + 1 < n && qt.at(i + 1).toUpper() == QLatin1Char('P'))
                run = 2;
            break;
        case 't': break; // time zone: ours have none
        default: {
            const QString text(run, c);
            const QChar ours = kind == PatternKind::Time ? QLatin1Char(':') : QLatin1Char('/');
            // An unquoted letter could be read as a field by the formatter.
            if (c.isLetter()) {
                literal(text);
            } else if (kind != PatternKind::LongDate && !c.isSpace() && c != QLatin1Char(',')
                       && (sep.isNull() || c == sep)) {
                // The first candidate fixes the separator, and later runs match only that
                // character. In d.M.yyyy both dots become slashes; a different mark after that is
                // copied as text, in quotes if the formatter would expand it.
                sep = c;
                out += QString(run, ours);
            } else if (c == QLatin1Char('/') || c == QLatin1Char(':') || c == QLatin1Char('"')) {
                literal(text);
            } else {
                out += text;
            }
        }
        }
        i += run;
    }
    // Brackets and blanks left around a dropped time zone.
    out.remove(QStringLiteral("()"));
    while (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

QStringList localeNames(const QLocale &locale, bool months, QLocale::FormatType type)
{
    QStringList names;
    if (months) {
        for (int m = 1; m <= 12; ++m)
            names << locale.monthName(m, type);
    } else {
        // Ours start with Sunday; Qt numbers Monday 1 .. Sunday 7.
        for (int d = 0; d < 7; ++d)
            names << locale.dayName(d == 0 ? 7 : d, type);
    }
    // One missing name drops the whole list, so the caller keeps its default names instead of a
    // list with gaps.
    for (const QString &name : std::as_const(names))
        if (name.isEmpty())
            return {};
    return names;
}

// Built on the first call and kept for the rest of the run. SetFormatSettings and
// ResetFormatSettings assign to this same object, so a reference handed out by FormatSettings
// shows the new values afterwards.
TFormatSettings &current()
{
    static TFormatSettings settings = TFormatSettings::fromLocale(QLocale::system());
    return settings;
}

} // namespace

TFormatSettings TFormatSettings::fromLocale(const QLocale &locale)
{
    TFormatSettings fs;
    // The C locale keeps the structure's own defaults.
    if (locale.language() == QLocale::C)
        return fs;

    // Shared by all four translations; each one clears it first, so nothing carries over from one
    // pattern to the next. Only the short date and the short time supply the separators in the
    // settings.
    QChar sep;
    const QString shortDate =
        translateQtPattern(locale.dateFormat(QLocale::ShortFormat), PatternKind::ShortDate, sep);
    if (!shortDate.isEmpty()) {
        fs.ShortDateFormat = shortDate;
        // Taken over even when null: the pattern then holds no unquoted slash for the formatter to
        // replace.
        fs.DateSeparator = sep;
    }
    const QString longDate =
        translateQtPattern(locale.dateFormat(QLocale::LongFormat), PatternKind::LongDate, sep);
    if (!longDate.isEmpty())
        fs.LongDateFormat = longDate;
    const QString shortTime =
        translateQtPattern(locale.timeFormat(QLocale::ShortFormat), PatternKind::Time, sep);
    if (!shortTime.isEmpty()) {
        fs.ShortTimeFormat = shortTime;
        if (!sep.isNull())
            fs.TimeSeparator = sep;
    }
    const QString longTime =
        translateQtPattern(locale.timeFormat(QLocale::LongFormat), PatternKind::Time, sep);
    if (!longTime.isEmpty())
        fs.LongTimeFormat = longTime;

    const QString dec = locale.decimalPoint();
    // The setting holds a single character, so a longer text from Qt is passed over and the
    // default stays.
    if (dec.size() == 1)
        fs.DecimalSeparator = dec.at(0);
    const QString group = locale.groupSeparator();
    if (group.size() == 1)
        fs.ThousandSeparator = group.at(0);
    if (!locale.amText().isEmpty())
        fs.TimeAMString = locale.amText();
    if (!locale.pmText().isEmpty())
        fs.TimePMString = locale.pmText();

    if (const QStringList n = localeNames(locale, true, QLocale::LongFormat); !n.isEmpty())
        fs.LongMonthNames = n;
    if (const QStringList n = localeNames(locale, true, QLocale::ShortFormat); !n.isEmpty())
        fs.ShortMonthNames = n;
    if (const QStringList n = localeNames(locale, false, QLocale::LongFormat); !n.isEmpty())
        fs.LongDayNames = n;
    if (const QStringList n = localeNames(locale, false, QLocale::ShortFormat); !n.isEmpty())
        fs.ShortDayNames = n;
    return fs;
}

const TFormatSettings &FormatSettings()
{
    return current();
}

void SetFormatSettings(const TFormatSettings &settings)
{
    current() = settings;
}

void ResetFormatSettings()
{
    current() = TFormatSettings::fromLocale(QLocale::system());
}

// ---------------------------------------------------------------------------
// FormatDateTime
// ---------------------------------------------------------------------------

namespace {

QString pad(int value, int width)
{
    // The width is a minimum; a longer number is written in full, not cut.
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString nameAt(const QStringList &names, int index)
{
    // A settings object filled by a caller may hold short lists; a missing name prints as nothing.
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

bool startsWithCI(const QString &s, int at, QLatin1StringView what)
{
    return QStringView(s).mid(at).startsWith(what, Qt::CaseInsensitive);
}

// An am/pm marker ahead of position `from` (outside quotes, before the next "h")
// makes "h" a 12-hour clock.
bool twelveHourAhead(const QString &f, int from)
{
    // Looks only as far as the next h, so each hour field is decided by the marker that follows
    // it. In "h:nn am/pm hh" the first hour is on the 12-hour clock and the second on the 24-hour
    // one.
    int i = from;
    const int n = int(f.size());
    while (i < n) {
        const QChar c = f.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = int(f.indexOf(c, i + 1));
            if (end < 0)
                return false;
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char('h') || c == QLatin1Char('H'))
            return false;
        if (startsWithCI(f, i, QLatin1StringView("am/pm")) || startsWithCI(f, i, QLatin1StringView("a/p"))
            || startsWithCI(f, i, QLatin1StringView("ampm")))
            return true;
        ++i;
    }
    return false;
}

void appendFormatted(QString &out, const QString &f, const QDate &date, const QTime &time,
                     const TFormatSettings &fs, int depth)
{
    // Formats can name other formats: c, t and ddddd expand patterns from the settings, which
    // could name themselves again. The limit ends such a loop; depth 0 is the caller's format, and
    // two nested levels below it still print.
    if (depth > 2)
        return;
    const int n = int(f.size());
    // Remembers the last letter so that m after h means minutes. Punctuation does not clear it: in
    // dd/mm hh:mm the first mm follows d and is the month, the second follows h and is the minute.
    QChar lastToken;
    int i = 0;
    while (i < n) {
        const QChar starter = f.at(i);
        QChar token = starter.toUpper();
        if (token.isLetter() && token.unicode() < 128) {
            if (token == QLatin1Char('M') && lastToken == QLatin1Char('H'))
                token = QLatin1Char('N');
            // Stored after the change to N, so another m run behind the minutes is the month
            // again.
            lastToken = token;
        }
        int count = 1;
        auto countRun = [&](QChar letter) {
            while (i + count < n && f.at(i + count).toUpper() == letter)
                ++count;
        };
        switch (token.unicode()) {
        case 'Y':
            countRun(QLatin1Char('Y'));
            out += count <= 2 ? pad(date.year() % 100, 2) : pad(date.year(), 4);
            break;
        case 'M':
            countRun(QLatin1Char('M'));
            if (count <= 2)
                out += pad(date.month(), count);
            else if (count == 3)
                out += nameAt(fs.ShortMonthNames, date.month() - 1);
            else
                out += nameAt(fs.LongMonthNames, date.month() - 1);
            break;
        case 'D':
            countRun(QLatin1Char('D'));
            // Qt counts Monday 1 to Sunday 7 while the name lists start with Sunday, so the
            // remainder by 7 gives Sunday index 0 and Monday index 1. Five letters expand the
            // short date pattern, six or more the long one.
            if (count <= 2)
                out += pad(date.day(), count);
            else if (count == 3)
                out += nameAt(fs.ShortDayNames, date.dayOfWeek() % 7);
            else if (count == 4)
                out += nameAt(fs.LongDayNames, date.dayOfWeek() % 7);
            else if (count == 5)
                appendFormatted(out, fs.ShortDateFormat, date, time, fs, depth + 1);
            else
                appendFormatted(out, fs.LongDateFormat, date, time, fs, depth + 1);
            break;
        case 'H': {
            countRun(QLatin1Char('H'));
            int hour = time.hour();
            if (twelveHourAhead(f, i + count)) {
                // On this clock 15 prints as 3, and both 0 and 12 print as 12.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += pad(hour, qMin(count, 2));
            break;
        }
        case 'N': {
            // "n", or an "m" run after "h": count the run of the letter written.
            const QChar letter = starter.toUpper();
            countRun(letter);
            out += pad(time.minute(), qMin(count, 2));
            break;
        }
        case 'S':
            countRun(QLatin1Char('S'));
            out += pad(time.second(), qMin(count, 2));
            break;
        case 'Z':
            countRun(QLatin1Char('Z'));
            // Up to two letters print the bare number and three or more pad it: 7 ms is 7 or 007.
            out += count <= 2 ? QString::number(time.msec()) : pad(time.msec(), 3);
            break;
        case 'T':
            countRun(QLatin1Char('T'));
            appendFormatted(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, date, time, fs,
                            depth + 1);
            break;
        case 'C':
            countRun(QLatin1Char('C'));
            appendFormatted(out, fs.ShortDateFormat, date, time, fs, depth + 1);
            // Midnight prints as a date alone. Milliseconds are not looked at, so 00:00:00.500
            // counts as midnight too.
            if (time.hour() != 0 || time.minute() != 0 || time.second() != 0) {
                out += QLatin1Char(' ');
                appendFormatted(out, fs.LongTimeFormat, date, time, fs, depth + 1);
            }
            break;
        case 'A':
            if (startsWithCI(f, i, QLatin1StringView("am/pm"))) {
                // Keeps the case the format uses: "am"/"pm" or "AM"/"PM".
                out += time.hour() >= 12 ? f.mid(i + 3, 2) : f.mid(i, 2);
                count = 5;
            } else if (startsWithCI(f, i, QLatin1StringView("a/p"))) {
                out += time.hour() >= 12 ? f.mid(i + 2, 1) : f.mid(i, 1);
                count = 3;
            } else if (startsWithCI(f, i, QLatin1StringView("ampm"))) {
                // Takes the texts from the settings, unlike the two forms above, which copy their
                // letters out of the format itself.
                out += time.hour() >= 12 ? fs.TimePMString : fs.TimeAMString;
                count = 4;
            } else {
                // An a that starts no marker is plain text, one character long.
                out += starter;
            }
            break;
        default:
            if (starter == QLatin1Char('/')) {
                if (!fs.DateSeparator.isNull())
                    out += fs.DateSeparator;
            } else if (starter == QLatin1Char(':')) {
                if (!fs.TimeSeparator.isNull())
                    out += fs.TimeSeparator;
            } else if (starter == QLatin1Char('\'') || starter == QLatin1Char('"')) {
                // An unclosed quote runs to the end of the format: end becomes n, and the count of
                // n - i + 1 moves i past it, so the loop stops.
                int end = int(f.indexOf(starter, i + 1));
                if (end < 0)
                    end = n;
                out += f.mid(i + 1, end - i - 1);
                count = end - i + 1;
            } else {
                out += starter;
            }
        }
        i += count;
    }
}

} // namespace

QString FormatDateTime(const QString &format, const QDateTime &value, const TFormatSettings &fs)
{
    if (!value.isValid())
        return {};
    QString out;
    // An empty format means the general form c: the short date, then the long time unless it is
    // midnight.
    appendFormatted(out, format.isEmpty() ? QStringLiteral("c") : format, value.date(), value.time(), fs,
                    0);
    return out;
}

QString FormatDateTime(const QString &format, const QDate &value, const TFormatSettings &fs)
{
    if (!value.isValid())
        return {};
    return FormatDateTime(format, QDateTime(value, QTime(0, 0)), fs);
}

QString DateToStr(const QDate &value, const TFormatSettings &fs)
{
    // Five d letters expand to ShortDateFormat, which is also the pattern TryStrToDate follows.
    return FormatDateTime(QStringLiteral("ddddd"), value, fs);
}

QString DateTimeToStr(const QDateTime &value, const TFormatSettings &fs)
{
    return FormatDateTime(QStringLiteral("c"), value, fs);
}

// ---------------------------------------------------------------------------
// StrToDate / StrToDateTime
// ---------------------------------------------------------------------------

namespace {

// One element of a short date format, as the parser sees it.
struct DateElement {
    enum Kind { Day, Month, MonthName, DayName, Year, Separator, Literal } kind;
    int width = 0;   // letters in the run (fixed width when fields touch)
    QString literal; // Separator: the date separator; Literal: the text
};

// Breaks ShortDateFormat into the pieces scanDate matches in turn. With dd/mm/yyyy and a dot as
// date separator the result is Day, Separator, Month, Separator, Year, and both separators carry
// the dot. ok turns false for a pattern the parser cannot follow, and the list is then not to be
// used.
QList<DateElement> dateElements(const TFormatSettings &fs, bool &ok)
{
    QList<DateElement> els;
    const QString &f = fs.ShortDateFormat;
    const int n = int(f.size());
    ok = true;
    int i = 0;
    while (i < n) {
        const QChar c = f.at(i);
        const QChar u = c.toUpper();
        int run = 1;
        while (i + run < n && f.at(i + run).toUpper() == u && u.isLetter())
            ++run;
        if (u == QLatin1Char('D')) {
            if (run <= 2)
                els.append({DateElement::Day, run, {}});
            else if (run <= 4)
                els.append({DateElement::DayName, run, {}});
            else
                ok = false; // a short date format that names itself
        } else if (u == QLatin1Char('M')) {
            els.append({run <= 2 ? DateElement::Month : DateElement::MonthName, run, {}});
        } else if (u == QLatin1Char('Y')) {
            // Three or more letters count as a four-digit year; the width matters only where
            // fields touch.
            els.append({DateElement::Year, run <= 2 ? 2 : 4, {}});
        } else if (c == QLatin1Char('/')) {
            els.append({DateElement::Separator, 1,
                        fs.DateSeparator.isNull() ? QString() : QString(fs.DateSeparator)});
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int end = int(f.indexOf(c, i + 1));
            if (end < 0)
                end = n;
            els.append({DateElement::Literal, 0, f.mid(i + 1, end - i - 1)});
            // Covers both quotes, or runs past the end when the closing one is missing, which ends
            // the loop.
            run = end - i + 1;
        } else if (c.isLetter()) {
            ok = false; // a time or other field in a date format
        } else {
            els.append({DateElement::Literal, 0, QString(c)});
        }
        i += run;
    }
    return els;
}

bool isNumeric(DateElement::Kind k)
{
    return k == DateElement::Day || k == DateElement::Month || k == DateElement::Year;
}

// A cursor over the input. A failed match leaves the position where it was, so callers can try
// another form. It keeps a reference to the caller's string instead of a copy, so that string must
// outlive the scanner.
class Scanner {
public:
    explicit Scanner(const QString &s) : m_s(s) {}

    bool atEnd() const { return m_pos >= m_s.size(); }
    qsizetype pos() const { return m_pos; }
    void setPos(qsizetype p) { m_pos = p; }
    void skipBlanks()
    {
        while (m_pos < m_s.size() && m_s.at(m_pos).isSpace())
            ++m_pos;
    }
    // Up to `maxDigits` ASCII digits (at least one); `digits` receives how many.
    bool number(int maxDigits, int &value, int &digits)
    {
        // Stops at maxDigits even when more digits follow and leaves them for the next step. The
        // callers ask for four at most, so the value cannot overflow.
        value = 0;
        digits = 0;
        while (m_pos < m_s.size() && digits < maxDigits) {
            const char16_t c = m_s.at(m_pos).unicode();
            if (c < u'0' || c > u'9')
                break;
            value = value * 10 + (c - u'0');
            ++digits;
            ++m_pos;
        }
        return digits > 0;
    }
    bool text(const QString &what, Qt::CaseSensitivity cs = Qt::CaseInsensitive)
    {
        if (what.isEmpty())
            return true;
        if (QStringView(m_s).mid(m_pos).startsWith(what, cs)) {
            m_pos += what.size();
            return true;
        }
        return false;
    }
    // The longest of `names` found here; its index, or -1.
    int oneOf(const QStringList &names)
    {
        // Long and short names can begin alike, so the longest match wins: June is taken whole,
        // not as Jun with an e left over. At equal length the earlier entry stays.
        int best = -1;
        qsizetype bestLen = 0;
        for (int k = 0; k < names.size(); ++k) {
            const QString &name = names.at(k);
            if (!name.isEmpty() && name.size() > bestLen
                && QStringView(m_s).mid(m_pos).startsWith(name, Qt::CaseInsensitive)) {
                best = k;
                bestLen = name.size();
            }
        }
        m_pos += bestLen;
        return best;
    }

private:
    const QString &m_s;
    qsizetype m_pos = 0;
};

// Places a one- or two-digit year within a sliding hundred years. With a window of 50 in 2024 the
// threshold is 1974 and the century 1900: 80 gives 1980, while 30 lies below 74 and moves on to
// 2030. A window of 0 keeps the current century. More than two digits are taken literally, so 0024
// is the year 24.
int expandYear(int year, int digits, const TFormatSettings &fs)
{
    if (digits > 2 || year > 99)
        return year;
    int threshold = QDate::currentDate().year();
    threshold -= fs.TwoDigitYearCenturyWindow;
    int century = threshold / 100 * 100;
    if (fs.TwoDigitYearCenturyWindow > 0 && year < threshold % 100)
        century += 100;
    return century + year;
}

// Reads a date at the scanner's position; leaves the scanner after it.
std::optional<QDate> scanDate(Scanner &sc, const TFormatSettings &fs)
{
    bool ok = false;
    const QList<DateElement> els = dateElements(fs, ok);
    if (!ok)
        return std::nullopt;
    int day = -1, month = -1, year = -1, yearDigits = 0;
    sc.skipBlanks();
    for (int k = 0; k < els.size(); ++k) {
        const DateElement &e = els.at(k);
        // Fields with no separator between them take their full width.
        const bool touching = (k + 1 < els.size() && isNumeric(els.at(k + 1).kind))
            || (k > 0 && isNumeric(els.at(k - 1).kind));
        switch (e.kind) {
        case DateElement::Day:
        case DateElement::Month:
        case DateElement::Year: {
            int value = 0, digits = 0;
            // Fields that touch need a fixed width, or nothing would tell where one ends: with
            // ddmmyyyy, 05032024 splits into 05, 03 and 2024, while 532024 runs out of year digits
            // and is refused. Fields set apart may have one to four digits, and their range is
            // checked at the end.
            const int maxDigits = touching ? (e.kind == DateElement::Year ? e.width : 2) : 4;
            if (!sc.number(maxDigits, value, digits))
                return std::nullopt;
            if (touching && digits != maxDigits)
                return std::nullopt;
            if (e.kind == DateElement::Day)
                day = value;
            else if (e.kind == DateElement::Month)
                month = value;
            else {
                year = value;
                yearDigits = digits;
            }
            break;
        }
        case DateElement::MonthName: {
            // The twelve long names come first and the short ones after them, so index 2 and index
            // 14 both give March through the remainder by 12.
            int m = sc.oneOf(fs.LongMonthNames + fs.ShortMonthNames);
            if (m < 0)
                return std::nullopt;
            month = m % 12 + 1;
            break;
        }
        case DateElement::DayName:
            // The name must be a known one but is not compared with the date that was read.
            if (sc.oneOf(fs.LongDayNames + fs.ShortDayNames) < 0)
                return std::nullopt;
            break;
        case DateElement::Separator:
        case DateElement::Literal: {
            const qsizetype before = sc.pos();
            const QString want = e.literal.trimmed();
            // Blanks around a mark are optional, so 5 / 3 / 2024 reads like 5/3/2024.
            sc.skipBlanks();
            // A blank in the format takes any run of blanks (at least one).
            bool matched = want.isEmpty() ? (sc.pos() > before || e.literal.isEmpty()) : sc.text(want);
            if (matched) {
                sc.skipBlanks();
                break;
            }
            // Takes back the skipped blanks, so the scanner stands right behind the last field
            // that matched.
            sc.setPos(before);
            // Day and month without the year that closes the format: this year.
            if (day > 0 && month > 0 && year < 0 && k + 2 == int(els.size())
                && els.at(k + 1).kind == DateElement::Year) {
                // Four digits are recorded so that expandYear leaves this year alone, and k jumps
                // to the end so that the loop stops after the break. This is how 5/3 passes for a
                // d/m/yyyy format.
                year = QDate::currentDate().year();
                yearDigits = 4;
                k = int(els.size());
                break;
            }
            return std::nullopt;
        }
        }
    }
    if (day < 0 || month < 0 || year < 0)
        return std::nullopt;
    // The century has to be settled before the date is checked, since it can decide whether 29
    // February exists.
    year = expandYear(year, yearDigits, fs);
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return std::nullopt;
    return QDate(year, month, day);
}

// Reads a time h[:n[:s[.z]]] [AM|PM] (an hour alone needs AM or PM).
std::optional<QTime> scanTime(Scanner &sc, const TFormatSettings &fs)
{
    sc.skipBlanks();
    int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
    if (!sc.number(2, hour, digits))
        return std::nullopt;
    bool hasMinutes = false;
    // Settings without a time separator still read times written with a colon.
    const QString sep(fs.TimeSeparator.isNull() ? QChar(QLatin1Char(':')) : fs.TimeSeparator);
    if (sc.text(sep)) {
        if (!sc.number(2, minute, digits))
            return std::nullopt;
        hasMinutes = true;
        if (sc.text(sep)) {
            if (!sc.number(2, second, digits))
                return std::nullopt;
            // The fraction may follow the decimal mark of the settings or a point. The loop scales
            // what was read to thousandths, so .5 is 500 ms and .05 is 50 ms. A fourth digit stays
            // unread and makes the callers refuse the text.
            if (sc.text(QString(fs.DecimalSeparator)) || sc.text(QStringLiteral("."))) {
                if (!sc.number(3, msec, digits))
                    return std::nullopt;
                while (digits < 3) {
                    msec *= 10;
                    ++digits;
                }
            }
        }
    }
    const qsizetype beforeMarker = sc.pos();
    sc.skipBlanks();
    int base = -1;
    // Tries the marker of the settings first and then the plain English one, so AM and PM work
    // under any settings.
    auto marker = [&](const QString &local, const QString &plain) {
        return (!local.isEmpty() && sc.text(local)) || sc.text(plain);
    };
    if (marker(fs.TimeAMString, QStringLiteral("AM")))
        base = 0;
    else if (marker(fs.TimePMString, QStringLiteral("PM")))
        base = 12;
    else
        sc.setPos(beforeMarker);
    if (base >= 0) {
        // With a marker the hour must be 1 to 12. The remainder turns 12 into 0 before the base is
        // added: 12 AM is 0, 12 PM is 12 and 3 PM is 15.
        if (hour < 1 || hour > 12)
            return std::nullopt;
        hour = hour % 12 + base;
    } else if (!hasMinutes) {
        return std::nullopt;
    }
    if (!QTime::isValid(hour, minute, second, msec))
        return std::nullopt;
    return QTime(hour, minute, second, msec);
}

bool restIsBlank(Scanner &sc)
{
    sc.skipBlanks();
    return sc.atEnd();
}

} // namespace

bool TryStrToDate(const QString &text, QDate &out, const TFormatSettings &fs)
{
    Scanner sc(text);
    const std::optional<QDate> d = scanDate(sc, fs);
    if (!d || !restIsBlank(sc))
        return false;
    out = *d;
    return true;
}

QDate StrToDate(const QString &text, const TFormatSettings &fs)
{
    QDate d;
    if (!TryStrToDate(text, d, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return d;
}

bool TryStrToDateTime(const QString &text, QDateTime &out, const TFormatSettings &fs)
{
    Scanner sc(text);
    // Once a date has been read there is no way back to the time-only reading below: the rest must
    // be blank or a complete time.
    if (std::optional<QDate> d = scanDate(sc, fs)) {
        if (restIsBlank(sc)) {
            out = QDateTime(*d, QTime(0, 0));
            return true;
        }
        const qsizetype afterDate = sc.pos();
        // restIsBlank has moved past any blanks, so the character before the position shows
        // whether there were some. In 5/3/202414:30 the year takes 2024, the time follows
        // directly, and the text is refused.
        if (afterDate > 0 && !text.at(afterDate - 1).isSpace())
            return false; // the time is set off by blanks
        const std::optional<QTime> t = scanTime(sc, fs);
        if (!t || !restIsBlank(sc))
            return false;
        out = QDateTime(*d, *t);
        return true;
    }
    // Starts again from the beginning, since the failed date may have used part of the text. With
    // slashes in the date format, 10:30 fails as a date after its day and is read as a time here.
    Scanner timeOnly(text);
    const std::optional<QTime> t = scanTime(timeOnly, fs);
    if (!t || !restIsBlank(timeOnly))
        return false;
    // A time alone still needs a date to form a QDateTime; this one is day zero of OLE automation
    // dates.
    out = QDateTime(QDate(1899, 12, 30), *t);
    return true;
}

QDateTime StrToDateTime(const QString &text, const TFormatSettings &fs)
{
    QDateTime dt;
    if (!TryStrToDateTime(text, dt, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return dt;
}

// ---------------------------------------------------------------------------
// FormatFloat / FloatToStr
// ---------------------------------------------------------------------------

namespace {

// A non-negative finite value as decimal digits rounded to 15 significant
// digits: value = 0.d1d2d3... * 10^exponent. Zero gives no digits.
struct Decimal {
    QString digits;
    int exponent = 0;
};

// Goes through scientific notation: 123.45 prints as 1.23450000000000e+02, which gives the digits
// 12345 and exponent 3, as 0.12345 times 1000 is the value. The 15 digits also drop binary noise:
// 2.675 is stored slightly lower but yields 2675, so two decimals give 2.68. A negative value
// would leave its sign among the digits, so callers pass absolute values.
Decimal toDecimal(double value)
{
    Decimal d;
    if (value == 0)
        return d;
    // "d.dddddddddddddde+XX": 15 significant digits.
    const QString s = QString::number(value, 'e', 14);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    QString mant = s.left(e);
    mant.remove(QLatin1Char('.'));
    d.exponent = s.mid(e + 1).toInt() + 1;
    while (mant.endsWith(QLatin1Char('0')))
        mant.chop(1);
    d.digits = mant;
    return d;
}

// Rounds half away from zero so that at most `decimals` digits follow the point.
Decimal roundTo(Decimal d, int decimals)
{
    // Digits before the point plus the decimals wanted, which can be zero or less for small
    // values. With two decimals, 0.006 (digit 6, exponent -2) keeps 0 digits and rounds up to
    // 0.01, while 0.0006 gives -1 and becomes zero.
    const int keep = d.exponent + decimals; // digits to keep
    if (keep >= d.digits.size())
        return d;
    if (keep < 0)
        return {};
    const bool up = d.digits.at(keep) >= QLatin1Char('5');
    QString kept = d.digits.left(keep);
    if (up) {
        int k = int(kept.size()) - 1;
        // Carries through nines. 9.99 with one decimal keeps 99, turns it into 00, puts a 1 in
        // front and raises the exponent, which makes 10.
        while (k >= 0 && kept.at(k) == QLatin1Char('9')) {
            kept[k] = QLatin1Char('0');
            --k;
        }
        if (k < 0) {
            kept.prepend(QLatin1Char('1'));
            ++d.exponent;
        } else {
            kept[k] = QChar(kept.at(k).unicode() + 1);
        }
    }
    // Restores the form without trailing zeros; an empty text then stands for zero, which
    // renderSection tests for.
    while (kept.endsWith(QLatin1Char('0')))
        kept.chop(1);
    d.digits = kept;
    if (kept.isEmpty())
        d.exponent = 0;
    return d;
}

// One section of a number format, read once.
struct NumberSection {
    struct Item {
        enum Kind { Digit, Point, Exponent, Text } kind;
        QChar placeholder; // Digit: '0' or '#'
        QString text;      // Text
        bool expPlusSign = false;
        int expDigits = 0;
    };
    QList<Item> items;
    // For #,##0.0# the fields below hold 4 integer places with at least 1 digit, 2 decimals with
    // at least 1, and thousands set.
    int intPlaceholders = 0;
    int minIntDigits = 0;
    int fracPlaceholders = 0;
    int minFracDigits = 0;
    bool thousands = false;
    bool scientific = false;
};

NumberSection scanSection(const QString &f)
{
    NumberSection s;
    bool afterPoint = false;
    bool seenZeroInInt = false;
    const int n = int(f.size());
    auto addText = [&](const QString &t) {
        if (!s.items.isEmpty() && s.items.last().kind == NumberSection::Item::Text)
            s.items.last().text += t;
        else
            s.items.append({NumberSection::Item::Text, {}, t});
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = f.at(i);
        if (s.scientific) {
            // Everything after the exponent is text.
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                int end = int(f.indexOf(c, i + 1));
                if (end < 0)
                    end = n;
                addText(f.mid(i + 1, end - i - 1));
                i = end;
            } else {
                addText(QString(c));
            }
            continue;
        }
        switch (c.unicode()) {
        case '0':
        case '#':
            s.items.append({NumberSection::Item::Digit, c, {}});
            if (afterPoint) {
                ++s.fracPlaceholders;
                // The last 0 after the point sets the least number of decimals, and a # before it
                // becomes mandatory too: .#0 asks for two.
                if (c == QLatin1Char('0'))
                    s.minFracDigits = s.fracPlaceholders;
            } else {
                ++s.intPlaceholders;
                // From the first 0 on, each integer place is mandatory, # included: #0## prints at
                // least three digits.
                if (c == QLatin1Char('0'))
                    seenZeroInInt = true;
                if (seenZeroInInt)
                    ++s.minIntDigits;
            }
            break;
        case '.':
            if (!afterPoint) {
                afterPoint = true;
                s.items.append({NumberSection::Item::Point, {}, {}});
            }
            break;
        case ',':
            // A comma anywhere before the point switches grouping on; it marks no position of its
            // own.
            if (!afterPoint)
                s.thousands = true;
            break;
        case 'E':
        case 'e':
            // An e is an exponent only with a sign behind it and is text otherwise. The zeros that
            // follow, up to four, set its least width: with E+00 an exponent of 4 prints as E+04.
            if (i + 1 < n && (f.at(i + 1) == QLatin1Char('+') || f.at(i + 1) == QLatin1Char('-'))) {
                NumberSection::Item item{NumberSection::Item::Exponent, c, {}};
                item.expPlusSign = f.at(i + 1) == QLatin1Char('+');
                int j = i + 2;
                while (j < n && f.at(j) == QLatin1Char('0') && item.expDigits < 4) {
                    ++item.expDigits;
                    ++j;
                }
                s.items.append(item);
                s.scientific = true;
                i = j - 1;
            } else {
                addText(QString(c));
            }
            break;
        case '\'':
        case '"': {
            int end = int(f.indexOf(c, i + 1));
            if (end < 0)
                end = n;
            addText(f.mid(i + 1, end - i - 1));
            i = end;
            break;
        }
        default:
            addText(QString(c));
        }
    }
    return s;
}

// Splits a format at ";" outside quotes.
QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString cur;
    QChar quote;
    for (const QChar c : format) {
        // Quotes stay in the section text, because scanSection needs them to tell literals from
        // placeholders. A quote left open keeps later semicolons as text.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    sections << cur;
    return sections;
}

struct Rendered {
    QString text;
    bool isZero = true;
};

// Works in two steps: the rounded digits are first laid out as integer, fraction and exponent
// texts, then the items are walked and the digits handed to the placeholders. The sign is left to
// the caller. isZero describes the value after rounding, so 0.001 in the format 0.00 counts as
// zero.
Rendered renderSection(const NumberSection &s, double absValue, const TFormatSettings &fs)
{
    Rendered r;
    QString intDigits;
    QString fracDigits;
    QString expText;
    Decimal d = toDecimal(absValue);

    if (s.scientific) {
        // The integer places decide how many digits stand before the point, at least one. For
        // 12345 in 0.00E+00 the exponent is 5 - 1 = 4 and the kept digits are 123, which prints as
        // 1.23E+04.
        const int mantInt = qMax(1, s.intPlaceholders);
        int exp10 = 0;
        if (!d.digits.isEmpty()) {
            exp10 = d.exponent - mantInt;
            d.exponent = mantInt;
            d = roundTo(d, s.fracPlaceholders);
            if (d.exponent > mantInt) { // 9.99 rounded up to 10.0
                exp10 += d.exponent - mantInt;
                d.exponent = mantInt;
            }
        }
        const QString all = d.digits.leftJustified(mantInt + s.fracPlaceholders, QLatin1Char('0'));
        intDigits = all.left(mantInt);
        fracDigits = all.mid(mantInt);
        r.isZero = d.digits.isEmpty();
        if (r.isZero)
            exp10 = 0;
        for (const NumberSection::Item &item : s.items) {
            if (item.kind == NumberSection::Item::Exponent) {
                expText = item.placeholder;
                if (exp10 < 0)
                    expText += QLatin1Char('-');
                else if (item.expPlusSign)
                    expText += QLatin1Char('+');
                expText += pad(std::abs(exp10), qMax(1, item.expDigits));
            }
        }
    } else {
        d = roundTo(d, s.fracPlaceholders);
        r.isZero = d.digits.isEmpty();
        if (!d.digits.isEmpty()) {
            if (d.exponent > 0) {
                // Decimal holds no trailing zeros, so they are put back up to the point: 1200 is
                // kept as 12 with exponent 4.
                intDigits = d.digits.left(d.exponent).leftJustified(d.exponent, QLatin1Char('0'));
                fracDigits = d.digits.mid(d.exponent);
            } else {
                // A value below 1 has no integer digits, only zeros behind the point: 0.05 (digit
                // 5, exponent -1) gives 05. Without a 0 before the point in the format it prints
                // as .05.
                fracDigits = QString(-d.exponent, QLatin1Char('0')) + d.digits;
            }
        }
        if (intDigits.size() < s.minIntDigits)
            intDigits = intDigits.rightJustified(s.minIntDigits, QLatin1Char('0'));
    }
    // Only mandatory decimals are filled up: 1.5 becomes 1.50 in 0.00 but stays 1.5 in 0.##.
    if (fracDigits.size() < s.minFracDigits)
        fracDigits = fracDigits.leftJustified(s.minFracDigits, QLatin1Char('0'));
    fracDigits.truncate(s.fracPlaceholders);

    // Integer digits go to the integer placeholders from the right; digits
    // beyond the placeholders come out at the first one.
    const int intCount = int(intDigits.size());
    int intPlaceholderIndex = 0;
    int fracIndex = 0;
    int nextIntDigit = 0;
    bool pastPoint = false;
    auto emitIntDigit = [&](int k) {
        r.text += intDigits.at(k);
        // A separator goes in wherever a multiple of three digits is still to come, so grouping
        // follows the number and not the comma's place in the format.
        const int left = intCount - k - 1;
        if (s.thousands && left > 0 && left % 3 == 0)
            r.text += fs.ThousandSeparator;
    };
    for (const NumberSection::Item &item : s.items) {
        switch (item.kind) {
        case NumberSection::Item::Digit:
            if (!pastPoint) {
                // The placeholder fromRight places from the point takes the digit
                // as many places from the end; the first takes all digits before.
                const int fromRight = s.intPlaceholders - intPlaceholderIndex; // 1 = last
                // For 1234567 in #,##0 the first of the four placeholders has upTo = 7 - 4 + 1 = 4
                // and prints the digits 1 to 4; the other three take one each. For 5 upTo stays at
                // 0 or below until the last placeholder, so the earlier ones print nothing.
                const int upTo = intCount - fromRight + 1;
                while (nextIntDigit < upTo)
                    emitIntDigit(nextIntDigit++);
                ++intPlaceholderIndex;
            } else {
                if (fracIndex < fracDigits.size())
                    r.text += fracDigits.at(fracIndex);
                ++fracIndex;
            }
            break;
        case NumberSection::Item::Point:
            // Digits are left over here only when no integer placeholder came before: .00 prints
            // 12.5 as 12.50.
            while (nextIntDigit < intCount)
                emitIntDigit(nextIntDigit++);
            pastPoint = true;
            // A whole number in 0.## prints without a dangling point.
            if (!fracDigits.isEmpty())
                r.text += fs.DecimalSeparator;
            break;
        case NumberSection::Item::Exponent:
            while (nextIntDigit < intCount)
                emitIntDigit(nextIntDigit++);
            pastPoint = true;
            r.text += expText;
            break;
        case NumberSection::Item::Text:
            r.text += item.text;
            break;
        }
    }
    while (nextIntDigit < intCount)
        emitIntDigit(nextIntDigit++);
    return r;
}

} // namespace

QString FormatFloat(const QString &format, double value, const TFormatSettings &fs)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (format.isEmpty())
        return FloatToStr(value, fs);

    const QStringList sections = splitSections(format);
    auto section = [&](int k) -> QString { return k < sections.size() ? sections.at(k) : QString(); };
    const bool negative = value < 0;
    // A second section shows the sign in its own way: -5 in 0.00;(0.00) prints as (5.00). When
    // that section is empty, the first one is used and gets a minus in front.
    const bool ownNegative = negative && !section(1).isEmpty();
    Rendered r = renderSection(scanSection(section(ownNegative ? 1 : 0)), std::fabs(value), fs);
    // Zero is judged after rounding, so 0.001 with two decimals already takes the third section.
    if (r.isZero && !section(2).isEmpty())
        return renderSection(scanSection(section(2)), 0.0, fs).text;
    // A value that rounds to zero gets no minus: -0.001 in 0.00 prints as 0.00.
    if (negative && !ownNegative && !r.isZero)
        r.text.prepend(QLatin1Char('-'));
    return r.text;
}

QString FloatToStr(double value, const TFormatSettings &fs)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 prints as 0.3.
    QString s = QString::number(value, 'g', 15);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    QString exponent;
    if (e >= 0) {
        // "1.5e-05" is written "1.5E-5", "1e+15" is "1E15".
        const int exp = s.mid(e + 1).toInt();
        exponent = QStringLiteral("E") + QString::number(exp);
        s.truncate(e);
    }
    s.replace(QLatin1Char('.'), fs.DecimalSeparator);
    return s + exponent;
}

// ---------------------------------------------------------------------------
// Text to number
// ---------------------------------------------------------------------------

namespace {

// Reads leading blanks, a sign, a $ or 0x prefix for hex, and then digits to the very end: $FF is
// 255 and -0x10 is -16, while a trailing blank makes it fail. out is written only when the value
// lies between lo and hi.
bool parseInt64(const QString &text, qint64 &out, qint64 lo, qint64 hi)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    bool neg = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        neg = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && text.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == QLatin1Char('0')
               && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Blank text ends here, and so does a sign or prefix with no digits behind it.
    if (i >= n)
        return false;
    // Accumulate as a negative number so that the minimum fits.
    qint64 acc = 0;
    const qint64 limit = std::numeric_limits<qint64>::min();
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        // Checked before multiplying, as signed overflow is undefined. Division rounds towards
        // zero, which makes the bound exact: in base 10 with digit 8 it is -922337203685477580, so
        // the minimum itself still fits, while digit 9 after the same prefix is refused.
        if (acc < (limit + digit) / base)
            return false;
        acc = acc * base - digit;
    }
    if (!neg) {
        // The minimum has no positive counterpart in 64 bits, so 9223372036854775808 without a
        // minus is refused.
        if (acc == limit)
            return false;
        acc = -acc;
    }
    if (acc < lo || acc > hi)
        return false;
    out = acc;
    return true;
}

QString invalidInteger(const QString &text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

} // namespace

bool TryStrToInt64(const QString &text, qint64 &out)
{
    return parseInt64(text, out, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

bool TryStrToInt(const QString &text, int &out)
{
    qint64 v = 0;
    // The int range is applied to the 64-bit value, so $FFFFFFFF means 4294967295 and is refused,
    // not read as -1.
    if (!parseInt64(text, v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
        return false;
    out = int(v);
    return true;
}

int StrToInt(const QString &text)
{
    int v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError(invalidInteger(text));
    return v;
}

qint64 StrToInt64(const QString &text)
{
    qint64 v = 0;
    if (!TryStrToInt64(text, v))
        throw EConvertError(invalidInteger(text));
    return v;
}

int StrToIntDef(const QString &text, int def)
{
    int v = 0;
    // A number outside the int range gives def as well, just like text that is no number.
    return TryStrToInt(text, v) ? v : def;
}

QString IntToStr(qint64 value)
{
    return QString::number(value);
}

bool TryStrToFloat(const QString &text, double &out, const TFormatSettings &fs)
{
    const QString t = text.trimmed();
    QByteArray ascii;
    ascii.reserve(t.size());
    qsizetype i = 0;
    const qsizetype n = t.size();
    auto digitsHere = [&]() {
        qsizetype count = 0;
        while (i < n && t.at(i) >= QLatin1Char('0') && t.at(i) <= QLatin1Char('9')) {
            ascii += char(t.at(i).unicode());
            ++i;
            ++count;
        }
        return count;
    };
    if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
        ascii += char(t.at(i++).unicode());
    qsizetype mantissaDigits = digitsHere();
    if (i < n && t.at(i) == fs.DecimalSeparator) {
        ascii += '.';
        ++i;
        mantissaDigits += digitsHere();
    }
    // Digits on one side of the mark are enough: with a point as mark, .5 and 5. both pass, but
    // the mark alone does not.
    if (mantissaDigits == 0)
        return false;
    if (i < n && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'))) {
        ascii += 'e';
        ++i;
        if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
            ascii += char(t.at(i++).unicode());
        if (digitsHere() == 0)
            return false;
    }
    // Whatever is still unread, such as a unit behind the number, refuses the text.
    if (i != n)
        return false;
    bool ok = false;
    const double v = ascii.toDouble(&ok);
    // Stops numbers that are well formed but too large for a double, such as 1e999.
    if (!ok || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

double StrToFloat(const QString &text, const TFormatSettings &fs)
{
    double v = 0;
    if (!TryStrToFloat(text, v, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}
