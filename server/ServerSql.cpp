/*
 * Runs SQL for the application server: checks a text, binds its named parameters and raises
 * failures as exceptions. `scan` is the base: the single-statement check, the list of names and
 * the rewriting to numbered placeholders all use its positions, so they agree on what lies in
 * quotes and comments. Values pass through `valueFor` and `typedValue`, where the prefix of a
 * parameter's name picks the type. `nextNumber`, `loadAssociates` and, without PostgreSQL session
 * settings, `executeStatements` open their own transaction, so the connection should not already
 * be in one. The last two report an Exception in their result instead of throwing it.
 */
#include "server/ServerSql.h"
#include "server/StatementError.h"

#include "platform/Exceptions.h"
#include "server/CommandText.h"
#include "server/PgClientSql.h"
#include "server/Schema.h"
#include "server/SqliteGuard.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <cmath>
#include <list>
#include <optional>
#include <map>
#include <vector>

namespace ServerSql {
namespace {

bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// What one walk of a text finds. Positions index the original text; names are in upper case, in
// text order, with one entry for each place they are written, so a repeated parameter appears
// repeatedly.
struct Scan {
    QList<int> semicolons;           // outside quotes and comments
    QList<QPair<int, QString>> names; // parameter names and their colon's position
    int lastSignificant = -1;        // last character outside blanks and comments
};

// Walks the text the way the engines read it: quoted strings (with doubled
// quotes, backslashes in E'' strings), quoted names, dollar-quoted strings,
// line and block comments.
Scan scan(const QString &s)
{
    Scan out;
    const int n = int(s.size());
    int i = 0;
    // Throws, so the code after each call can take `end` as a position that was found.
    auto unterminated = [](const char *what) {
        throw EDatabaseError(QStringLiteral("Malformed SQL: unterminated %1").arg(QLatin1String(what)));
    };
    while (i < n) {
        const QChar c = s.at(i);
        // Comments leave `lastSignificant` alone, so one after a closing semicolon does not count
        // as a second statement. The line's end is left for the blank branch below.
        if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
            // PostgreSQL ends a line comment at a carriage return as well.
            while (i < n && s.at(i) != QLatin1Char('\n') && s.at(i) != QLatin1Char('\r'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
            const int end = int(s.indexOf(QLatin1String("*/"), i + 2));
            if (end < 0)
                unterminated("comment");
            i = end + 2;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Provisional: the quoted and parameter branches below move it on to the last character of
        // what they skip.
        out.lastSignificant = i;
        if (c == QLatin1Char('\'')) {
            const int end = int(CommandText::quotedTextEnd(s, i, CommandText::opensEscapedText(s, i)));
            if (end < 0)
                unterminated("quoted text");
            out.lastSignificant = end - 1;
            i = end;
            continue;
        }
        if (c == QLatin1Char('"')) {
            // A doubled quote needs no case of its own: "a""b" is walked as two quoted names side
            // by side and ends at the same place.
            const int end = int(s.indexOf(QLatin1Char('"'), i + 1));
            if (end < 0)
                unterminated("quoted name");
            out.lastSignificant = end;
            i = end + 1;
            continue;
        }
        // A dollar sign inside an identifier, as in a$b$c, opens no quoted text, so the character
        // before it is checked first.
        if (c == QLatin1Char('$') && (i == 0 || !isIdentChar(s.at(i - 1)))) {
            const QString tag = CommandText::dollarQuoteAt(s, i);
            if (!tag.isEmpty()) {
                const int end = int(s.indexOf(tag, i + tag.size()));
                if (end < 0)
                    unterminated("dollar-quoted text");
                i = end + int(tag.size());
                out.lastSignificant = i - 1;
                continue;
            }
        }
        if (c == QLatin1Char(':')) {
            // A double colon is PostgreSQL's cast. Skipping both characters keeps x::date from
            // being read as a parameter named DATE.
            if (i + 1 < n && s.at(i + 1) == QLatin1Char(':')) {
                i += 2;
                continue;
            }
            // A name starts with a letter or underscore, so the colon of an array slice such as
            // [1:2] stays plain text.
            if (i + 1 < n && (s.at(i + 1).isLetter() || s.at(i + 1) == QLatin1Char('_'))) {
                int j = i + 1;
                while (j < n && isIdentChar(s.at(j)))
                    ++j;
                out.names.append({i, s.mid(i + 1, j - i - 1).toUpper()});
                out.lastSignificant = j - 1;
                i = j;
                continue;
            }
        }
        if (c == QLatin1Char(';'))
            out.semicolons.append(i);
        ++i;
    }
    return out;
}

// Callers go on as if this cannot return, so `raise` has to throw. The message is taken from the
// query, which must still hold its error.
[[noreturn]] void fail(const QSqlQuery &q, const QString &sql)
{
    StatementError::raise(q.lastError().text(), sql.trimmed());
}

// Runs a statement of the server's own, with values bound by position to its question marks. There
// is no single-statement check and no conversion by name here: values go to the driver as they
// are. The query comes back before its first row, so callers call next() first.
QSqlQuery exec(QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        fail(q, sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        fail(q, sql);
    return q;
}

// Plain decimal text of a number: 12.0 -> "12", 12.5 -> "12.5".
QString numberText(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        // The finite test comes first because casting an infinity or NaN to an integer is
        // undefined. The bound lies just under 2^53 (about 9.007e15), up to which a double holds
        // whole numbers exactly.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return QString::number(qint64(d));
        // Seventeen significant digits are enough to read the same double back.
        return QString::number(d, 'g', 17);
    }
    return v.toString();
}

// Goes by the stored type, not by whether the value converts: the text "12" is not a number here,
// so `typedValue` trims and parses it as text.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Dates become the value SqlDialect gives for SQLite, whatever the connection's engine, which this
// function is not told. Other values pass unchanged.
QVariant bindable(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        return SqlDialect::toDb(v, ColType::DateTime, Engine::Sqlite);
    return v;
}

} // namespace

// Allows a semicolon only as the last significant character. In "SELECT 1; -- end" it stands at 8
// and so does the last significant character, so the text passes. In "SELECT 1; SELECT 2" the last
// one is at 17, and 8 < 17 refuses it. A second semicolon straight after the first is refused too.
void requireSingleStatement(const QString &sql)
{
    const QString refusal = CommandText::controlCharacterRefusal(sql);
    if (!refusal.isEmpty())
        throw EDatabaseError(refusal);
    const Scan s = scan(sql);
    for (int p : s.semicolons)
        if (p < s.lastSignificant)
            throw EDatabaseError(QStringLiteral("Solo se permite una sentencia SQL por consulta"));
}

// Distinct names in upper case, in order of first appearance: ":b, :a, :B" gives B, A.
// `numberedParameters` takes its numbers from this order.
QStringList parameterNames(const QString &sql)
{
    QStringList out;
    for (const auto &n : scan(sql).names)
        if (!out.contains(n.second))
            out << n.second;
    return out;
}

QVariant typedValue(const QString &name, const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    const QString upper = name.toUpper();
    if (upper.startsWith(QLatin1String("PSM_")) || upper.startsWith(QLatin1String("PIN_"))) {
        bool ok = false;
        qlonglong n = 0;
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            const double d = value.toDouble();
            ok = d == std::floor(d);
            n = qlonglong(d);
        } else {
            n = value.toString().trimmed().toLongLong(&ok);
        }
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value.toString()));
        return n;
    }
    if (upper.startsWith(QLatin1String("PFL_"))) {
        bool ok = false;
        const double d = isNumber(value) ? value.toDouble(&ok) : value.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(value.toString()));
        return d;
    }
    if (upper.startsWith(QLatin1String("PST_")))
        return isNumber(value) ? numberText(value) : bindable(value).toString();
    return bindable(value);
}

// Rewrites named parameters as PostgreSQL's numbered ones and hands back in `names` the name
// behind each number. "A = :X OR B = :x" becomes "A = $1 OR B = $1" with the single name X, so a
// caller supplies one value per distinct name, in that order.
QString numberedParameters(const QString &sql, QStringList &names)
{
    names = parameterNames(sql);
    const Scan scanned = scan(sql);
    QString out;
    qsizetype from = 0;
    for (const auto &n : scanned.names) {
        out += QStringView(sql).mid(from, n.first - from);
        out += QLatin1Char('$') + QString::number(names.indexOf(n.second) + 1);
        // Past the colon and the name; the next piece of plain text is copied from here.
        from = n.first + 1 + n.second.size();
    }
    out += QStringView(sql).mid(from);
    return out;
}

// Finds a parameter's value, ignoring case and accepting a leading colon in the given name. The
// loop does not stop at a match, so the last of several wins. A name that is not given yields a
// null, not an error.
QVariant valueFor(const QString &name, const Params &params)
{
    QVariant value;
    for (const auto &p : params)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0 ||
            (p.first.startsWith(QLatin1Char(':')) && p.first.mid(1).compare(name, Qt::CaseInsensitive) == 0))
            value = p.second;
    return typedValue(name, value);
}

namespace {

// run() into a query the caller keeps: a failed statement's query must live
// until its transaction is rolled back (PostgreSQL refuses to free it before).
// A client's text is compiled and run under the embedded engine's
// authorizer (a client's reads go through SqliteRead.h).
enum class Origin { Server, Client };

void runInto(QSqlQuery &q, const QString &sql, const Params &params, Origin origin = Origin::Server)
{
    requireSingleStatement(sql);
    // Held until the function returns, so both the preparing and the running of a client's text
    // fall within the scope.
    std::optional<SqliteGuard::ClientTextScope> clientText;
    if (origin != Origin::Server)
        clientText.emplace();
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        fail(q, sql);
    const Scan s = scan(sql);
    for (const QString &name : parameterNames(sql)) {
        const QVariant value = valueFor(name, params);
        // Bound under the name as the text writes it (drivers match it exactly).
        for (const auto &n : s.names)
            if (n.second == name) {
                // Cut from the text itself: for ":Pin_A" the scanned name is PIN_A, but the bound
                // placeholder is ":Pin_A". The extra character is the colon.
                q.bindValue(sql.mid(n.first, name.size() + 1), value);
                break;
            }
    }
    if (!q.exec())
        fail(q, sql);
}

} // namespace

// For the server's own texts with named parameters. It opens no transaction, so the statement
// joins whichever one the connection is in.
QSqlQuery run(QSqlDatabase &db, const QString &sql, const Params &params)
{
    QSqlQuery q(db);
    runInto(q, sql, params);
    return q;
}

// The database's local time in whole seconds on either engine, taken from its clock and not from a
// Qt call.
QDateTime serverTime(QSqlDatabase &db)
{
    const bool pg = SqlDialect::engineOf(db) == Engine::Postgres;
    QSqlQuery q = exec(db, pg ? QStringLiteral("SELECT LOCALTIMESTAMP(0)")
                              : QStringLiteral("SELECT datetime('now', 'localtime')"));
    if (!q.next())
        throw EDatabaseError(QStringLiteral("The database gave no time"));
    return SqlDialect::fromDb(q.value(0), ColType::DateTime).toDateTime();
}

// Hands out the next number of a column from its counter row in GN_CORMT, in a transaction of its
// own. It returns -1, with the counter left as it was, when the number is already used in the
// table. Unknown tables, and columns that are not integers, throw before anything is touched.
int nextNumber(QSqlDatabase &db, int company, const QString &tableName, const QString &columnName)
{
    const Schema::Table *t = Schema::table(tableName);
    const Schema::Column *c = t ? Schema::column(*t, columnName) : nullptr;
    if (!c || (c->type != ColType::Integer && c->type != ColType::SmallInt))
        throw EDatabaseError(QStringLiteral("No numbered column %1.%2").arg(tableName, columnName));
    if (!db.transaction())
        throw EDatabaseError(db.lastError().text());
    try {
        // The schema's spelling, not the caller's, so names given in another case reach the same
        // counter row. The statements below splice in the same names, so no caller's text enters
        // them.
        const QVariantList key{company, t->name, c->name};
        // The update takes the counter's lock first, so two servers never hand
        // out the same number.
        QSqlQuery up = exec(db, QStringLiteral("UPDATE GN_CORMT SET VAL_CORM = VAL_CORM + 1 "
                                               "WHERE COD_EMPR = ? AND NOM_TABL = ? AND NOM_CAMP = ?"),
                            key);
        int next = 0;
        // No counter row yet: start after the column's highest value. With 41 as the highest the
        // result is 42; on an empty table MAX gives null, read as 0, and the result is 1.
        if (up.numRowsAffected() == 0) {
            QSqlQuery mx = exec(db, QStringLiteral("SELECT MAX(%1) FROM %2").arg(c->name, t->name));
            next = (mx.next() ? mx.value(0).toInt() : 0) + 1;
            exec(db, QStringLiteral("INSERT INTO GN_CORMT (COD_EMPR, NOM_TABL, NOM_CAMP, VAL_CORM) VALUES (?, ?, ?, ?)"),
                 key + QVariantList{next});
        } else {
            // Read in the same transaction as the update, so it sees the increased value while the
            // row is still held.
            QSqlQuery cur = exec(db, QStringLiteral("SELECT VAL_CORM FROM GN_CORMT "
                                                    "WHERE COD_EMPR = ? AND NOM_TABL = ? AND NOM_CAMP = ?"),
                                 key);
            cur.next();
            next = cur.value(0).toInt();
        }
        QSqlQuery used = exec(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(t->name, c->name), {next});
        used.next();
        if (used.value(0).toInt() > 0) {
            // Also undoes the step or the new row made above.
            db.rollback();
            return -1;
        }
        if (!db.commit())
            throw EDatabaseError(db.lastError().text());
        return next;
    } catch (...) {
        db.rollback();
        throw;
    }
}

// Runs a client's list of INSERT, UPDATE and DELETE statements, in which the value of a
// statement's one parameter follows it in the list: "DELETE T WHERE A = :PIN_A", 5, "UPDATE ..."
// makes two items. The whole list is checked before any statement runs, so a refused one leaves
// the database untouched. Without `pg` the items then run in one transaction, all or none. A
// failure comes back as status 1 with its message.
ExecResult executeStatements(QSqlDatabase &db, const QVariantList &statements,
                             const std::function<QString(const QString &sql)> &guard,
                             const PgClientSql::SessionSettings *pg)
{
    static const QRegularExpression verb(QStringLiteral("^\\s*(INSERT|UPDATE|DELETE)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Turns "DELETE T" into "DELETE FROM T". The second lookahead wants a letter right after the
    // blanks: without it, "DELETE  FROM T" with two blanks could match by giving one back, and
    // would get a second FROM.
    static const QRegularExpression deleteWithoutFrom(
        QStringLiteral("^(\\s*DELETE)\\s+(?!FROM\\b)(?=[A-Za-z_])"), QRegularExpression::CaseInsensitiveOption);
    struct Item {
        QString sql;
        QString name;
        QVariant value;
    };
    std::vector<Item> items;
    ExecResult result;
    try {
        for (int i = 0; i < statements.size(); ++i) {
            Item item;
            item.sql = statements.at(i).toString().trimmed();
            // Only an empty entry in a statement's place is skipped; an empty value after a
            // parameter is taken with its statement below.
            if (item.sql.isEmpty())
                continue;
            requireSingleStatement(item.sql);
            if (!verb.match(item.sql).hasMatch())
                throw EDatabaseError(QStringLiteral("Solo se pueden ejecutar sentencias INSERT, UPDATE y DELETE"));
            // The guard sees the client's text before FROM is put in, so it has to cope with both
            // forms of DELETE.
            if (guard) {
                const QString refusal = guard(item.sql);
                if (!refusal.isEmpty())
                    throw EDatabaseError(refusal);
            }
            item.sql.replace(deleteWithoutFrom, QStringLiteral("\\1 FROM "));
            const QStringList names = parameterNames(item.sql);
            if (names.size() > 1)
                throw EDatabaseError(QStringLiteral("A statement may name one parameter only: %1").arg(item.sql));
            if (names.size() == 1) {
                if (i + 1 >= statements.size())
                    throw EDatabaseError(QStringLiteral("No value for the parameter %1").arg(names.first()));
                item.name = names.first();
                // Steps over the value, so the loop does not take it for the next statement.
                item.value = statements.at(++i);
            }
            items.push_back(item);
        }
        if (pg) {
            std::vector<PgClientSql::Request> requests;
            for (const Item &item : items) {
                PgClientSql::Request r{item.sql, {}};
                if (!item.name.isEmpty())
                    r.params.append({item.name, item.value});
                requests.push_back(std::move(r));
            }
            PgClientSql::execute(db, requests, *pg);
            return result;
        }
        if (!db.transaction())
            throw EDatabaseError(db.lastError().text());
        // Declared outside the inner try, so a failed query is still alive when the rollback runs.
        // A list, because growing it does not move the queries already in it.
        std::list<QSqlQuery> queries;
        try {
            for (const Item &item : items) {
                Params p;
                if (!item.name.isEmpty())
                    p.append({item.name, item.value});
                runInto(queries.emplace_back(db), item.sql, p, Origin::Client);
            }
        } catch (...) {
            db.rollback();
            throw;
        }
        if (!db.commit())
            throw EDatabaseError(db.lastError().text());
    } catch (const Exception &e) {
        result.status = 1;
        result.message = e.message();
    }
    return result;
}

// Adds to BP_SINDA the active employees who pay into `entity` and are not yet in the union, each
// under the branch that covers their place in the company's tree. Nodes and branches are read into
// maps first, then each candidate is matched in memory and the rows are inserted, all in one
// transaction. Candidates without a branch are only counted.
LoadResult loadAssociates(QSqlDatabase &db, int company, int entity, int unionNumber, const QString &user)
{
    LoadResult r;
    bool inTransaction = false;
    try {
        const QDateTime now = serverTime(db);
        if (!db.transaction())
            throw EDatabaseError(db.lastError().text());
        inTransaction = true;
        QSqlQuery u = exec(db, QStringLiteral("SELECT COD_ENTI FROM BP_SINDI WHERE COD_EMPR = ? AND RMT_SIND = ?"),
                           {company, unionNumber});
        if (!u.next())
            throw EDatabaseError(QStringLiteral("El sindicato %1 no existe en la empresa %2").arg(unionNumber).arg(company));

        // Section-capable nodes of the company's trees, in node order.
        struct Node {
            int level, code, rmt;
        };
        // Keyed by tree code and trimmed identifier, as candidates are looked up; blanks at the
        // ends would otherwise keep equal identifiers apart.
        std::map<std::pair<int, QString>, std::vector<Node>> nodes;
        QSqlQuery n = exec(db, QStringLiteral(
            "SELECT A.COD_ARBO, A.IDE_ARBO, A.RMT_ANIV, A.NUM_NIVE, A.COD_NIVE "
            "FROM GN_ANIVE A, GN_NIVEL B, GN_INFSC C "
            "WHERE A.COD_EMPR = B.COD_EMPR AND A.COD_ARBO = B.COD_ARBO AND A.IDE_ARBO = B.IDE_ARBO "
            "AND A.NUM_NIVE = B.NUM_NIVE AND A.COD_NIVE = B.COD_NIVE AND A.IDE_NIVE = B.IDE_NIVE "
            "AND B.COD_EMPR = C.COD_EMPR AND B.COD_ARBO = C.COD_ARBO AND B.IDE_ARBO = C.IDE_ARBO "
            "AND B.NUM_NIVE = C.NUM_NIVE AND B.COD_NIVE = C.COD_NIVE AND A.COD_EMPR = ? "
            "ORDER BY A.COD_ARBO, A.IDE_ARBO, A.RMT_ANIV"), {company});
        while (n.next())
            nodes[{n.value(0).toInt(), n.value(1).toString().trimmed()}].push_back(
                {n.value(3).toInt(), n.value(4).toInt(), n.value(2).toInt()});

        // The union's branches by section.
        QHash<QString, int> branchOf;
        QSqlQuery s = exec(db, QStringLiteral("SELECT RMT_REGI, COD_ARBO, IDE_ARBO, RMT_NIVE FROM BP_SINDS "
                                              "WHERE COD_EMPR = ? AND RMT_SIND = ? ORDER BY RMT_REGI"),
                           {company, unionNumber});
        auto sectionKey = [](int tree, const QString &id, int rmt) {
            return QStringLiteral("%1|%2|%3").arg(tree).arg(id.trimmed()).arg(rmt);
        };
        while (s.next()) {
            const QString k = sectionKey(s.value(1).toInt(), s.value(2).toString(), s.value(3).toInt());
            // The first branch read keeps a section that several share; by the query's order that
            // is the one with the lowest RMT_REGI.
            if (!branchOf.contains(k))
                branchOf.insert(k, s.value(0).toInt());
        }

        // Members not yet associated, lowest contract first.
        QSqlQuery m = exec(db, QStringLiteral(
            "SELECT DISTINCT B.COD_EMPL, B.NRO_CONT, B.COD_ARBO, B.IDE_ARBO, B.COD_NIV1, B.COD_NIV2, B.COD_NIV3, "
            "B.COD_NIV4, B.COD_NIV5, B.COD_NIV6, B.COD_NIV7 "
            "FROM BI_EMPLE A, NM_CUENT D, NM_CONTR B "
            "WHERE A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL "
            "AND B.COD_EMPR = D.COD_EMPR AND B.COD_EMPL = D.COD_EMPL AND B.NRO_CONT = D.NRO_CONT "
            "AND A.COD_EMPR = ? AND B.IND_ACTI = 'A' "
            "AND D.TIP_ENTI IN ('SIN', 'COR', 'CPS', 'CPP', 'INT') AND D.COD_ENTI = ? "
            "AND NOT EXISTS (SELECT 1 FROM BP_SINDA S WHERE S.COD_EMPR = B.COD_EMPR "
            "AND S.RMT_SIND = ? AND S.COD_EMPL = B.COD_EMPL) "
            "ORDER BY B.COD_EMPL, B.NRO_CONT"), {company, entity, unionNumber});
        struct Candidate {
            double employee;
            QString contract;
            int tree = 0, regi = 0, rmt = 0;
            QString treeId;
        };
        // Gathered before any insert, so the query above, which itself reads BP_SINDA, has
        // finished when rows are added to that table.
        std::vector<Candidate> toAdd;
        double last = -1;
        while (m.next()) {
            const double employee = m.value(0).toDouble();
            // Rows come ordered by employee, so further contracts follow directly. The first one
            // decides: if it finds no branch, the employee is counted as without one and later
            // contracts are not tried.
            if (employee == last)
                continue; // one contract per employee
            last = employee;
            if (m.value(2).isNull() || m.value(3).toString().trimmed().isEmpty()) {
                ++r.withoutBranch;
                continue;
            }
            Candidate c{employee, m.value(1).toString(), m.value(2).toInt(), 0, 0, m.value(3).toString().trimmed()};
            const auto it = nodes.find({c.tree, c.treeId});
            bool placed = false;
            if (it != nodes.end()) {
                for (const Node &node : it->second) {
                    if (node.level < 1 || node.level > 7)
                        continue;
                    // Columns 4 to 10 hold COD_NIV1 to COD_NIV7, so level 1 reads column 4 and
                    // level 7 column 10. The range check above keeps the index inside them.
                    const QVariant v = m.value(3 + node.level);
                    if (v.isNull() || v.toInt() != node.code)
                        continue;
                    // The first matching node decides.
                    const auto b = branchOf.constFind(sectionKey(c.tree, c.treeId, node.rmt));
                    if (b != branchOf.constEnd()) {
                        c.regi = *b;
                        c.rmt = node.rmt;
                        placed = true;
                    }
                    break;
                }
            }
            if (placed)
                toAdd.push_back(c);
            else
                ++r.withoutBranch;
        }

        QSqlQuery ins(db);
        if (!ins.prepare(QStringLiteral(
                "INSERT INTO BP_SINDA (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, RMT_REGI, COD_EMPL, "
                "NRO_CONT, EST_VIGE, COD_ARBO, IDE_ARBO, RMT_NIVE, MAN_FUEF) "
                "VALUES (?, ?, 'A', ?, ?, ?, ?, ?, 'A', ?, ?, ?, 'N')")))
            fail(ins, QStringLiteral("INSERT INTO BP_SINDA"));
        for (const Candidate &c : toAdd) {
            // In the order of the ten question marks; the fixed columns of the INSERT have none.
            // The same `now` stamps every row of the load.
            const QVariantList values{user.left(8), SqlDialect::dateTimeText(now), company, unionNumber, c.regi,
                                      c.employee, c.contract, c.tree, c.treeId, c.rmt};
            for (int i = 0; i < values.size(); ++i)
                ins.bindValue(i, values.at(i));
            if (!ins.exec())
                fail(ins, QStringLiteral("INSERT INTO BP_SINDA"));
            ++r.added;
        }
        if (!db.commit())
            throw EDatabaseError(db.lastError().text());
        // Cleared only after the commit has succeeded, so a failed commit is still rolled back
        // below.
        inTransaction = false;
        r.ok = true;
        r.message = QStringLiteral("Asociados cargados: %1").arg(r.added);
        if (r.withoutBranch > 0)
            r.message += QStringLiteral(". Sin regional que cubra su dependencia: %1").arg(r.withoutBranch);
    } catch (const Exception &e) {
        if (inTransaction)
            db.rollback();
        r.ok = false;
        // The rollback took back the inserted rows, so the counts must not report them.
        r.added = 0;
        r.withoutBranch = 0;
        r.message = e.message();
    } catch (...) {
        if (inTransaction)
            db.rollback();
        throw;
    }
    return r;
}

} // namespace ServerSql
