// A soak of a running zelta-appserver (not part of CI): N sessions on
// 127.0.0.1 for S seconds, each reading union 1 and applying a bump of its
// RES_CREA counter over and over. Every 10 s it prints the daemon's resident
// memory; at the end the applies accepted and the lost updates (accepted
// bumps missing from the counter).
//
//   soak_appserver PORT DAEMON_PID [SECONDS=600] [SESSIONS=200]
//
// The daemon must serve a database with the demo users and at least union 1
// of company 1 (--demo or --large N).

#include "platform/Exceptions.h"
#include "rpc/RemoteAppServer.h"
#include "server/DemoData.h"
#include "server/LocalComponent.h"

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Checks that concurrent edits of one row lose nothing. main reads the counter through a probe
// session, starts one thread per session, and samples the daemon's memory while they read, bump
// and apply; the threads share the options, the stop flag and the atomic tallies. After stop and
// join the probe reads the counter again, and it must have grown by the number of accepted
// applies. Refused applies are tallied apart and do not fail the run.
const QString kUnion = QStringLiteral("SELECT * FROM BP_SINDI WHERE COD_EMPR = 1 AND RMT_SIND = 1");

// Gives -1 when the process is gone or its status has no VmRSS line, so the soak goes on printing.
long rssKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Throws when the login is refused: in a session thread that ends the one session, in main the
// whole program.
void logIn(RemoteAppServer &server)
{
    server.connect();
    const VariantArray request{QStringLiteral("login"), QStringLiteral("ADMIN"), DemoData::demoPassword(),
                               QStringLiteral("D"), 1, QString::fromLatin1(DemoData::kModule),
                               QStringLiteral("127.0.0.1"), QStringLiteral("DCOM")};
    VariantArray args{Variant(request), Variant(), Variant()};
    if (server.Call(QStringLiteral("ProgramLogin"), args).toInt() != 0)
        throw Exception(QStringLiteral("login refused: ") + args[2].toString());
}

// Text that is not a number reads as 0, as it does in the sessions' own bump.
int counter(RemoteAppServer &server)
{
    const DataPacket p = server.GetRecords(QStringLiteral("DtsPBpSindi"), kUnion, {});
    return p.rows.at(0)[std::size_t(p.indexOf(QStringLiteral("RES_CREA")))].toString().toInt();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: soak_appserver PORT DAEMON_PID [SECONDS] [SESSIONS]\n");
        return 2;
    }
    RemoteOptions o;
    o.host = QStringLiteral("127.0.0.1");
    o.port = QByteArray(argv[1]).toInt();
    o.serverName = QString::fromLatin1(LocalComponent::kRemoteProgId);
    const qint64 pid = QByteArray(argv[2]).toLongLong();
    const int seconds = argc > 3 ? QByteArray(argv[3]).toInt() : 600;
    const int sessions = argc > 4 ? QByteArray(argv[4]).toInt() : 200;
    try {
        RemoteAppServer probe(o);
        logIn(probe);
        // Taken before the session threads start, so bumps from earlier runs are not counted.
        const int before = counter(probe);
        std::atomic<bool> stop{false};
        std::atomic<int> accepted{0}, conflicts{0}, errors{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < sessions; ++i)
            threads.emplace_back([&] {
                // An exception leaving a thread would end the process. Caught here, it stops this
                // session alone, and the error count makes the exit code 1.
                try {
                    RemoteAppServer server(o);
                    logIn(server);
                    // The flag is looked at between rounds, so an apply under way is finished and
                    // counted.
                    while (!stop) {
                        const DataPacket p = server.GetRecords(QStringLiteral("DtsPBpSindi"), kUnion, {});
                        const int col = p.indexOf(QStringLiteral("RES_CREA"));
                        Delta d;
                        d.fields = p.fields;
                        // Carries the row as read next to the changed one. If two sessions both
                        // read 7 and both have 8 accepted, the tally grows by 2 and the counter by
                        // 1: one lost update.
                        DeltaRow change{TUpdateKind::ukModify, p.rows.at(0), p.rows.at(0)};
                        change.current[std::size_t(col)] =
                            Variant(QString::number(p.rows.at(0)[std::size_t(col)].toString().toInt() + 1));
                        d.rows.push_back(std::move(change));
                        const ReconcileErrors e = server.ApplyUpdates(QStringLiteral("DtsPBpSindi"), kUnion, d, -1);
                        (e.empty() ? accepted : conflicts) += 1;
                    }
                } catch (const Exception &e) {
                    std::fprintf(stderr, "session: %s\n", qPrintable(e.message()));
                    ++errors;
                }
            });
        const auto start = std::chrono::steady_clock::now();
        // Waits are measured from the start, so time spent printing does not add up. 600 seconds
        // give 61 lines, from 0 to 600.
        for (int t = 0; t <= seconds; t += 10) {
            std::printf("%4d s  RSS %ld KiB  applies %d  conflicts %d\n", t, rssKiB(pid), accepted.load(),
                        conflicts.load());
            std::fflush(stdout);
            if (t + 10 <= seconds)
                std::this_thread::sleep_until(start + std::chrono::seconds(t + 10));
        }
        stop = true;
        // Joined before the final reading, when the accepted tally can no longer change.
        for (std::thread &t : threads)
            t.join();
        const int lost = before + accepted - counter(probe);
        std::printf("sessions %d, %d s: applies %d, conflicts %d, session errors %d, lost updates %d\n", sessions,
                    seconds, accepted.load(), conflicts.load(), errors.load(), lost);
        return lost == 0 && errors == 0 ? 0 : 1;
    } catch (const Exception &e) {
        std::fprintf(stderr, "soak_appserver: %s\n", qPrintable(e.message()));
        return 1;
    }
}
