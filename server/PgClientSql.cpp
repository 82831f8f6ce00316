/*
 * Runs statements directly through libpq on the connection that Qt's PostgreSQL driver holds,
 * sending several commands in one round trip. read() puts a query in a read-only transaction and
 * rolls it back, execute() commits a list of statements as one, and RowPipeline works inside the
 * caller's transaction with a savepoint per row. Each turns its values into a Bound and queues
 * commands on a Pipeline, whose results come back in sending order, so a result is found by its
 * position. read() and RowPipeline share the session's PgStatementCache; execute() prepares
 * nothing.
 */
#include "server/PgClientSql.h"
#include "server/StatementError.h"

#include "platform/Exceptions.h"
#include "server/DataPackets.h"
#include "server/PgStatementCache.h"
#include "server/PgValues.h"

#include <QAtomicInt>
#include <QSqlDriver>
#include <cstring>
#include <libpq-fe.h>
#include <memory>

namespace PgClientSql {
namespace {

using namespace PgValues;

struct ResultDeleter {
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// PQstatus gives the state libpq last noticed and does not probe the server, so a link that has
// just dropped shows up as a failed send or result instead.
PGconn *requireConnection(const QSqlDatabase &db)
{
    PGconn *c = connectionOf(db);
    if (!c || PQstatus(c) != CONNECTION_OK)
        throw EDatabaseError(QStringLiteral("The PostgreSQL connection is not open"));
    return c;
}

QString connectionError(PGconn *c) { return QString::fromUtf8(PQerrorMessage(c)).trimmed(); }

// The values of one statement, as libpq takes them.
struct Bound {
    // data, types, formats and nulls grow together, one entry per parameter, so entry i describes
    // $i+1. Type 0 leaves the type for the server to infer; format 0 is text and 1 is binary.
    QByteArray sql;
    std::vector<QByteArray> data;
    std::vector<const char *> values;
    std::vector<int> lengths, formats;
    std::vector<Oid> types;
    std::vector<bool> nulls;

    void add(const QVariant &v, const QString &name)
    {
        nulls.push_back(v.isNull() || !v.isValid());
        if (nulls.back()) {
            data.emplace_back();
            types.push_back(0);
            formats.push_back(0);
            return;
        }
        switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::Short: case QMetaType::UShort: case QMetaType::LongLong:
        case QMetaType::UInt: case QMetaType::ULongLong: {
            // The narrower type is declared when the value fits: 5 goes as int4, 3000000000 as
            // int8.
            const qlonglong n = v.toLongLong();
            data.push_back(QByteArray::number(n));
            types.push_back(n >= INT32_MIN && n <= INT32_MAX ? kInt4 : kInt8);
            formats.push_back(0);
            return;
        }
        case QMetaType::Double: case QMetaType::Float:
            // 17 significant digits let a double survive the trip through text unchanged.
            data.push_back(QByteArray::number(v.toDouble(), 'g', 17));
            types.push_back(kFloat8);
            formats.push_back(0);
            return;
        case QMetaType::Bool:
            data.push_back(v.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false"));
            types.push_back(kBool);
            formats.push_back(0);
            return;
        case QMetaType::QByteArray:
            data.push_back(v.toByteArray());
            types.push_back(kBytea);
            formats.push_back(1);
            return;
        default: {
            QByteArray text = v.toString().toUtf8();
            // libpq takes a text-format value only up to its first zero byte, so the rest would be
            // lost without an error.
            if (text.contains('\0'))
                throw EDatabaseError(QStringLiteral("El valor del parámetro %1 tiene un carácter nulo (código 0); "
                                                    "quítelo y envíe la consulta de nuevo")
                                         .arg(name));
            data.push_back(std::move(text));
            types.push_back(0);
            formats.push_back(0);
        }
        }
    }

    void finish()
    {
        // values points into data, so it is built once data is complete; a parameter added after
        // this would have no pointer or length. A null pointer is how libpq marks NULL, which
        // keeps it apart from an empty text.
        for (std::size_t i = 0; i < data.size(); ++i) {
            values.push_back(nulls[i] ? nullptr : data[i].constData());
            lengths.push_back(int(data[i].size()));
        }
    }
};

// Text values go untyped, so the database takes them as the column they are
// compared with needs (as a quoted literal would be); `textWhereUntyped`
// types them as text, for the statements where nothing tells their type
// (a value only selected or only tested for null).
Bound bind(const Request &r, bool textWhereUntyped = false)
{
    Bound b;
    QStringList names;
    // numberedParameters lists the names in the order of their numbers, and the values are added
    // in that same order so that each lands on its own $n.
    b.sql = ServerSql::numberedParameters(r.sql, names).toUtf8();
    for (const QString &name : names)
        b.add(ServerSql::valueFor(name, r.params), name);
    if (textWhereUntyped)
        for (Oid &type : b.types)
            if (type == 0)
                type = kText;
    b.finish();
    return b;
}

// The database could not tell the type of a parameter (SQLSTATE 42P18).
bool untypedParameter(const PGresult *r)
{
    const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    return state && std::strcmp(state, "42P18") == 0;
}

Bound plain(const char *sql, const QList<QByteArray> &values = {})
{
    Bound b;
    b.sql = QByteArray(sql);
    for (const QByteArray &v : values) {
        b.data.push_back(v);
        b.nulls.push_back(false);
        b.types.push_back(0);
        b.formats.push_back(0);
    }
    b.finish();
    return b;
}

// Statements sent one after the other and synced once: one round trip. The
// first result of each statement is kept.
class Pipeline {
public:
    // `inTransaction`: the statements belong to a transaction already open.
    explicit Pipeline(PGconn *c, bool inTransaction = false) : m_c(c)
    {
        // BEGIN inside an open transaction would merely join it, and the closing ROLLBACK or
        // COMMIT would then end someone else's work. RowPipeline passes true because it relies on
        // the caller's transaction.
        if (!inTransaction && PQtransactionStatus(m_c) != PQTRANS_IDLE)
            throw EDatabaseError(QStringLiteral("The PostgreSQL connection is busy with another transaction"));
        if (!PQenterPipelineMode(m_c))
            throw EDatabaseError(connectionError(m_c));
    }
    ~Pipeline()
    {
        // run() leaves pipeline mode itself when it succeeds; this covers an exception thrown
        // before that.
        if (PQpipelineStatus(m_c) != PQ_PIPELINE_OFF)
            PQexitPipelineMode(m_c);
    }
    Pipeline(const Pipeline &) = delete;
    Pipeline &operator=(const Pipeline &) = delete;

    void prepare(const QByteArray &name, const Bound &b)
    {
        if (!PQsendPrepare(m_c, name.constData(), b.sql.constData(), int(b.types.size()), b.types.data()))
            throw EDatabaseError(connectionError(m_c));
        ++m_sent;
    }

    void sendPrepared(const QByteArray &name, const Bound &b)
    {
        if (!PQsendQueryPrepared(m_c, name.constData(), int(b.values.size()), b.values.data(), b.lengths.data(),
                                 b.formats.data(), 0))
            throw EDatabaseError(connectionError(m_c));
        ++m_sent;
    }

    void send(const Bound &b)
    {
        if (!PQsendQueryParams(m_c, b.sql.constData(), int(b.values.size()), b.types.data(), b.values.data(),
                               b.lengths.data(), b.formats.data(), 0))
            throw EDatabaseError(connectionError(m_c));
        ++m_sent;
    }

    // Returns one result per queued command, preparations included, in sending order. A failed
    // command does not throw here: its result carries the error, and those after it come back as
    // PGRES_PIPELINE_ABORTED. Exceptions mean that the exchange itself broke.
    std::vector<Result> run()
    {
        if (!PQpipelineSync(m_c))
            throw EDatabaseError(connectionError(m_c));
        std::vector<Result> results;
        for (int i = 0; i < m_sent; ++i) {
            Result first(PQgetResult(m_c));
            if (!first)
                throw EDatabaseError(connectionError(m_c));
            // Reads on to the null that closes this command's results; without it the next
            // PQgetResult would return that null instead of the next command's result.
            while (PGresult *more = PQgetResult(m_c))
                PQclear(more);
            results.push_back(std::move(first));
        }
        // The sync point has a result of its own, which must be taken before libpq agrees to leave
        // pipeline mode.
        Result sync(PQgetResult(m_c));
        if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC)
            throw EDatabaseError(connectionError(m_c));
        PQexitPipelineMode(m_c);
        return results;
    }

private:
    PGconn *m_c;
    int m_sent = 0;
};

// An aborted command and an empty query count as failures too; callers that look for the cause
// skip the aborted ones.
bool failed(const PGresult *r)
{
    const ExecStatusType s = PQresultStatus(r);
    return s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK;
}

QString errorOf(const PGresult *r) { return QString::fromUtf8(PQresultErrorMessage(r)).trimmed(); }

// Leaves the connection out of any transaction a failure left open.
void settle(PGconn *c)
{
    // A lost connection reports an unknown state and also gets here; PQexec may then return null,
    // which PQclear accepts.
    if (PQtransactionStatus(c) != PQTRANS_IDLE)
        PQclear(PQexec(c, "ROLLBACK"));
}

// PostgreSQL reads a statement_timeout of 0 as no limit, so negative settings mean the same.
int timeoutOf(int ms) { return ms > 0 ? ms : 0; }

} // namespace

// Tells the kind of driver; whether the connection is usable is left to requireConnection.
bool available(const QSqlDatabase &db) { return connectionOf(db) != nullptr; }

DataPacket read(QSqlDatabase &db, const Request &request, const QStringList &tables, const QString &keyTable,
                int maxRows, int statementTimeoutMs, qint64 maxBytes)
{
    PGconn *c = requireConnection(db);
    // The statement is prepared at its first read and kept for the
    // session's next ones.
    PgStatementCache &cache = PgStatementCache::of(db);
    cache.follow(c);
    std::vector<Result> results;
    std::size_t at = 2, end = 0; // the query's result; one past the transaction's end
    // Again with untyped values typed as text when the database could not
    // tell their type, and prepared anew when the kept statement no longer
    // fits its tables.
    bool textWhereUntyped = false;
    // Three attempts leave room for one retry for each of the two reasons and a last one after
    // both. If the last fails as well, its results are the ones judged below.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Bound query = bind(request, textWhereUntyped);
        // The parameter types go into the key beside the SQL, because the same text prepared with
        // other types is another statement.
        const QByteArray key = PgStatementCache::keyOf(query.sql, query.types.data(), int(query.types.size()));
        const PgStatementCache::Use statement = cache.use(key);
        const QList<QByteArray> dropped = cache.takeDropped();
        try {
            Pipeline p(c);
            p.send(plain("BEGIN READ ONLY"));
            // The true makes the timeout local to this transaction, so the ROLLBACK also takes it
            // back.
            p.send(plain("SELECT set_config('statement_timeout', $1, true)",
                         {QByteArray::number(timeoutOf(statementTimeoutMs))}));
            if (statement.prepare)
                p.prepare(statement.name, query);
            p.sendPrepared(statement.name, query);
            // Ends the transaction without undoing the preparation: prepared statements belong to
            // the PostgreSQL session, not to the transaction.
            p.send(plain("ROLLBACK"));
            for (const QByteArray &name : dropped)
                p.send(plain(("DEALLOCATE " + name).constData()));
            results = p.run();
        } catch (...) {
            // It is unknown whether the preparation reached the server, so the cache must not
            // count on it. The Pipeline has already been destroyed here, which matters because
            // PQexec in settle() is not allowed in pipeline mode.
            cache.forget(key);
            settle(c);
            throw;
        }
        settle(c);
        // Results 0 and 1 are BEGIN and the timeout. With a preparation at 2, the query is at 3,
        // ROLLBACK at 4 and end is 5; without one they are 2, 3 and 4. From end on come the
        // deallocations, in the order of dropped.
        at = statement.prepare ? 3 : 2;
        end = at + 2;
        cache.settle(key, statement, results[2].get(), results[at].get());
        // A deallocation left out by a failure before it is sent next time.
        for (std::size_t i = end; i < results.size(); ++i)
            if (PQresultStatus(results[i].get()) == PGRES_PIPELINE_ABORTED)
                cache.dropLater(dropped[qsizetype(i - end)]);
        // When the preparation fails the query is only reported as aborted, so the reason for a
        // retry has to be read from the preparation's result.
        const bool prepareFailed = statement.prepare && failed(results[2].get());
        const PGresult *outcome = results[prepareFailed ? 2 : at].get();
        if (untypedParameter(outcome) && !textWhereUntyped)
            textWhereUntyped = true;
        else if (!(statement.prepare == false && PgStatementCache::outdated(outcome)))
            break;
    }
    const PGresult *r = results[at].get();
    // Stops before end, so a failed deallocation does not spoil a read that succeeded. Aborted
    // results are passed over because they only echo an earlier failure.
    for (std::size_t i = 0; i < end; ++i)
        if (failed(results[i].get()) && PQresultStatus(results[i].get()) != PGRES_PIPELINE_ABORTED)
            StatementError::raise(errorOf(results[i].get()), request.sql.trimmed());
    // A command such as SET succeeds but returns no row set, which is not a read.
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        throw EDatabaseError(QStringLiteral("La consulta no devuelve registros: aquí solo se leen registros con "
                                            "SELECT\n%1").arg(request.sql.trimmed()));

    const int columns = PQnfields(r);
    QStringList names;
    std::vector<QMetaType::Type> metas;
    std::vector<Oid> types;
    for (int i = 0; i < columns; ++i) {
        names << QString::fromUtf8(PQfname(r, i));
        types.push_back(PQftype(r, i));
        metas.push_back(metaOf(types.back()));
    }
    std::vector<DataPackets::ColumnPlan> plans;
    DataPacket packet = DataPackets::layout(names, metas, tables, keyTable, plans);
    const int rows = PQntuples(r);
    DataPackets::ByteBudget budget(maxBytes);
    packet.rows.reserve(std::size_t(maxRows > 0 ? std::min(rows, maxRows) : rows));
    std::vector<PgValues::ColumnValues> readers;
    // Readers line up with the plans, not with the result's columns: each plan names the result
    // column it takes its values from, and that column's type chooses the reader.
    readers.reserve(plans.size());
    for (const DataPackets::ColumnPlan &plan : plans)
        readers.emplace_back(types[std::size_t(plan.source)], plan.column);
    for (int i = 0; i < rows; ++i) {
        DataPackets::requireRoom(packet, maxRows);
        Row row;
        row.reserve(plans.size());
        for (std::size_t f = 0; f < plans.size(); ++f) {
            const int source = plans[f].source;
            if (PQgetisnull(r, i, source)) {
                // A null has no bytes of its own but still counts as one, so rows full of nulls
                // use up the budget too.
                budget.add(1);
                row.emplace_back();
                continue;
            }
            const int length = PQgetlength(r, i, source);
            budget.add(length);
            row.push_back(readers[f].next(PQgetvalue(r, i, source), length));
        }
        packet.rows.push_back(std::move(row));
    }
    DataPackets::typeComputedColumns(packet, plans);
    return packet;
}

void execute(QSqlDatabase &db, const std::vector<Request> &statements, const SessionSettings &settings)
{
    PGconn *c = requireConnection(db);
    std::vector<Result> results;
    // The first pass sends texts untyped. If a parameter's type could not be told, settle() has
    // rolled the transaction back, and the whole list runs again with those values typed as text.
    for (const bool textWhereUntyped : {false, true}) {
        std::vector<Bound> bound;
        bound.reserve(statements.size());
        for (const Request &r : statements)
            bound.push_back(bind(r, textWhereUntyped));
        try {
            Pipeline p(c);
            p.send(plain("BEGIN"));
            p.send(plain("SELECT set_config('statement_timeout', $1, true)",
                         {QByteArray::number(timeoutOf(settings.statementTimeoutMs))}));
            for (const Bound &b : bound)
                p.send(b);
            p.send(plain("COMMIT"));
            // Whatever the statements set for the session is set back.
            p.send(plain("RESET SESSION AUTHORIZATION"));
            // The false makes these settings last for the session, unlike the timeout above, which
            // ended with the COMMIT. They come after it so that they are not part of the client's
            // transaction.
            p.send(plain("SELECT set_config('statement_timeout', $1, false), set_config('search_path', $2, false)",
                         {QByteArray::number(timeoutOf(settings.statementTimeoutMs)), settings.searchPath.toUtf8()}));
            results = p.run();
        } catch (...) {
            settle(c);
            throw;
        }
        settle(c);
        bool retry = false;
        for (const Result &r : results)
            retry = retry || untypedParameter(r.get());
        if (!retry)
            break;
    }
    // With two statements the results are BEGIN 0, timeout 1, the client's 2 and 3, COMMIT 4 and
    // the two resets 5 and 6. A failure at 3 is reported with the text of statements[1]; one at 4,
    // such as a deferred constraint, with the error alone; one at 5 or 6 as a failure to restore
    // the settings.
    for (std::size_t i = 0; i < results.size(); ++i) {
        const PGresult *r = results[i].get();
        if (!failed(r) || PQresultStatus(r) == PGRES_PIPELINE_ABORTED)
            continue;
        const bool ofClient = i >= 2 && i - 2 < statements.size();
        const QString error = errorOf(r);
        if (i < results.size() - 2 || ofClient)
            throw EDatabaseError(ofClient ? QStringLiteral("%1\n%2").arg(error, statements[i - 2].sql.trimmed()) : error);
        throw EDatabaseError(QStringLiteral("The session's settings could not be set back: %1").arg(error));
    }
}

namespace {

// "?" marks (the server's own statements carry no other question mark)
// become "$n".
QByteArray numbered(const QString &sql)
{
    // "A = ? AND B = ?" becomes "A = $1 AND B = $2"; the numbers follow the order of the row's
    // values.
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    for (const QChar c : sql) {
        if (c == QLatin1Char('?'))
            out += QLatin1Char('$') + QString::number(++n);
        else
            out += c;
    }
    return out.toUtf8();
}

Bound bindRow(const RowStatement &st)
{
    Bound b;
    b.sql = numbered(st.sql);
    for (const QVariant &v : st.values)
        b.add(v, QString());
    b.finish();
    return b;
}

QString driverWording(const PGresult *r)
{
    const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    QString message = QString::fromUtf8(PQresultErrorMessage(r));
    // The SQLSTATE goes at the end in parentheses, as in "(23505)" for a duplicate key.
    if (state)
        message += QStringLiteral("(%1)").arg(QLatin1String(state));
    return message.trimmed();
}

} // namespace

RowPipeline::RowPipeline(QSqlDatabase &db) : m_connection(requireConnection(db)), m_cache(&PgStatementCache::of(db))
{
    m_cache->follow(static_cast<PGconn *>(m_connection));
}

// Sends the statements of one row in one round trip and returns an empty text on success or the
// message for the row. The savepoint commands the previous row left due go at the head of this
// batch, which spares a round trip per row. Must be called inside an open transaction, since
// savepoints exist only there.
QString RowPipeline::row(const std::vector<RowStatement> &statements, const QString &notFound)
{
    PGconn *c = static_cast<PGconn *>(m_connection);
    std::vector<Bound> bound;
    std::vector<QByteArray> keys;
    bound.reserve(statements.size());
    for (const RowStatement &st : statements) {
        bound.push_back(bindRow(st));
        keys.push_back(PgStatementCache::keyOf(bound.back().sql, bound.back().types.data(), int(bound.back().types.size())));
    }
    std::vector<Result> results;
    int housekeeping = 0;
    // Where each statement's result is, and that of its preparation (-1:
    // prepared before).
    std::vector<int> prepareAt(statements.size(), -1), resultAt(statements.size(), -1);
    std::vector<PgStatementCache::Use> uses;
    {
        Pipeline p(c, true);
        int at = 0;
        if (m_undoPending) {
            p.send(plain("ROLLBACK TO SAVEPOINT zelta_row"));
            ++housekeeping;
        }
        // The old savepoint is released after a failed row as well as after a good one, so that
        // they do not pile up under the same name.
        if (m_undoPending || m_releasePending) {
            p.send(plain("RELEASE SAVEPOINT zelta_row"));
            ++housekeeping;
        }
        p.send(plain("SAVEPOINT zelta_row"));
        ++housekeeping;
        // Statement results start after the savepoint commands. After a failed row there are three
        // of those, so a first statement that needs preparing has its preparation at 3 and its
        // result at 4, and a second one already prepared has its result at 5.
        at = housekeeping;
        for (std::size_t i = 0; i < statements.size(); ++i) {
            uses.push_back(m_cache->use(keys[i]));
            if (uses.back().prepare) {
                p.prepare(uses.back().name, bound[i]);
                prepareAt[i] = at++;
            }
            p.sendPrepared(uses.back().name, bound[i]);
            resultAt[i] = at++;
        }
        try {
            results = p.run();
        } catch (...) {
            // Only statements whose preparation was in this batch are in doubt; those prepared
            // earlier stay in the cache.
            for (std::size_t i = 0; i < statements.size(); ++i)
                if (prepareAt[i] >= 0)
                    m_cache->forget(keys[i]);
            throw;
        }
    }
    // A statement left out by the failure of one before it was not
    // prepared: the cache forgets it.
    for (std::size_t i = 0; i < statements.size(); ++i)
        m_cache->settle(keys[i], uses[i], prepareAt[i] >= 0 ? results[std::size_t(prepareAt[i])].get() : nullptr,
                        results[std::size_t(resultAt[i])].get());
    // A savepoint command that fails is no fault of the row's data, so it is thrown and not
    // returned as the row's message.
    for (int i = 0; i < housekeeping; ++i)
        if (failed(results[std::size_t(i)].get()))
            throw EDatabaseError(errorOf(results[std::size_t(i)].get()));
    QString message;
    // The first problem in sending order gives the message. When a statement did not touch exactly
    // one row, the ones after it have already run, because the whole batch was sent at once; going
    // back to the savepoint undoes them too.
    for (std::size_t i = 0; i < statements.size() && message.isEmpty(); ++i) {
        if (prepareAt[i] >= 0 && failed(results[std::size_t(prepareAt[i])].get())) {
            message = statements[i].errorPrefix + driverWording(results[std::size_t(prepareAt[i])].get());
            break;
        }
        const PGresult *r = results[std::size_t(resultAt[i])].get();
        if (failed(r))
            message = statements[i].errorPrefix + driverWording(r);
        else if (statements[i].mustFindOne && std::strcmp(PQcmdTuples(const_cast<PGresult *>(r)), "1") != 0)
            message = notFound;
    }
    // Exactly one of the two is set after a row. The savepoint command itself waits for the next
    // row(), undoFailedRow() or finish().
    m_undoPending = !message.isEmpty();
    m_releasePending = message.isEmpty();
    return message;
}

// For a caller that needs the transaction usable right after a failed row, without waiting for the
// next one. It does nothing when no undo is due. The savepoint is gone afterwards, so neither flag
// may stay set.
void RowPipeline::undoFailedRow()
{
    if (!m_undoPending)
        return;
    PGconn *c = static_cast<PGconn *>(m_connection);
    Result r(PQexec(c, "ROLLBACK TO SAVEPOINT zelta_row; RELEASE SAVEPOINT zelta_row;"));
    if (!r || failed(r.get()))
        throw EDatabaseError(r ? errorOf(r.get()) : connectionError(c));
    m_undoPending = m_releasePending = false;
}

void RowPipeline::finish()
{
    PGconn *c = static_cast<PGconn *>(m_connection);
    QByteArray statements;
    // Must come first: after an error PostgreSQL refuses other commands until the rollback, so a
    // DEALLOCATE before it would fail. The savepoint is not released here, as the end of the
    // transaction drops it.
    if (m_undoPending)
        statements += "ROLLBACK TO SAVEPOINT zelta_row;";
    // The statements stay prepared for the session's next applies; those the
    // cache let go are freed.
    for (const QByteArray &name : m_cache->takeDropped())
        statements += "DEALLOCATE " + name + ';';
    if (!statements.isEmpty()) {
        // The server's own text, several commands in one simple query.
        Result r(PQexec(c, statements.constData()));
        if (!r || failed(r.get()))
            throw EDatabaseError(r ? errorOf(r.get()) : connectionError(c));
    }
    m_undoPending = m_releasePending = false;
}

QString searchPath(QSqlDatabase &db)
{
    PGconn *c = requireConnection(db);
    Result r(PQexec(c, "SELECT current_setting('search_path')"));
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        throw EDatabaseError(connectionError(c));
    return QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
}

// Returns null for a connection of another driver, which is how available() tells the databases
// apart. The pointer is borrowed: the Qt driver owns the connection and closes it.
pg_conn *connectionOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Qt names the handle's type by the structure behind libpq's typedef.
    if (!handle.isValid() ||
        (std::strcmp(handle.typeName(), "PGconn*") != 0 && std::strcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    // The variant holds the pointer itself, so constData() is the address of a PGconn* and is read
    // through once.
    return *static_cast<PGconn *const *>(handle.constData());
}

} // namespace PgClientSql
