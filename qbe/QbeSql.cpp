/*
 * Builds SQL text from criteria rows, ordering entries, a company code and extra filters. The
 * pieces share no state and are glued by plain concatenation, so they depend on one another's
 * spacing and connectors: a fragment opens with its own blank, and either " where " or " and ".
 * WhereFlag decides which of the two, and it has to agree with what CompanyCondition writes for
 * the same code and tag. In the joined form KqueryJoinBase must run first, because its result
 * tells KqueryJoinFinish whether a WHERE is already written and whether the statement has to be
 * wrapped in an outer select. Conditions that cannot be used are left out silently, while bad
 * filter values and company codes raise.
 */
#include "qbe/QbeSql.h"

#include "platform/Exceptions.h"

#include <QRegularExpression>

namespace qbe {

namespace {

// CriteriaFragment writes these and continueWhere looks for them again, so both functions must go
// on using the same constants.
const QString kWhere = QStringLiteral(" where ");
const QString kAnd = QStringLiteral(" and ");

// Plain ASCII tests, because QChar::isDigit and isLetter also accept characters of other scripts,
// which would then pass as unquoted numbers or words.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}
bool startsWithDigit(const QString &s) { return !s.isEmpty() && isAsciiDigit(s.at(0)); }

// Blanks between the words of a statement.
bool isBlank(QChar c)
{
    // NUL and line breaks count as well, so a word that ends at the end of a line is still found
    // to end there.
    return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0)
        || c == QLatin1Char('\t');
}

QString quoted(QString text)
{
    // Doubling keeps a quote inside the literal instead of closing it: D'A becomes 'D''A'.
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// A condition that mixes EXPR with one of these words is never written.
bool hasStatementKeyword(const QString &upper)
{
    static const char *const words[] = {"SELECT", "INSERT", "DELETE", "UPDATE", "CREATE", "ALTER", "MODIFY", "DROP"};
    for (const char *w : words)
        if (upper.contains(QLatin1String(w)))
            return true;
    return false;
}

// The form of one written condition, after its connector.
QString conditionForm(const QString &c, const QString &type, const QString &qf)
{
    // EXPR marks a condition that brings its own field and operator. The four marker letters are
    // cut off and the rest is written as typed, without field name, qualifier or parentheses:
    // "EXPR(A > B)" gives "(A > B)".
    if (c.contains(QLatin1String("expr")) || c.contains(QLatin1String("EXPR")))
        return c.mid(4);
    if (type == QLatin1String("S")) {
        // A text condition is normally a pattern, so "AB%" on field F gives "(F like 'AB%')". Text
        // holding NULL has to stay outside the quotes to work as an operator: "IS NULL" gives "(F
        // IS NULL)".
        if (c.contains(QLatin1String("NULL")))
            return QLatin1Char('(') + qf + QLatin1Char(' ') + c + QLatin1Char(')');
        return QLatin1Char('(') + qf + QLatin1String(" like '") + c + QLatin1String("')");
    }
    // A date or number condition that does not start with a digit is taken to bring its own
    // operator: "> 5" gives "(F > 5)". One that starts with a digit gets an equals sign below,
    // with quotes for a date: "5" gives "(F=5)".
    if (!startsWithDigit(c))
        return QLatin1Char('(') + qf + QLatin1Char(' ') + c + QLatin1Char(')');
    if (type == QLatin1String("D"))
        return QLatin1Char('(') + qf + QLatin1String(" = ") + quoted(c) + QLatin1Char(')');
    return QLatin1Char('(') + qf + QLatin1Char('=') + c + QLatin1Char(')');
}

// ---- checking an additional-filter value that begins with an operator ----

struct Token {
    // Word text is upper-cased, while Literal covers both numbers and quoted strings and keeps its
    // text as typed, quotes included.
    enum Kind { Word, Literal, Symbol } kind;
    QString text;
};

// Splits the value from left to right and returns false at the first character that fits no token.
// `out` may then hold the tokens read so far, so it only means something after a true result.
bool tokenize(const QString &v, QList<Token> &out)
{
    const qsizetype n = v.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = v.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (v.at(j) == QLatin1Char('\'')) {
                    // Two quotes in a row are one quote inside the literal, so the scan goes on:
                    // 'D''A' is a single token. A literal that reaches the end of the value
                    // without a closing quote fails the whole value.
                    if (j + 1 < n && v.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                ++j;
            }
            if (!closed)
                return false;
            out.append({Token::Literal, v.mid(i, j - i)});
            // A sign belongs to the number only when a digit follows directly, so "-5" is one
            // literal while "- 5" is refused.
            i = j;
        } else if (isAsciiDigit(c)
                   || ((c == QLatin1Char('-') || c == QLatin1Char('+')) && i + 1 < n && isAsciiDigit(v.at(i + 1)))) {
            qsizetype j = i + 1;
            while (j < n && isAsciiDigit(v.at(j)))
                ++j;
            // The full stop is taken only with a digit behind it. In "1." it stays unread and the
            // check below refuses the value.
            if (j + 1 < n && v.at(j) == QLatin1Char('.') && isAsciiDigit(v.at(j + 1))) {
                j += 2;
                while (j < n && isAsciiDigit(v.at(j)))
                    ++j;
            }
            // A number must end cleanly, otherwise "12abc" would split into a number and a word.
            // "1.2.3" also fails here, at its second full stop.
            if (j < n && (v.at(j).isLetterOrNumber() || v.at(j) == QLatin1Char('_') || v.at(j) == QLatin1Char('.')
                          || v.at(j) == QLatin1Char('\'')))
                return false;
            out.append({Token::Literal, v.mid(i, j - i)});
            i = j;
        } else if (isAsciiLetter(c)) {
            qsizetype j = i + 1;
            while (j < n && (isAsciiLetter(v.at(j)) || isAsciiDigit(v.at(j)) || v.at(j) == QLatin1Char('_')))
                ++j;
            out.append({Token::Word, v.mid(i, j - i).toUpper()});
            i = j;
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>')) {
            qsizetype len = 1;
            // Two-character operators are read as one token, so that "<=" is not seen as "<"
            // followed by a stray "=".
            if (i + 1 < n && (v.at(i + 1) == QLatin1Char('=') || (c == QLatin1Char('<') && v.at(i + 1) == QLatin1Char('>'))))
                len = 2;
            out.append({Token::Symbol, v.mid(i, len)});
            i += len;
        } else if (c == QLatin1Char('=') || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(',')) {
            out.append({Token::Symbol, QString(c)});
            ++i;
        } else {
            // Any other character, such as a semicolon or a double quote, refuses the whole value.
            return false;
        }
    }
    return true;
}

// An operator followed by literals only: a comparison, IS [NOT] NULL,
// [NOT] BETWEEN a AND b, [NOT] IN (a, b, ...), [NOT] LIKE 'pattern'.
bool isOperatorValue(const QString &v)
{
    QList<Token> t;
    if (!tokenize(v, t))
        return false;
    qsizetype pos = 0;
    // Moves on only when kind and text both match. A failed try leaves `pos` in place, which lets
    // the alternatives below be tried one after the other.
    auto take = [&](Token::Kind kind, const char *text) {
        if (pos < t.size() && t[pos].kind == kind && t[pos].text == QLatin1String(text)) {
            ++pos;
            return true;
        }
        return false;
    };
    auto word = [&](const char *w) { return take(Token::Word, w); };
    auto symbol = [&](const char *s) { return take(Token::Symbol, s); };
    auto literal = [&] {
        if (pos < t.size() && t[pos].kind == Token::Literal) {
            ++pos;
            return true;
        }
        return false;
    };

    if (symbol("=") || symbol("<>") || symbol(">") || symbol(">=") || symbol("<") || symbol("<=")) {
        if (!literal())
            return false;
    } else if (word("IS")) {
        // The result is ignored on purpose because NOT is optional here; the same goes for the NOT
        // before BETWEEN, IN and LIKE.
        word("NOT");
        if (!word("NULL"))
            return false;
    } else {
        word("NOT");
        if (word("BETWEEN")) {
            if (!literal() || !word("AND") || !literal())
                return false;
        } else if (word("IN")) {
            if (!symbol("(") || !literal())
                return false;
            // Each comma must be followed by a literal, so "IN (1, 2)" passes while "IN (1, )" and
            // "IN ()" fail.
            while (symbol(","))
                if (!literal())
                    return false;
            if (!symbol(")"))
                return false;
        } else if (word("LIKE")) {
            // The tokenizer gives numbers and strings the same kind, so the opening quote is what
            // tells a pattern from a number: "LIKE 5" is refused.
            if (pos >= t.size() || !t[pos].text.startsWith(QLatin1Char('\'')) || !literal())
                return false;
        } else {
            return false;
        }
    }
    // Leftover tokens fail the value: "= 5 OR 1" matches as far as the 5 and is then refused.
    return pos == t.size();
}

bool isNumber(const QString &v)
{
    // No sign is accepted. FilterCondition gets here only with a value that starts with a digit,
    // so a negative number has to be given with an operator, as in "= -5".
    static const QRegularExpression re(QStringLiteral("^\\s*[0-9]+(\\.[0-9]+)?\\s*$"));
    return re.match(v).hasMatch();
}

bool anyValue(const QbeFilters &filters, int from, int count)
{
    for (int i = from; i < from + count; ++i)
        if (!filters.value(i).trimmed().isEmpty())
            return true;
    return false;
}

bool namesContractLevel(const QbeFieldRecords &records)
{
    for (const QbeFieldRecord &r : records)
        if (r.fieldName.contains(QLatin1String("NRO_CONT"), Qt::CaseInsensitive))
            return true;
    return false;
}

// A: the first table's qualifier, or the name after FROM up to the first comma.
QString firstTable(const QbeStatementInfo &info, const QString &from)
{
    if (!info.GStTabEmpr.trimmed().isEmpty())
        return info.GStTabEmpr;
    // Skips "FROM" and the one blank after it: "FROM T, U" gives "T". Tables that KqueryJoinBase
    // adds come after a comma and do not change the result.
    const QString rest = from.mid(5);
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    return (comma >= 0 ? rest.left(comma) : rest).trimmed();
}

// The fragment's own " where " (and the connector blank after it) becomes
// " and " behind a WHERE that is already written.
QString continueWhere(const QString &fragment, bool whereOpen)
{
    // CriteriaFragment writes " where " and then a blank as the first connector, which makes two
    // blanks before the parenthesis. The match needs exactly that spelling. A fragment that starts
    // with " and " or " order by " passes through unchanged.
    const QString opening = kWhere + QLatin1Char(' ');
    if (whereOpen && fragment.startsWith(opening))
        return kAnd + fragment.mid(opening.size());
    return fragment;
}

} // namespace

bool HasDateFormatFragment(const QString &text, QChar dateSeparator)
{
    const QString upper = text.toUpper();
    const QChar sep = dateSeparator.toUpper();
    // With "/" as separator, "DD/MM/YYYY" and the half-typed "01/MM/2020" match, while
    // "01/02/2020" does not.
    for (QChar letter : {QLatin1Char('Y'), QLatin1Char('M'), QLatin1Char('D')}) {
        if (upper.contains(QString(sep) + letter) || upper.contains(QString(letter) + sep))
            return true;
    }
    return false;
}

QString DialogTable(const QString &tableName, const QbeFieldRecords &records, bool filtersAllowed)
{
    QString table;
    if (!tableName.contains(QLatin1Char(','))) {
        for (const QbeFieldRecord &r : records) {
            if (r.fieldName.contains(QLatin1String("COD_EMPL"), Qt::CaseInsensitive)) {
                table = tableName + QLatin1Char('.');
                break;
            }
        }
    }
    if (filtersAllowed) {
        const qsizetype dot = table.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            table.remove(dot, 1);
    }
    return table;
}

QString QbeQualifier(const QString &table)
{
    // The trimmed copy only serves the blank test. Applying the rule to its own result changes
    // nothing ("T" gives "T.", and "T." stays), so a value that is already a qualifier may be
    // passed in again.
    const QString t = table.trimmed();
    if (t.isEmpty() || t == QLatin1String("."))
        return QString();
    if (!table.contains(QLatin1Char('.')))
        return table + QLatin1Char('.');
    return table;
}

QString QualifyField(const QString &qualifier, const QString &fieldName)
{
    return fieldName.contains(QLatin1Char('.')) ? QString() : qualifier;
}

QString CriteriaFragment(const QbeFragmentInput &input, QbeFieldRecords *records)
{
    const QString qualifier = QbeQualifier(input.table);
    const QString prompt = input.datePrompt.toUpper();
    QString out;
    bool written = false;
    for (qsizetype i = 0; i < input.rows.size(); ++i) {
        const QbeCriteriaRow &row = input.rows[i];
        // Stored before the tests below, so a condition that is left out of the SQL is still
        // remembered in its record. Rows beyond the last record are not stored.
        if (records && i < records->size())
            (*records)[i].expression = row.condition.left(kMaxText);

        QString c = row.condition;
        QString upper = c.toUpper();
        // Clearing both copies makes the emptiness test below skip the row. The rest of the
        // fragment is still written.
        if (upper.contains(QLatin1String("EXPR")) && hasStatementKeyword(upper)) {
            c.clear();
            upper.clear();
        }
        if (c.isEmpty() || upper == prompt)
            continue;
        if (row.type == QLatin1String("D") && HasDateFormatFragment(upper, input.dateSeparator))
            continue;
        // Text conditions go between quotes without doubling, so a quote in one would end the
        // literal early. EXPR conditions are not wrapped in quotes and may hold them.
        if (row.type == QLatin1String("S") && c.contains(QLatin1Char('\'')) && !upper.contains(QLatin1String("EXPR")))
            continue;

        QString connector = kAnd;
        // Tied to the first condition written, not to the first row, because earlier rows may have
        // been skipped. With flag 1, "> 5" on number field F1 and "AB%" on text field F2 give "
        // where  (F1 > 5) and (F2 like 'AB%')"; with flag 0 the first one starts with " and " too.
        if (input.whereFlag == 1 && !written) {
            out += kWhere;
            connector = QStringLiteral(" ");
        }
        written = true;
        const QString qf = QualifyField(qualifier, row.fieldName) + row.fieldName;
        out += connector + conditionForm(c, row.type, qf);
    }
    return out;
}

QString OrderFragment(const QStringList &ordering, const QString &table)
{
    const QString qualifier = QbeQualifier(table);
    QString body;
    for (const QString &entry : ordering) {
        QString name;
        QString direction;
        if (entry.contains(QLatin1String("- ASC"))) {
            // Cuts the six characters of " - ASC"; the branch below cuts the seven of " - DESC".
            // "COD_EMPL - DESC" has 15 characters, so the first 8 remain: "COD_EMPL".
            name = entry.left(entry.size() - 6);
            direction = QStringLiteral(" ASC");
        } else if (entry.contains(QLatin1String("- DESC"))) {
            name = entry.left(entry.size() - 7);
            direction = QStringLiteral(" DESC");
        } else {
            continue;
        }
        if (!body.isEmpty())
            body += QLatin1Char(',');
        body += QualifyField(qualifier, name) + name + direction;
    }
    // Entries that are all malformed give no ordering at all rather than a
    // dangling " order by ".
    return body.isEmpty() ? QString() : QStringLiteral(" order by ") + body;
}

QString QbeFragment(const QbeFragmentInput &input, QbeFieldRecords *records)
{
    // The order matters: SQL wants the ordering behind the conditions.
    return CriteriaFragment(input, records) + OrderFragment(input.ordering, input.table);
}

bool HasCompany(const QString &codEmpr)
{
    const QString code = codEmpr.trimmed();
    // Only the exact text "0" means no company; "00" counts as a code.
    return !code.isEmpty() && code != QLatin1String("0");
}

int WhereFlag(const QString &codEmpr, int tag)
{
    // When a company is given, CompanyCondition writes the WHERE itself, and with a non-zero tag
    // the base statement already has one. In both cases the fragment has to continue with " and ".
    return (!HasCompany(codEmpr) && tag == 0) ? 1 : 0;
}

QString CheckedCompanyCode(const QString &codEmpr)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QString code = codEmpr.trimmed();
    if (!digits.match(code).hasMatch())
        throw EConvertError(QStringLiteral("El código de empresa [%1] no es un número").arg(codEmpr));
    // Returned as text and never converted, so the length is not limited and leading zeros stay: "
    // 007 " gives "007".
    return code;
}

QString CompanyCondition(const QbeStatementInfo &info, const QString &codEmpr, int tag)
{
    if (!HasCompany(codEmpr))
        return QString();
    const QString code = CheckedCompanyCode(codEmpr);
    // With a single table and no alias the bare column name is enough. For alias "e", code "5" and
    // tag 0 the result is " WHERE E.COD_EMPR = 5"; another tag puts " AND " in front instead.
    const QString prefix = (info.FExJoin || info.FExAlias) ? info.GStTabEmpr + QLatin1Char('.') : QString();
    const QString opening = tag != 0 ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ");
    return (opening + prefix + QStringLiteral("COD_EMPR = ") + code).toUpper();
}

QString KquerySqlBase(const QString &baseStatement, const QbeStatementInfo &info, const QString &codEmpr, int tag)
{
    const QString condition = CompanyCondition(info, codEmpr, tag);
    if (condition.isEmpty())
        return baseStatement;
    return baseStatement.trimmed() + condition;
}

QString KqueryFinish(const QString &commandText, const QString &fragment)
{
    // Trimming the end cannot run two words together, because a fragment that is not empty starts
    // with a blank.
    return commandText.trimmed() + fragment;
}

QString KquerySql(const QString &baseStatement, const QbeStatementInfo &info, const QString &codEmpr, int tag,
                  const QString &fragment)
{
    return KqueryFinish(KquerySqlBase(baseStatement, info, codEmpr, tag), fragment);
}

QString StatusLetters(const QString &letters)
{
    QString out;
    // Walking the fixed list instead of the input sets the order and drops repeats and unknown
    // letters: "JAAX" gives "AJ".
    for (const char *p = kStatusLetters; *p; ++p)
        if (letters.contains(QLatin1Char(*p)))
            out += QLatin1Char(*p);
    return out;
}

bool NeedsJoin(const QbeFilters &filters)
{
    // A set flag is enough, even with all its values blank. KqueryJoinBase then adds no table but
    // still builds its own select list.
    return filters.contractFilters || filters.employeeFilters || !StatusLetters(filters.statusLetters).isEmpty();
}

// A result that is not empty starts with " AND ", so it can only follow a condition that is
// already there. KqueryJoinBase sees to that by writing the join equalities first.
QString FilterCondition(const QString &value, const QString &table, const QString &column, const QString &label)
{
    if (value.trimmed().isEmpty())
        return QString();
    static const QStringList textColumns = {
        QStringLiteral("COD_CARG"), QStringLiteral("TIP_CONT"), QStringLiteral("TIP_SALA"), QStringLiteral("FOR_PAGO"),
        QStringLiteral("IDE_ARBO"), QStringLiteral("NOM_EMPL"), QStringLiteral("APE_EMPL"), QStringLiteral("TIP_DOCU"),
        QStringLiteral("COD_INTE"), QStringLiteral("SEX_EMPL"), QStringLiteral("NAC_IONA"), QStringLiteral("EST_CIVI")};
    const QString target = table + QLatin1Char('.') + column;
    const QString name = label.isEmpty() ? target : QLatin1Char('"') + label + QLatin1Char('"');

    // Text columns compare as patterns without regard to case, and the value is always quoted, so
    // even "IS NULL" is searched for as text here.
    if (textColumns.contains(column))
        return QStringLiteral(" AND (UPPER (") + target + QStringLiteral(") LIKE UPPER (") + quoted(value)
            + QStringLiteral("))");
    if (!startsWithDigit(value)) {
        if (!isOperatorValue(value))
            throw EConvertError(
                QStringLiteral("El valor [%1] del filtro %2 no es una condición válida").arg(value, name));
        return QStringLiteral(" AND (") + target + QLatin1Char(' ') + value + QLatin1Char(')');
    }
    // A date starts with a digit but is not a number, so it goes in as a quoted literal and skips
    // the number check: "01/02/2020" gives "='01/02/2020'".
    if (column == QLatin1String("FEC_INGR") || column == QLatin1String("FEC_NACI"))
        return QStringLiteral(" AND (") + target + QLatin1Char('=') + quoted(value) + QLatin1Char(')');
    if (!isNumber(value))
        throw EConvertError(QStringLiteral("El valor [%1] del filtro %2 no es un número").arg(value, name));
    return QStringLiteral(" AND (") + target + QLatin1Char('=') + value + QLatin1Char(')');
}

QbeJoinStatement KqueryJoinBase(const QString &baseStatement, const QbeStatementInfo &info, const QString &codEmpr,
                                int tag, const QbeFilters &filters, const QbeFieldRecords &records)
{
    if (tag != 0)
        throw Exception(QStringLiteral(
            "Los filtros por contrato, biodata o estado no se pueden aplicar a una consulta que ya tiene condiciones"));

    QbeJoinStatement join;
    // Only the text from the first FROM on is kept; the select list is written anew below.
    const qsizetype fromPos = baseStatement.indexOf(QLatin1String("FROM"), 0, Qt::CaseInsensitive);
    QString from = (fromPos >= 0 ? baseStatement.mid(fromPos) : baseStatement).trimmed();
    // The qualifier is written without regard to FExJoin and FExAlias, unlike in CompanyCondition:
    // the tables added below have a COD_EMPR too, and a bare name would be ambiguous.
    if (HasCompany(codEmpr))
        join.company = (QStringLiteral(" WHERE ") + info.GStTabEmpr + QStringLiteral(".COD_EMPR =")
                        + CheckedCompanyCode(codEmpr))
                           .toUpper();

    QString alias = firstTable(info, from);
    join.contractLevel = namesContractLevel(records);
    const QString status = StatusLetters(filters.statusLetters);
    QString joinText;

    if (!status.isEmpty() || (filters.contractFilters && anyValue(filters, 0, kContractFilterCount))) {
        // A table that the base statement already lists must not be added a second time.
        if (!from.contains(QLatin1String("NM_CONTR"), Qt::CaseInsensitive))
            from += QStringLiteral(", NM_CONTR");
        joinText += QStringLiteral(" AND ") + QLatin1Char(' ') + alias + QStringLiteral(".COD_EMPR = NM_CONTR.COD_EMPR AND");
        // Contract-level rows are matched on the contract number as well. Without it, a row would
        // pair with every contract of the same employee.
        if (join.contractLevel)
            joinText += QLatin1Char(' ') + alias + QStringLiteral(".COD_EMPL = NM_CONTR.COD_EMPL AND") + QLatin1Char(' ')
                + alias + QStringLiteral(".NRO_CONT = NM_CONTR.NRO_CONT");
        else
            joinText += QLatin1Char(' ') + alias + QStringLiteral(".COD_EMPL = NM_CONTR.COD_EMPL");
        for (int i = 0; i < kContractFilterCount; ++i)
            joinText += FilterCondition(filters.value(i), QStringLiteral("NM_CONTR"),
                                        QLatin1String(kQbeFilters[size_t(i)].column),
                                        QString::fromUtf8(kQbeFilters[size_t(i)].description));
        if (!status.isEmpty()) {
            QStringList letters;
            // The letters come from kStatusLetters, so none of them is a quote that needs
            // doubling. "AJ" gives "in ('A','J')".
            for (QChar c : status)
                letters << QString(QLatin1Char('\'')) + c + QLatin1Char('\'');
            joinText += QStringLiteral(" AND NM_CONTR.IND_ACTI in ") + QLatin1Char('(') + letters.join(QLatin1Char(','))
                + QLatin1Char(')');
        }
    }

    if (filters.employeeFilters && anyValue(filters, kContractFilterCount, kEmployeeFilterCount)) {
        if (!from.contains(QLatin1String("BI_EMPLE"), Qt::CaseInsensitive))
            from += QStringLiteral(", BI_EMPLE");
        alias = firstTable(info, from);
        joinText += QStringLiteral(" AND ") + QLatin1Char(' ') + alias + QStringLiteral(".COD_EMPR = BI_EMPLE.COD_EMPR AND")
            + QLatin1Char(' ') + alias + QStringLiteral(".COD_EMPL = BI_EMPLE.COD_EMPL");
        for (int i = kContractFilterCount; i < kFilterCount; ++i)
            joinText += FilterCondition(filters.value(i), QStringLiteral("BI_EMPLE"),
                                        QLatin1String(kQbeFilters[size_t(i)].column),
                                        QString::fromUtf8(kQbeFilters[size_t(i)].description));
    }

    // Without a company condition the join text opens the WHERE clause.
    join.whereOpen = !join.company.isEmpty();
    if (!join.whereOpen && !joinText.isEmpty()) {
        // The join text always begins with the " AND " of its first equality, so cutting those
        // five characters and putting " WHERE " in front leaves the rest valid.
        joinText = QStringLiteral(" WHERE ") + joinText.mid(QStringLiteral(" AND ").size());
        join.whereOpen = true;
    }

    // Employee-level data needs only the employee codes, and DISTINCT folds an employee with
    // several contracts into one. KqueryJoinFinish uses this statement as the list of an IN.
    const QString select = join.contractLevel ? QStringLiteral("SELECT ") + alias + QStringLiteral(".*")
                                              : QStringLiteral("SELECT DISTINCT ") + alias + QStringLiteral(".COD_EMPL");
    join.commandText = select + QLatin1Char(' ') + from + QLatin1Char(' ') + join.company + QLatin1Char(' ') + joinText;
    join.from = from;
    join.alias = alias;
    return join;
}

QString KqueryJoinFinish(const QbeJoinStatement &join, const QString &commandText, const QString &fragment)
{
    // whereOpen describes the text as KqueryJoinBase left it, and it can be false here when there
    // is neither a company nor an active filter. The fragment then keeps its own " where ".
    if (join.contractLevel)
        return commandText + QLatin1Char(' ') + continueWhere(fragment, join.whereOpen);

    // Employee-level data: the first table's rows whose employee is among those
    // the joined statement selects.
    const QString inner = QStringLiteral("( ") + commandText + QLatin1Char(')');
    qsizetype blank = 0;
    while (blank < join.from.size() && !isBlank(join.from.at(blank)))
        ++blank;
    const QString firstName = join.from.mid(blank + 1, 8).trimmed();
    const QString &a = join.alias;
    QString text = QStringLiteral("SELECT ") + a + QStringLiteral(".* ") + QLatin1Char(' ') + QStringLiteral("FROM ")
        + firstName + QLatin1Char(' ') + a + QLatin1Char(' ');
    // The IN compares employee codes alone, so the company condition is repeated outside to hold
    // the outer rows to the same company.
    if (!join.company.isEmpty())
        text += join.company + QLatin1Char(' ') + QStringLiteral("AND ");
    else
        text += QLatin1Char(' ') + QStringLiteral("WHERE ");
    // The outer statement has a WHERE on both paths above, hence the fixed true. The fragment goes
    // behind the closing parenthesis, so its conditions and ordering act on the outer rows.
    return text + a + QStringLiteral(".COD_EMPL IN ") + inner + QLatin1Char(' ') + continueWhere(fragment, true);
}

QString KqueryJoinSql(const QString &baseStatement, const QbeStatementInfo &info, const QString &codEmpr, int tag,
                      const QbeFilters &filters, const QbeFieldRecords &records, const QString &fragment)
{
    const QbeJoinStatement join = KqueryJoinBase(baseStatement, info, codEmpr, tag, filters, records);
    return KqueryJoinFinish(join, join.commandText, fragment);
}

} // namespace qbe
