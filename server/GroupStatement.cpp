/*
 * Rewrites one UPDATE or DELETE text into the list of statements that apply it within the given
 * companies, with the rows a deleted row owns included. The text is cut into tokens, checked
 * against a narrow form, and its condition joined with one on COD_EMPR; for a DELETE, the table's
 * details are then walked to build their deletes too. The resulting list must run in its order,
 * because the deletes of owned rows find them through rows that later statements remove. Texts
 * that break the form end in an EDatabaseError before any statement is returned.
 */
#include "server/GroupStatement.h"

#include "platform/Exceptions.h"
#include "server/CommandText.h"
#include "server/Schema.h"
#include "server/ServerSql.h"
#include "server/Sessions.h"

#include <QSqlQuery>

#include <vector>

namespace GroupStatement {
namespace {

// The offsets point into the original text, so pieces of it can be copied unchanged. Text and Name
// tokens leave `word` empty, so a quoted WHERE or table name never matches a keyword or a lookup.
struct Token {
    enum Kind { Word, Text, Name, Punct } kind = Punct;
    qsizetype start = 0;
    qsizetype end = 0;   // one past the last character
    // A closing parenthesis gets the depth of its opening one: in `(a)` the depths are 0, 1, 0.
    int depth = 0;       // parentheses open before the token
    QString word;        // Word: upper case; Punct: the character
};

bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

[[noreturn]] void refuse(const QString &why)
{
    throw EDatabaseError(why);
}

// The statement's tokens as the engines read them (quoted texts with doubled
// quotes or, in E'' texts, backslashes; quoted names; dollar-quoted texts;
// comments left out), each with its depth of parentheses.
std::vector<Token> lex(const QString &s)
{
    std::vector<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    int depth = 0;
    const auto unterminated = [] { refuse(QStringLiteral("La sentencia tiene un texto o comentario sin cerrar.")); };
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
            while (i < n && s.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
            const qsizetype e = s.indexOf(QLatin1String("*/"), i + 2);
            if (e < 0)
                unterminated();
            i = e + 2;
            continue;
        }
        Token t;
        t.start = i;
        t.depth = depth;
        if (c == QLatin1Char('\'')) {
            // Backslashes escape only when the E touches the quote: `E'a\'b'` is one text, while
            // in `E 'a'` the E is a separate word. Words are stored in upper case, so `e'...'`
            // counts too.
            const bool escapes = !out.empty() && out.back().kind == Token::Word && out.back().end == i &&
                                 out.back().word == QLatin1String("E");
            const qsizetype e = CommandText::quotedTextEnd(s, i, escapes);
            if (e < 0)
                unterminated();
            t.kind = Token::Text;
            t.end = i = e;
        } else if (c == QLatin1Char('"')) {
            const qsizetype e = s.indexOf(QLatin1Char('"'), i + 1);
            if (e < 0)
                unterminated();
            t.kind = Token::Name;
            // Must come before the identifier branch, which also accepts `$`. A `$` inside a name
            // such as `a$b` never gets here, since the word loop has already taken it.
            t.end = i = e + 1;
        } else if (c == QLatin1Char('$') && (i == 0 || !isIdentChar(s.at(i - 1)))) {
            const QString tag = CommandText::dollarQuoteAt(s, i);
            if (tag.isEmpty())
                refuse(QStringLiteral("La sentencia tiene un signo $ fuera de lugar."));
            // Only the same tag closes the text: `$a$ x $$ y $a$` is a single token.
            const qsizetype e = s.indexOf(tag, i + tag.size());
            if (e < 0)
                unterminated();
            t.kind = Token::Text;
            t.end = i = e + tag.size();
        } else if (isIdentChar(c)) {
            while (i < n && isIdentChar(s.at(i)))
                ++i;
            t.kind = Token::Word;
            t.end = i;
            t.word = s.mid(t.start, t.end - t.start).toUpper();
        } else {
            t.kind = Token::Punct;
            t.end = ++i;
            t.word = QString(c);
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')')) {
                t.depth = --depth;
                // Checked at once and not only at the end, so that `A) OR (B` is refused although
                // its counts balance. The condition is later wrapped in parentheses, which such a
                // text would close early.
                if (depth < 0)
                    refuse(QStringLiteral("La sentencia cierra un paréntesis que no abrió."));
            }
        }
        out.push_back(t);
    }
    if (depth != 0)
        refuse(QStringLiteral("La sentencia deja un paréntesis sin cerrar."));
    return out;
}

// An index past the end gives false, so callers can look ahead without checking the size.
bool isWord(const std::vector<Token> &t, std::size_t i, const char *word)
{
    return i < t.size() && t[i].kind == Token::Word && t[i].word == QLatin1String(word);
}

bool isPunct(const std::vector<Token> &t, std::size_t i, char c)
{
    return i < t.size() && t[i].kind == Token::Punct && t[i].word == QLatin1Char(c);
}

// An empty result means the table has no COD_EMPR and needs no limit, whereas an empty company
// list gives `1 = 0`, which matches no row. Companies 1 and 2 give `T.COD_EMPR IN (1, 2)`. The
// codes are written as numbers, so no parameter is added to the statement.
QString companyCondition(const Schema::Table &table, const Companies &companies)
{
    if (!Schema::column(table, QStringLiteral("COD_EMPR")))
        return QString();
    if (companies.isEmpty())
        return QStringLiteral("1 = 0");
    QStringList codes;
    for (int c : companies)
        codes << QString::number(c);
    return companies.size() == 1 ? QStringLiteral("%1.COD_EMPR = %2").arg(table.name, codes.first())
                                 : QStringLiteral("%1.COD_EMPR IN (%2)").arg(table.name, codes.join(QStringLiteral(", ")));
}

// One table on the way from the root to a detail; the root's own step has an empty key.
struct Step {
    QString table;
    QStringList sharedKey;   // with the step before it
};

// The deletes of the rows the root's rows (those meeting `rootWhere`) own,
// the deepest tables first.
void ownedDeletes(std::vector<Step> &path, const QString &rootWhere, QStringList &out)
{
    // Each detail is pushed, its own details are handled first, and it is popped after its delete
    // is written, so `path` is unchanged on return. The recursion ends only if the schema's
    // details form no cycle.
    for (const Schema::Detail *d : Schema::detailsOf(path.back().table)) {
        path.push_back({d->table, d->sharedKey});
        ownedDeletes(path, rootWhere, out);
        QString inner = rootWhere;
        // From the root outwards: each level's rows are those of a row above.
        for (std::size_t j = 1; j < path.size(); ++j) {
            QStringList join;
            for (const QString &k : path[j].sharedKey)
                join << QStringLiteral("%1.%3 = %2.%3").arg(path[j - 1].table, path[j].table, k);
            if (!inner.isEmpty())
                join << inner;
            // With A owning B and B owning C, the delete of C asks for a row of B with the same
            // key, for which in turn a row of A exists that meets `rootWhere`. B's rows must
            // therefore still be there when C's are deleted.
            inner = QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2)")
                        .arg(path[j - 1].table, join.join(QStringLiteral(" AND ")));
        }
        out << QStringLiteral("DELETE FROM %1 WHERE %2").arg(path.back().table, inner);
        path.pop_back();
    }
}

} // namespace

// A session with company 0 works on all the companies listed for its user. If there are none the
// list is empty, which `companyCondition` turns into a condition no row meets.
Companies companiesOf(QSqlDatabase &db, const Session &session)
{
    if (session.company != 0)
        return {session.company};
    Companies out;
    QSqlQuery q = ServerSql::run(db, QStringLiteral("SELECT COD_EMPR FROM GN_UEMPR WHERE COD_USUA = :PST_USER "
                                                    "ORDER BY COD_EMPR"),
                                 {{QStringLiteral("PST_USER"), session.user}});
    while (q.next())
        out << q.value(0).toInt();
    return out;
}

QStringList expand(const QString &statement, const Companies &companies)
{
    const std::vector<Token> t = lex(statement);
    // Statements starting with another word come back as they are, with no condition added.
    if (t.empty() || t[0].kind != Token::Word ||
        (t[0].word != QLatin1String("UPDATE") && t[0].word != QLatin1String("DELETE")))
        return {statement};
    const bool isDelete = t[0].word == QLatin1String("DELETE");
    std::size_t i = 1;
    if (isDelete && isWord(t, i, "FROM"))
        ++i;
    const Schema::Table *table = i < t.size() && t[i].kind == Token::Word ? Schema::table(t[i].word) : nullptr;
    // Only an unquoted, unqualified name known to the schema passes, because the company condition
    // and the owned deletes are both derived from that table.
    if (!table || isPunct(t, i + 1, '.'))
        refuse(QStringLiteral("La sentencia debe nombrar después de %1 una tabla de la base de datos.")
                   .arg(isDelete ? QStringLiteral("DELETE") : QStringLiteral("UPDATE")));
    ++i;

    QString condition;
    QString head;
    if (isDelete) {
        // This also refuses an alias or a USING list, since the generated conditions refer to the
        // table by its own name.
        if (i < t.size() && !isWord(t, i, "WHERE"))
            refuse(QStringLiteral("Después de la tabla %1 la sentencia solo puede llevar su condición (WHERE).")
                       .arg(table->name));
        if (i < t.size())
            condition = statement.mid(t[i].end).trimmed();
        head = QStringLiteral("DELETE FROM ") + table->name;
    } else {
        if (!isWord(t, i, "SET"))
            refuse(QStringLiteral("Después de la tabla %1 la sentencia debe llevar SET.").arg(table->name));
        std::size_t where = t.size();
        // Only words outside parentheses count. In `SET A = (SELECT B FROM C WHERE D = 1) WHERE E
        // = 2` the inner FROM and WHERE have depth 1 and are passed over, and the search stops at
        // the last WHERE.
        for (std::size_t j = i + 1; j < t.size(); ++j)
            if (t[j].depth == 0 && t[j].kind == Token::Word) {
                if (t[j].word == QLatin1String("WHERE")) {
                    where = j;
                    break;
                }
                if (t[j].word == QLatin1String("FROM"))
                    refuse(QStringLiteral("Una actualización en grupo cambia una sola tabla: la sentencia no puede "
                                          "llevar FROM."));
            }
        // Each assignment starts with its column (maybe qualified by the table).
        bool start = true;
        for (std::size_t j = i + 1; j < where; ++j) {
            if (start) {
                std::size_t c = j;
                // In `T.A = 1` the column is two tokens further on than the table.
                if (isPunct(t, j + 1, '.'))
                    c = j + 2;
                // A quoted column or a list such as `(A, B) = ...` is refused here, because the
                // comparison with COD_EMPR below needs a plain word.
                if (c >= where || t[c].kind != Token::Word)
                    refuse(QStringLiteral("Cada asignación de la sentencia debe empezar por el nombre de su columna."));
                if (t[c].word == QLatin1String("COD_EMPR"))
                    refuse(QStringLiteral("Una actualización en grupo no puede cambiar la empresa (COD_EMPR) de los "
                                          "registros."));
                start = false;
            }
            // The comma in `A = COALESCE(B, 0), C = 1` that starts a new assignment is the second
            // one; the first has depth 1.
            if (t[j].depth == 0 && isPunct(t, j, ','))
                start = true;
        }
        head = (where < t.size() ? statement.left(t[where].start) : statement).trimmed();
        if (where < t.size())
            condition = statement.mid(t[where].end).trimmed();
    }

    QStringList conditions;
    // The parentheses keep an OR in the condition from escaping the AND with the company. The line
    // break before the closing one matters when the condition ends in a `--` comment, which would
    // otherwise swallow it.
    if (!condition.isEmpty())
        conditions << QStringLiteral("(\n%1\n)").arg(condition);
    const QString company = companyCondition(*table, companies);
    if (!company.isEmpty())
        conditions << company;
    const QString where = conditions.join(QStringLiteral(" AND "));

    QStringList out;
    if (isDelete) {
        std::vector<Step> path{{table->name, {}}};
        ownedDeletes(path, where, out);
    }
    // The statement on the named table itself goes last, after the deletes that look up its rows.
    out << (where.isEmpty() ? head : head + QStringLiteral(" WHERE ") + where);
    return out;
}

// The list mixes statements with values: a text with one parameter is followed by its value.
QVariantList expandAll(const QVariantList &statements, const Companies &companies)
{
    QVariantList out;
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const QVariant &s = statements.at(i);
        if (s.typeId() != QMetaType::QString) {
            out << s;
            continue;
        }
        const QString text = s.toString();
        const QStringList names = ServerSql::parameterNames(text);
        if (names.size() > 1 || (names.size() == 1 && i + 1 >= statements.size())) {
            // Left for the execution to refuse as it stands.
            out << s;
            continue;
        }
        const bool withValue = names.size() == 1;
        // Advancing `i` here keeps the loop from reading the value as the next statement.
        const QVariant value = withValue ? statements.at(++i) : QVariant();
        for (const QString &e : expand(text, companies)) {
            out << e;
            // The value is repeated for each statement that uses the parameter. A DELETE with
            // value 7 on a table with one detail becomes the detail's delete, 7, the table's
            // delete, 7.
            if (withValue && !ServerSql::parameterNames(e).isEmpty())
                out << value;
        }
    }
    return out;
}

} // namespace GroupStatement
