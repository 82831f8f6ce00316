/*
 * Builds the SQL that records changed rows and the query that reads the record back. The schema
 * description decides which tables are recorded; SQLite gets temporary triggers on each
 * connection, PostgreSQL one trigger function per table, and both fill the same history columns.
 * On SQLite the triggers take the user from a one-row session table that setSqliteSession updates,
 * attaching the triggers first if needed; on PostgreSQL they join the backend's session record.
 * Triggers and keyText must render a key alike, or a search by key misses its rows.
 */
#include "server/AuditTrail.h"
#include "server/StatementError.h"

#include "platform/Exceptions.h"
#include "server/SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>

namespace AuditTrail {
namespace {

QString table() { return QString::fromLatin1(kTable); }

// Text without values runs unprepared. With values, ok stops the chain at the first step that
// fails, so the error raised is that step's own.
void exec(QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(db);
    bool ok;
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        for (int i = 0; ok && i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        ok = ok && q.exec();
    }
    if (!ok)
        StatementError::raise(q.lastError().text(), sql);
}

// SQLite: one column's value in the key text, as PostgreSQL's trigger
// renders it too (a whole float without a fraction).
QString sqliteKeyValue(const Schema::Column &c, const QString &row)
{
    const QString v = row + QLatin1Char('.') + c.name;
    // Fifteen significant digits without trailing zeros, so 12.0 becomes 12, the same as keyText
    // makes of it.
    if (c.type == ColType::Float)
        return QStringLiteral("coalesce(printf('%.15g', %1), '')").arg(v);
    // A null operand would turn the whole chain of || into null, so a missing value is rendered as
    // empty text.
    return QStringLiteral("coalesce(%1, '')").arg(v);
}

QString sqliteKey(const Schema::Table &t, const QString &row)
{
    // The result is an SQL expression that the trigger evaluates. For a key of COD_EMPR and NUM
    // holding 1 and 7 it yields COD_EMPR=1|NUM=7, the bar standing before each part but the first.
    QStringList parts;
    for (const QString &k : t.key)
        parts << QStringLiteral("'%1%2=' || %3")
                     .arg(parts.isEmpty() ? QString() : QStringLiteral("|"), k, sqliteKeyValue(*Schema::column(t, k), row));
    return parts.join(QStringLiteral(" || "));
}

QString sqliteRow(const Schema::Table &t, const QString &row)
{
    // Names and values alternate as json_object takes them. A null column stays a JSON null here,
    // while the key text shows it as empty.
    QStringList parts;
    for (const Schema::Column &c : t.columns) {
        const QString v = row + QLatin1Char('.') + c.name;
        // JSON holds no binary values: their hexadecimal text, as PostgreSQL's
        // "\x" form without its prefix.
        parts << QStringLiteral("'%1', %2").arg(c.name, c.type == ColType::Blob ? QStringLiteral("lower(hex(%1))").arg(v) : v);
    }
    return QStringLiteral("json_object(%1)").arg(parts.join(QStringLiteral(", ")));
}

} // namespace

bool isAudited(const Schema::Table &t)
{
    // Writing history must not itself make history.
    if (t.name == table())
        return false;
    // The company must be a required column because each history row copies it from the changed
    // row, and historySql filters by it: a row with a null company would be found by no session.
    const Schema::Column *company = Schema::column(t, QStringLiteral("COD_EMPR"));
    return company && company->required && Schema::column(t, QStringLiteral("ACT_USUA"));
}

std::vector<const Schema::Table *> auditedTables()
{
    std::vector<const Schema::Table *> out;
    for (const Schema::Table &t : Schema::tables())
        if (isAudited(t))
            out.push_back(&t);
    return out;
}

QString keyText(const Schema::Table &t, const QList<QVariant> &values)
{
    QStringList parts;
    // Stops at the shorter list, so fewer values give the leading part of a key: 1 alone for
    // COD_EMPR and NUM gives COD_EMPR=1, which historySql also matches against the longer keys
    // below it.
    for (int i = 0; i < t.key.size() && i < values.size(); ++i) {
        const Schema::Column *c = Schema::column(t, t.key.at(i));
        const QVariant &v = values.at(i);
        QString text;
        // A null leaves the text empty, so its part reads COL= and the parts after it keep their
        // place.
        if (!v.isNull())
            text = c && c->type == ColType::Float ? QString::number(v.toDouble(), 'g', 15) : v.toString();
        parts << t.key.at(i) + QLatin1Char('=') + text;
    }
    return parts.join(QLatin1Char('|'));
}

QStringList sqliteStatements()
{
    const QString session = QString::fromLatin1(kSessionTable);
    QStringList out;
    // Together these leave exactly one row of nulls, also when run again. That row has to exist,
    // since setSqliteSession only updates it.
    out << QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (USU_SESI TEXT, DIR_SESI TEXT)").arg(session)
        << QStringLiteral("DELETE FROM temp.%1").arg(session)
        << QStringLiteral("INSERT INTO temp.%1 (USU_SESI, DIR_SESI) VALUES (NULL, NULL)").arg(session);
    // The canonical date-time text: a time of midnight is the date alone.
    // The local time is looked up once per row (each 'localtime' asks the
    // C library for the zone), the session's user and address read in the
    // same step; a session table without its row leaves them null.
    const QString now = QStringLiteral("CASE WHEN substr(z.h, 12) = '00:00:00' THEN substr(z.h, 1, 10) ELSE z.h END");
    const QString who = QStringLiteral("FROM (SELECT datetime('now', 'localtime') AS h) AS z LEFT JOIN temp.%1 AS w")
                            .arg(session);
    for (const Schema::Table *t : auditedTables()) {
        // The row field names the record that supplies the key and the company; before and after
        // tell which JSON images are kept.
        struct Op {
            const char *event, *code, *row;
            bool before, after;
        };
        // An update takes its key from NEW, so a change of the key itself is filed under the new
        // key, with the old one visible in the image before.
        for (const Op &op : {Op{"INSERT", "I", "NEW", false, true}, Op{"UPDATE", "U", "NEW", true, true},
                             Op{"DELETE", "D", "OLD", true, false}}) {
            const QString row = QString::fromLatin1(op.row);
            // For a table CLIENTE the insert trigger is zelta_hist_cliente_i. Names must differ by
            // table and operation, because IF NOT EXISTS silently skips a name already taken.
            const QString name = QString::fromLatin1(kTriggerPrefix) + t->name.toLower() + QLatin1Char('_') +
                                 QString::fromLatin1(op.code).toLower();
            // The first arg call fills %1 to %9 and the second the two marks left, %10 and %11, so
            // the inserted texts must hold no numbered mark of their own.
            out << QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER %2 ON main.%3 BEGIN "
                                  "INSERT INTO %4 (TAB_HIST, CLA_HIST, OPE_HIST, ANT_HIST, NUE_HIST, USU_HIST, "
                                  "IPS_HIST, FEC_HIST, COD_EMPR) SELECT '%3', %5, '%6', %7, %8, w.USU_SESI, w.DIR_SESI, "
                                  "%9, %10.COD_EMPR %11; "
                                  "END")
                       .arg(name, QLatin1String(op.event), t->name, table(), sqliteKey(*t, row),
                            QLatin1String(op.code), op.before ? sqliteRow(*t, QStringLiteral("OLD")) : QStringLiteral("NULL"),
                            op.after ? sqliteRow(*t, QStringLiteral("NEW")) : QStringLiteral("NULL"), now)
                       .arg(row, who);
        }
    }
    return out;
}

QStringList postgresStatements(const QString &s)
{
    // The order counts: each function comes before the trigger that executes it, and each trigger
    // is dropped before it is created, so a second run does not fail on an existing name.
    QStringList out;
    // One function per table, its key written out: the rows come out with
    // the column names in lower case.
    out << QStringLiteral("DROP FUNCTION IF EXISTS %1.zelta_historia() CASCADE").arg(s);
    for (const Schema::Table *t : auditedTables()) {
        auto key = [&](const char *row) {
            QStringList parts;
            for (const QString &k : t->key)
                parts << QStringLiteral("'%1%2=' || coalesce(%3.%2::text, '')")
                             .arg(parts.isEmpty() ? QString() : QStringLiteral("|"), k, QLatin1String(row));
            return parts.join(QStringLiteral(" || "));
        };
        const QString function = QStringLiteral("%1.zelta_historia_%2()").arg(s, t->name.toLower());
        // One statement per change: the session's user and address joined
        // in by the backend's key (a row of none leaves them null), the rows
        // as JSON text built straight from the record (row_to_json, without
        // the binary form to_jsonb would build first).
        auto insert = [&](const char *op, const char *key, const char *before, const char *after, const char *row) {
            // The one-row subquery gives the join a left side, so the change is recorded even when
            // the backend has no session record. LOCALTIMESTAMP(0) is the transaction's start in
            // whole seconds, so the rows of one transaction share their time.
            return QStringLiteral(
                       "    INSERT INTO %1.%2 (TAB_HIST, CLA_HIST, OPE_HIST, ANT_HIST, NUE_HIST, USU_HIST, IPS_HIST, "
                       "FEC_HIST, COD_EMPR)\n"
                       "      SELECT '%3', %4, '%5', %6, %7, z.COD_USUA, z.DIR_SESI, LOCALTIMESTAMP(0), %8.COD_EMPR\n"
                       "      FROM (SELECT 1) AS uno LEFT JOIN %1.GN_SESIO z ON z.PID_SESI = pg_catalog.pg_backend_pid();\n")
                .arg(s, table(), t->name, QLatin1String(key), QLatin1String(op), QLatin1String(before),
                     QLatin1String(after), QLatin1String(row));
        };
        // These own the bytes behind the pointers handed to insert, so they must live until the
        // statement is built.
        const QByteArray newKey = key("NEW").toUtf8(), oldKey = key("OLD").toUtf8();
        // SECURITY DEFINER lets the trigger write history for a role that has no right to, and the
        // fixed search_path keeps the caller's setting out of name lookup. The returned NULL has
        // no effect in an AFTER trigger. The REVOKE does not stop the triggers, as PostgreSQL
        // checks the right to execute when a trigger is created.
        out << QStringLiteral(
                   "CREATE OR REPLACE FUNCTION %1 RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
                   "SET search_path = %2, pg_temp AS $f$\n"
                   "BEGIN\n"
                   "  IF TG_OP = 'UPDATE' THEN\n%3"
                   "  ELSIF TG_OP = 'INSERT' THEN\n%4"
                   "  ELSE\n%5"
                   "  END IF;\n"
                   "  RETURN NULL;\n"
                   "END $f$")
                   .arg(function, s,
                        insert("U", newKey.constData(), "row_to_json(OLD)::text", "row_to_json(NEW)::text", "NEW"),
                        insert("I", newKey.constData(), "NULL", "row_to_json(NEW)::text", "NEW"),
                        insert("D", oldKey.constData(), "row_to_json(OLD)::text", "NULL", "OLD"))
            << QStringLiteral("REVOKE ALL ON FUNCTION %1 FROM PUBLIC").arg(function)
            << QStringLiteral("DROP TRIGGER IF EXISTS zelta_historia ON %1.%2").arg(s, t->name)
            << QStringLiteral("CREATE TRIGGER zelta_historia AFTER INSERT OR UPDATE OR DELETE ON %1.%2 "
                              "FOR EACH ROW EXECUTE FUNCTION %3")
                   .arg(s, t->name, function);
    }
    return out;
}

void attachSqlite(QSqlDatabase &db)
{
    // Without the history table the triggers would have nowhere to write, and each change of a
    // recorded table would fail.
    if (SqlDialect::engineOf(db) != Engine::Sqlite || !Schema::existingTables(db).contains(table()))
        return;
    // On a connection already attached this resets the session row to nulls, so the user has to be
    // set again afterwards.
    for (const QString &sql : sqliteStatements())
        exec(db, sql);
}

void setSqliteSession(QSqlDatabase &db, const QString &user, const QString &address)
{
    if (SqlDialect::engineOf(db) != Engine::Sqlite)
        return;
    // A connection opened before the schema was created has no triggers yet:
    // they are attached now, or, without a history table, nothing is kept.
    auto attached = [&db] {
        // sqlite_temp_master lists only this connection's temporary objects, so a table of that
        // name in the database file does not count.
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = ?"));
        q.addBindValue(QLatin1String(kSessionTable));
        return q.exec() && q.next();
    };
    if (!attached()) {
        attachSqlite(db);
        if (!attached())
            return;
    }
    // An empty user or address is stored as null, the same state as the fresh row, so history
    // shows no user instead of an empty name.
    exec(db, QStringLiteral("UPDATE temp.%1 SET USU_SESI = ?, DIR_SESI = ?").arg(QLatin1String(kSessionTable)),
         {user.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(user),
          address.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(address)});
}

QString historySql(const QList<int> &companies, bool byTable, bool byKey)
{
    QStringList codes;
    for (int c : companies)
        codes << QString::number(c);
    // PostgreSQL rejects an empty IN list, while IN (NULL) is valid and matches no row: a session
    // without companies reads no history.
    if (codes.isEmpty())
        codes << QStringLiteral("NULL");
    QString sql = QStringLiteral("SELECT * FROM %1 WHERE COD_EMPR IN (%2)").arg(table(), codes.join(QStringLiteral(", ")));
    if (byTable)
        sql += QStringLiteral(" AND TAB_HIST = :PST_TAB_HIST");
    // The key COD_EMPR=1 has 10 characters, so the first 11 of a stored key are compared with
    // COD_EMPR=1| and COD_EMPR=1|NUM=7 is found, but COD_EMPR=12 is not. LIKE would treat the
    // underscores as wildcards.
    if (byKey)
        sql += QStringLiteral(" AND (CLA_HIST = :PST_CLA_HIST OR substr(CLA_HIST, 1, length(:PST_CLA_HIST) + 1) = "
                              ":PST_CLA_HIST || '|')");
    return sql + QStringLiteral(" ORDER BY RMT_HIST DESC");
}

} // namespace AuditTrail
