// The remote application server against the local component, in one process
// and on one embedded database of 100,000 BP_SINDI rows:
//  - GetRecords of every row into a TClientDataSet through the gRPC service on
//    127.0.0.1 (plain and TLS), against the same through the local component
//    (target: at most 1.5x);
//  - the round trip of one small method call (BuscarFechaServidor) over
//    loopback with TLS, against the same call on the local component.
// The ratios are printed after the table.

#include "data/DBClient.h"
#include "data/USDCOMConnection.h"
#include "rpc/RemoteTransport.h"
#include "rpc/RpcService.h"
#include "server/AppServerCore.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/LocalComponent.h"
#include "server/Schema.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>

namespace {

// Rows generated, and the count that a fetched dataset is checked against.
constexpr int kUnions = 100000;
const QString kSql = QStringLiteral("SELECT * FROM BP_SINDI");

// Filled by main before the benchmarks run and emptied there before the services go away. The
// benchmarks share these logged-in connections, so login is not part of any timing.
std::map<QString, std::unique_ptr<SDCOMConnection>> g_connections;   // local, remote, remote-tls

// A result other than 0 means refusal, and args[2] then supplies the text for the message. qFatal
// ends the process, as no figure could be taken without a session.
void login(IAppServer &server)
{
    VariantArray request{QStringLiteral("bench"), QStringLiteral("ADMIN"), DemoData::demoPassword(), QStringLiteral("D"),
                         1, QStringLiteral("ZAzOredo"), QStringLiteral("127.0.0.1"), QStringLiteral("DCOM")};
    VariantArray args{Variant(request), Variant(), Variant()};
    if (server.Call(QStringLiteral("ProgramLogin"), args).toInt() != 0)
        qFatal("login refused: %s", qPrintable(args[2].toString()));
}

// Gives an empty array when the file cannot be opened.
QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A new dataset is built in each pass, so Open has to fetch the rows again through the labelled
// connection. Its destruction falls inside the timed loop as well, equally for local and remote.
void BM_GetRecords(benchmark::State &state, const QString &label)
{
    SDCOMConnection &c = *g_connections.at(label);
    for (auto _ : state) {
        TClientDataSet ds;
        ds.SetRemoteServer(&c);
        ds.SetProviderName(QStringLiteral("DtsPBpSindi"));
        ds.SetCommandText(kSql);
        ds.Open();
        // A wrong count marks the run as failed, which keeps it out of the reporter's map and so
        // out of the ratios. SkipWithError does not leave the body by itself; the rest of this
        // pass still runs.
        if (ds.RecordCount() != kUnions)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * kUnions);
}

// The server reference is fetched once before the loop, leaving the map lookup and AppServer()
// outside the timing.
void BM_ServerTime(benchmark::State &state, const QString &label)
{
    IAppServer &server = g_connections.at(label)->AppServer();
    for (auto _ : state) {
        VariantArray none;
        benchmark::DoNotOptimize(server.Call(QStringLiteral("BuscarFechaServidor"), none));
    }
}

// Collects times by full run name for the ratios. With repetitions, the runs of one name overwrite
// each other and the median, coming after them, is what remains.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                seconds[r.run_name.str()] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                seconds[r.run_name.str()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

// The order of the steps carries the program: settings root, registrations, database, certificate,
// services, connections, then the benchmarks. Each step uses files or ports made by an earlier
// one.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    qputenv("ZELTA_ROOT", root.path().toUtf8());
    // Both registrations come before the first connection is opened further down.
    LocalComponent::RegisterServerClasses();
    InstallRemoteTransport();

    // The database with the large data set; the local component finds it
    // through the server settings.
    const QString file = root.filePath(QStringLiteral("zdblocal/zelta.db"));
    {
        // SQLite creates a missing database file but not the directory it lies in.
        QDir().mkpath(QFileInfo(file).absolutePath());
        // Kept in a block of its own so that the handle is gone before removeDatabase is called
        // with the same name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-load"));
        db.setDatabaseName(file);
        db.open();
        Schema::createSchema(db, Engine::Sqlite);
        DemoData::generateLarge(db, 1000, kUnions);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-load"));
    {
        QFile ini(root.filePath(QStringLiteral("appserver.ini")));
        // The file is flushed and closed when ini leaves this block, so the settings are on disk
        // before a connection is opened.
        ini.open(QIODevice::WriteOnly);
        ini.write(("[Database]\nFile=" + file + "\n").toUtf8());
    }

    // A throwaway certificate for the TLS service.
    QProcess openssl;
    // The key gets no passphrase, so the service can load it unattended. The alternative names
    // must include the loopback IP address, because the TLS client connects by that address and
    // checks it against the certificate.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"), QStringLiteral("-keyout"),
                   root.filePath(QStringLiteral("server.key")), QStringLiteral("-out"),
                   root.filePath(QStringLiteral("server.pem"))});
    // Also reached when openssl is not installed: the process never starts and waitForFinished
    // gives false.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        qFatal("openssl failed");

    RpcServiceOptions options;
    options.serverName = QString::fromLatin1(LocalComponent::kRemoteProgId);
    options.serverGuid = QString::fromLatin1(LocalComponent::kRemoteClassId);
    // An empty function drops the service's log lines.
    options.log = [](const QString &) {};
    // The path is captured by value. Both services use this factory, so plain and TLS are measured
    // on the same database file.
    auto factory = [file] { return std::make_unique<AppServerCore>(Database::openEmbedded(file)); };
    RpcService plain(factory, options);
    RpcService tls(factory, options);
    // Port 0 lets the system choose a free port; start returns the chosen one, which the
    // connections below need.
    const int plainPort = plain.start(QStringLiteral("127.0.0.1:0"));
    const int tlsPort = tls.start(QStringLiteral("127.0.0.1:0"),
                                  TlsIdentity{readAll(root.filePath(QStringLiteral("server.pem"))),
                                              readAll(root.filePath(QStringLiteral("server.key")))});

    // Makes one logged-in connection and stores it under its label. The client settings are
    // rewritten for each call, so the calls must run one after another: the TLS case names the
    // server's self-signed certificate as its own authority, the other two leave an empty file.
    auto connect = [&](const QString &label, const QString &progId, const QString &computer, bool withTls) {
        QFile ini(root.filePath(QStringLiteral("appclient.ini")));
        ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (withTls)
            ini.write(("[Remote]\nCaFile=" + root.filePath(QStringLiteral("server.pem")) + "\n").toUtf8());
        // The settings have to be written out before Open is called, hence the explicit close.
        ini.close();
        auto c = std::make_unique<SDCOMConnection>();
        c->SetServerName(progId);
        c->SetComputerName(computer);
        c->Open();
        login(c->AppServer());
        g_connections[label] = std::move(c);
    };
    const QString remoteId = QString::fromLatin1(LocalComponent::kRemoteProgId);
    // The local component is addressed by its own ProgID and an empty computer name; the two
    // remote ones share a ProgID and differ in port.
    connect(QStringLiteral("local"), QString::fromLatin1(LocalComponent::kProgId), QString(), false);
    connect(QStringLiteral("remote"), remoteId, QStringLiteral("127.0.0.1:%1").arg(plainPort), false);
    connect(QStringLiteral("remote-tls"), remoteId, QStringLiteral("127.0.0.1:%1").arg(tlsPort), true);

    for (const QString &label : {QStringLiteral("local"), QStringLiteral("remote"), QStringLiteral("remote-tls")}) {
        // The label is captured by value, since the loop variable is gone when the benchmark runs.
        // The fixed iteration count adds "/iterations:3" to the run name, and the lookups further
        // down must include it.
        benchmark::RegisterBenchmark(("GetRecordsIntoClientDataSet/" + label).toStdString().c_str(),
                                     [label](benchmark::State &s) { BM_GetRecords(s, label); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    // No iteration count is fixed here, so the library picks one and the run name stays as
    // registered.
    for (const QString &label : {QStringLiteral("local"), QStringLiteral("remote-tls")}) {
        benchmark::RegisterBenchmark(("BuscarFechaServidor/" + label).toStdString().c_str(),
                                     [label](benchmark::State &s) { BM_ServerTime(s, label); })
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Gives -1 when either run is missing or the base is zero. For example, 420 ms against 300 ms
    // gives 1.40.
    auto ratio = [&](const std::string &ours, const std::string &base) {
        const auto a = reporter.seconds.find(ours), b = reporter.seconds.find(base);
        return a != reporter.seconds.end() && b != reporter.seconds.end() && b->second > 0 ? a->second / b->second
                                                                                            : -1.0;
    };
    std::printf("GetRecords of %d rows, remote / local component: %.2fx (target: at most 1.5x)\n", kUnions,
                ratio("GetRecordsIntoClientDataSet/remote/iterations:3", "GetRecordsIntoClientDataSet/local/iterations:3"));
    std::printf("GetRecords of %d rows, remote with TLS / local component: %.2fx\n", kUnions,
                ratio("GetRecordsIntoClientDataSet/remote-tls/iterations:3", "GetRecordsIntoClientDataSet/local/iterations:3"));
    // The time was registered in microseconds, so it can be printed as it stands.
    const auto call = reporter.seconds.find("BuscarFechaServidor/remote-tls");
    if (call != reporter.seconds.end())
        std::printf("BuscarFechaServidor round trip over loopback with TLS: %.1f us (%.0fx the local call)\n",
                    call->second, ratio("BuscarFechaServidor/remote-tls", "BuscarFechaServidor/local"));
    // The connections are closed while both services and the application object still exist. Left
    // to the destruction of globals, they would outlive them.
    g_connections.clear();
    return 0;
}
