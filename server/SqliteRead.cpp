/*
 * Runs one read on an open SQLite connection and returns its rows as a DataPacket. The text is
 * looked up in the connection's statement cache and is compiled and checked only on a miss; its
 * named parameters are then bound and the first step is taken to learn the column types. After
 * that the packet is laid out and filled row by row under the row and byte limits. A statement
 * from the cache stays owned by the cache, so a read only borrows it and resets it on leaving.
 */
#include "server/SqliteRead.h"
#include "server/StatementError.h"

#include "platform/Exceptions.h"
#include "server/DataPackets.h"
#include "server/SqliteGuard.h"
#include "server/SqliteStatementCache.h"
#include "server/SqliteValues.h"

#include <QSqlDriver>
#include <cstring>
#include <memory>
#include <optional>
#include <sqlite3.h>

namespace SqliteRead {
namespace {

sqlite3 *connectionOf(const QSqlDatabase &db)
{
    // The handle's data is the address of the stored pointer, hence the extra dereference below.
    // The type name is compared first because the cast is only valid for SQLite's driver; another
    // driver gives null.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

struct StatementDeleter {
    void operator()(sqlite3_stmt *st) const { sqlite3_finalize(st); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// The engine's message as Qt's driver words it (its message, then what
// failed), and the statement.
[[noreturn]] void fail(sqlite3 *c, const char *what, const QString &sql)
{
    // The message is read from the connection before the exception unwinds, since the clean-up of
    // the statement makes further calls on that same connection.
    StatementError::raise(QStringLiteral("%1 %2").arg(QString::fromUtf8(sqlite3_errmsg(c)), QLatin1String(what)),
                          sql.trimmed());
}

// Binds one value as Qt's driver binds a QVariant of its type.
int bindValue(sqlite3_stmt *st, int index, const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return sqlite3_bind_null(st, index);
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::Bool: case QMetaType::Short: case QMetaType::UShort:
        return sqlite3_bind_int(st, index, v.toInt());
    // UInt goes the 64-bit way because its upper half does not fit a signed 32-bit integer:
    // 3000000000 would turn negative.
    case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        return sqlite3_bind_int64(st, index, v.toLongLong());
    case QMetaType::Double: case QMetaType::Float:
        return sqlite3_bind_double(st, index, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        // SQLITE_TRANSIENT makes the engine take its own copy: `bytes` is gone when this block
        // ends, long before the statement is stepped.
        return sqlite3_bind_blob64(st, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray text = v.toString().toUtf8();
        return sqlite3_bind_text64(st, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }
    }
}

} // namespace

bool available(const QSqlDatabase &db) { return connectionOf(db) != nullptr; }

DataPacket read(QSqlDatabase &db, const QString &sql, const ServerSql::Params &params, const QStringList &tables,
                const QString &keyTable, int maxRows, qint64 maxBytes, Origin origin)
{
    ServerSql::requireSingleStatement(sql);
    sqlite3 *c = connectionOf(db);
    if (!c)
        throw EDatabaseError(QStringLiteral("The embedded database is not open"));
    // The scope must open before the compile and last until the function returns: SQLite
    // recompiles a statement by itself while stepping when the schema has changed, and the
    // authorizer has to judge that compile too.
    std::optional<SqliteGuard::ClientTextScope> clientText;
    if (origin == Origin::Client)
        clientText.emplace();
    const QByteArray text = sql.toUtf8();
    // A statement is compiled once per connection and kept: the checks below
    // judged it when it was compiled, as the authorizer did.
    SqliteStatementCache &cache = SqliteStatementCache::of(db);
    // The origin is part of the key because the authorizer judges at compile time. With the bare
    // text as key, a client sending the same words as the server would get a statement compiled
    // without that judgement.
    const QByteArray key = (origin == Origin::Client ? QByteArrayLiteral("C") : QByteArrayLiteral("S")) + text;
    sqlite3_stmt *kept = cache.read(key);
    if (!kept) {
        sqlite3_stmt *raw = nullptr;
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(c, text.constData(), int(text.size()), &raw, &tail) != SQLITE_OK)
            fail(c, "Unable to execute statement", sql);
        Statement compiled(raw);
        // Text holding only blanks or comments compiles without error to a null statement.
        if (!compiled)
            throw EDatabaseError(QStringLiteral("La consulta está vacía: escriba una sentencia SELECT"));
        // Whatever follows the statement must be blanks or comments: the
        // engine compiles nothing from it.
        if (tail && *tail) {
            // A tail of "-- note" compiles to null and passes; after "SELECT 1; SELECT 2" the tail
            // gives a second statement and is refused, as is a tail that does not compile.
            // Finalizing a null `next` does nothing.
            sqlite3_stmt *next = nullptr;
            const int nextCompiled = sqlite3_prepare_v2(c, tail, -1, &next, nullptr);
            sqlite3_finalize(next);
            if (nextCompiled != SQLITE_OK || next)
                throw EDatabaseError(QStringLiteral("Solo se permite una sentencia SQL por consulta"));
        }
        // Only a client's text is put to this test. It runs before the statement is kept, so a
        // refused one never enters the cache and is compiled and refused again next time.
        if (origin == Origin::Client && !sqlite3_stmt_readonly(compiled.get()))
            throw EDatabaseError(QStringLiteral("La consulta modifica datos: aquí solo se leen registros con SELECT; "
                                                "use la edición del formulario para cambiarlos"));
        // Until here a throw finalizes the statement through `compiled`; from now on the cache
        // owns it.
        kept = compiled.release();
        cache.keepRead(key, kept);
    }
    // However the read ends, the statement lets go of its rows and values (an
    // unfinished statement would hold the database's read lock).
    struct Reset {
        sqlite3_stmt *st;
        ~Reset()
        {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
    } reset{kept};
    // SQLite numbers parameters from 1, and a name used twice has a single number, so one bind
    // serves both places.
    for (int i = 1, n = sqlite3_bind_parameter_count(kept); i <= n; ++i) {
        const char *name = sqlite3_bind_parameter_name(kept, i);
        // ":NAME" only; other marks stay unbound (null), as before.
        if (!name || name[0] != ':')
            continue;
        const QString parameter = QString::fromUtf8(name + 1);
        if (bindValue(kept, i, ServerSql::valueFor(parameter, params)) != SQLITE_OK)
            fail(c, "Unable to bind parameters", sql);
    }

    // The first step comes before the layout because a computed column has no declared type and is
    // typed by what its first row stores. For COUNT(*) that is SQLITE_INTEGER, hence Int; with no
    // row, -1 is passed instead.
    int step = sqlite3_step(kept);
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        fail(c, "Unable to fetch row", sql);
    const int columns = sqlite3_column_count(kept);
    QStringList names;
    std::vector<QMetaType::Type> metas;
    for (int i = 0; i < columns; ++i) {
        names << QString::fromUtf8(sqlite3_column_name(kept, i));
        metas.push_back(SqliteValues::metaOf(sqlite3_column_decltype(kept, i),
                                             step == SQLITE_ROW ? sqlite3_column_type(kept, i) : -1));
    }
    std::vector<DataPackets::ColumnPlan> plans;
    DataPacket packet = DataPackets::layout(names, metas, tables, keyTable, plans);
    std::vector<SqliteValues::ColumnValues> readers;
    readers.reserve(plans.size());
    // Each packet column has a reader of its own, as a reader remembers the last text of its
    // column.
    for (const DataPackets::ColumnPlan &plan : plans)
        readers.emplace_back(plan.column);
    DataPackets::ByteBudget budget(maxBytes);
    while (step == SQLITE_ROW) {
        DataPackets::requireRoom(packet, maxRows);
        Row row;
        row.reserve(plans.size());
        for (std::size_t f = 0; f < plans.size(); ++f) {
            // `source` is the column's index in the statement, which is what the C API wants; `f`
            // is its place in the packet.
            row.push_back(readers[f].next(kept, plans[f].source));
            budget.add(DataPackets::ByteBudget::sizeOf(row.back()));
        }
        packet.rows.push_back(std::move(row));
        step = sqlite3_step(kept);
        if (step != SQLITE_ROW && step != SQLITE_DONE)
            fail(c, "Unable to fetch row", sql);
    }
    DataPackets::typeComputedColumns(packet, plans);
    return packet;
}

} // namespace SqliteRead
