#pragma once
// The load tests' mixed work of one client session: per round a union, its
// six details and one edit applied, alternately to the session's own union
// (edited by it alone) and to union 1, which every session bumps (editors
// collide there: a collision must come back as a reconcile error).
//
// A call that fails for the connection (ERemoteConnection) is the call in
// flight lost to a stopped daemon: it is counted and made again, as the user
// would; an edit stays pending until an apply of it is answered, like a change
// in the client's change log. An edit the server had applied and that is sent
// again would be refused by the row's old values: applied once or not at all.

#include "RpcFixture.h"

#include "platform/Exceptions.h"
#include "rpc/RemoteAppServer.h"

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <thread>

namespace RpcFixture {

constexpr int kMixedRequestsPerRound = 8;   // union, six details, one apply

inline QString unionSql(int unionNo)
{
    return QStringLiteral("SELECT * FROM BP_SINDI WHERE COD_EMPR = 1 AND RMT_SIND = %1").arg(unionNo);
}

// The row with RES_CREA set to `value`, as a one-row delta.
inline Delta editResCrea(const DataPacket &packet, const Row &row, const QString &value)
{
    const int column = packet.indexOf(QStringLiteral("RES_CREA"));
    Delta d;
    d.fields = packet.fields;
    DeltaRow change{TUpdateKind::ukModify, row, row};
    change.current[std::size_t(column)] = Variant(value);
    d.rows.push_back(std::move(change));
    return d;
}

inline int resCrea(const DataPacket &p)
{
    return p.rows.at(0)[std::size_t(p.indexOf(QStringLiteral("RES_CREA")))].toString().toInt();
}

struct MixedResult {
    std::vector<qint64> latenciesNs;   // of the answered calls
    int ownApplies = 0;
    int sharedApplied = 0;
    int conflicts = 0;
    int lostCalls = 0;       // failed for the connection, made again
    QString error;           // the first unexpected error
};

// `rounds` rounds of session `index` (own union index + 2); `answered`
// counts the answered calls of every session.
inline void mixedWork(const RemoteOptions &options, int index, int rounds, MixedResult &out,
                      std::atomic<int> &answered)
{
    static const char *const details[] = {"DtsPBpSindo", "DtsPBpSindl", "DtsPBpSindr",
                                          "DtsPBpSindv", "DtsPBpSinda", "DtsPBpSindc"};
    try {
        RemoteAppServer server(options);
        server.connect();
        if (login(server, QStringLiteral("ADMIN"), DemoData::demoPassword()) != 0)
            throw Exception(QStringLiteral("login refused"));
        // One call, made again while the connection fails (a few times at
        // most: a proxy that has no daemon left is an error).
        QElapsedTimer t;
        const auto call = [&](auto &&request) {
            for (int attempt = 0;; ++attempt) {
                try {
                    t.start();
                    request();
                    out.latenciesNs.push_back(t.nsecsElapsed());
                    answered.fetch_add(1);
                    return;
                } catch (const ERemoteConnection &e) {
                    ++out.lostCalls;
                    if (attempt == 4)
                        throw;
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                }
            }
        };
        const int own = index + 2;
        DataPacket ownPacket;
        call([&] { ownPacket = server.GetRecords(QStringLiteral("DtsPBpSindi"), unionSql(own), {}); });
        if (ownPacket.rows.size() != 1)
            throw Exception(QStringLiteral("union %1 not found").arg(own));
        Row ownRow = ownPacket.rows[0];
        out.latenciesNs.clear();
        for (int round = 0; round < rounds; ++round) {
            DataPacket shared;
            call([&] { shared = server.GetRecords(QStringLiteral("DtsPBpSindi"), unionSql(1), {}); });
            for (const char *detail : details)
                call([&] { server.GetRecords(QString::fromLatin1(detail), QString(), unionParams(1, 1)); });
            if (round % 2 == 0) {
                const Delta d = editResCrea(ownPacket, ownRow, QString::number(out.ownApplies + 1));
                ReconcileErrors errors;
                call([&] { errors = server.ApplyUpdates(QStringLiteral("DtsPBpSindi"), unionSql(own), d, -1); });
                if (!errors.empty())
                    throw Exception(QStringLiteral("own row rejected: ") + errors[0].message);
                ++out.ownApplies;
                ownRow = d.rows[0].current;
            } else {
                const Delta d = editResCrea(shared, shared.rows.at(0), QString::number(resCrea(shared) + 1));
                ReconcileErrors errors;
                call([&] { errors = server.ApplyUpdates(QStringLiteral("DtsPBpSindi"), unionSql(1), d, -1); });
                if (errors.empty())
                    ++out.sharedApplied;
                else if (errors[0].message.contains(QStringLiteral("Otro usuario")))
                    ++out.conflicts;
                else
                    throw Exception(QStringLiteral("shared row rejected: ") + errors[0].message);
            }
        }
    } catch (const Exception &e) {
        out.error = e.message();
    } catch (const std::exception &e) {
        out.error = QString::fromUtf8(e.what());
    }
}

// Throughput and latencies of a run.
struct RunFigures {
    double seconds = 0;
    double perSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
};

inline RunFigures figuresOf(const std::vector<MixedResult> &results, double seconds)
{
    std::vector<qint64> all;
    for (const MixedResult &r : results)
        all.insert(all.end(), r.latenciesNs.begin(), r.latenciesNs.end());
    RunFigures f;
    f.seconds = seconds;
    if (all.empty() || seconds <= 0)
        return f;
    std::sort(all.begin(), all.end());
    f.perSecond = double(all.size()) / seconds;
    f.p50Ms = double(all[all.size() / 2]) / 1e6;
    f.p99Ms = double(all[std::min(all.size() - 1, std::size_t(double(all.size()) * 0.99))]) / 1e6;
    return f;
}

} // namespace RpcFixture
