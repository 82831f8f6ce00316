// zelta-appserver: the application server as a daemon. It serves the remote
// class over gRPC (TLS when given a certificate and key), one session per
// client connection, each session with its own database connection.
//
//   zelta-appserver [--listen 127.0.0.1] [--port 50431]
//                   [--database sqlite:PATH | postgresql://user@host:port/db]
//                   [--password-file FILE] [--pg-schema NAME]
//                   [--cert server.pem --key server.key | --insecure]
//                   [--create-schema] [--demo] [--large N] [--setup-only]
//                   [--session-idle-seconds N] [--drain-seconds N]
//                   [--max-sessions N] [--max-sessions-per-address N]
//                   [--max-sessions-per-connection N] [--max-connections N]
//                   [--login-block-after N] [--login-block-seconds N]
//                   [--trusted-proxy ADDRESS[,ADDRESS...]]
//                   [--check]
//   zelta-appserver [--database ...] users | company-add | user-add | user-password | user-rights ...
//                   (the administrator's commands, appserver/AdminCommands.h)
//
// The PostgreSQL password never comes from the command line: libpq reads
// PGPASSWORD or ~/.pgpass, or it is the first line of the password file
// (--password-file, or PasswordFile in [Database] of appserver.ini).
//
// Without a certificate the daemon listens only on a loopback address: plain
// text on an address other machines reach needs --insecure.

#include "appserver/AdminCommands.h"
#include "appserver/ConfigCheck.h"
#include "platform/Exceptions.h"
#include "platform/IniFiles.h"
#include "platform/PrivateFiles.h"
#include "platform/SecretFile.h"
#include "rpc/ConnectionAcceptor.h"
#include "rpc/FreeMemoryReturn.h"
#include "rpc/HealthMonitor.h"
#include "rpc/ListenAddress.h"
#include "rpc/RpcProtocol.h"
#include "rpc/RpcService.h"
#include "server/workflow/WfHttpService.h"
#include "platform/DataRoot.h"
#include "server/AppServerCore.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/LocalComponent.h"
#include "server/Schema.h"
#include "server/ServerSettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QDateTime>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <pthread.h>

namespace {

// Filled once by parse() and constant afterwards, which lets the functions given to other threads
// carry their own copies. After parse() exactly one of databaseUrl and sqliteFile is set, and the
// code below tells the two kinds of database apart by databaseUrl.isEmpty().
struct Config {
    QString listen = QStringLiteral("127.0.0.1");
    int port = RpcProtocol::kDefaultPort;
    int workflowPort = -1;   // the workflow service (HTTP); -1: the port after the daemon's, 0: a free one
    QString databaseUrl;   // empty: the server settings
    QString sqliteFile;    // set for sqlite:PATH
    QString password;      // from the password file only
    QString pgSchema;
    QString certFile, keyFile;
    bool createSchema = false, demo = false, setupOnly = false, insecure = false, check = false;
    int large = 0;
    // 64 << 20 is 67,108,864 bytes.
    int maxRequestBytes = 64 << 20;
    int sessionIdleSeconds = 3600;
    int drainSeconds = 30;
    SessionLimits sessionLimits;
    int maxConnections = 500;
    LoginThrottleSettings logins;
    TrustedProxies trustedProxies;
    ServerLimits limits;
    AdminCommand admin;
};

// Called from the main thread and from functions handed to the services, so one lock covers
// writing and flushing and lines do not mix. The text is put together before the lock is taken, to
// hold it briefly.
void say(FILE *stream, const QString &line)
{
    static std::mutex mutex;
    const QByteArray text = (QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + line)
                                .toUtf8();
    std::lock_guard lock(mutex);
    std::fprintf(stream, "%s\n", text.constData());
    std::fflush(stream);
}

// Returns the whole content; `what` just names the file's role in the message.
QByteArray readFile(const QString &name, const char *what)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read the %1 %2: %3").arg(QLatin1String(what), name, file.errorString()));
    return file.readAll();
}

// Declares the options, lets Qt read the command line, checks the administrator's command, and
// then fills Config from the options and the server settings. Where both name the same thing, the
// database or the password file, the command line wins. A value that does not fit raises
// Exception, so nothing has been opened or created yet when a bad option is refused.
Config parse(const QCoreApplication &app)
{
    // The defaults shown in parentheses in the help are mostly plain text. The values that count
    // are the initial ones in Config and its members, so a change there has to be repeated here.
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("The application server of the unions module."));
    p.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address to listen on (127.0.0.1)."),
                                    QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port to listen on (%1; 0 takes a free one).")
                                      .arg(RpcProtocol::kDefaultPort),
                                  QStringLiteral("port"), QString::number(RpcProtocol::kDefaultPort));
    // Has no default value on purpose of the test below: isSet() tells "not given" from a port of
    // 0.
    const QCommandLineOption workflowPort(QStringLiteral("workflow-port"),
                                          QStringLiteral("Port of the workflow service WSWF/Service.asmx on the "
                                                         "same address (the daemon's port + 1; 0 takes a free one)."),
                                          QStringLiteral("port"));
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("sqlite:PATH or postgresql://user@host:port/db "
                                                     "(default: appserver.ini or the embedded file)."),
                                      QStringLiteral("url"));
    const QCommandLineOption passwordFile(QStringLiteral("password-file"),
                                          QStringLiteral("File whose first line is the PostgreSQL password."),
                                          QStringLiteral("file"));
    const QCommandLineOption pgSchema(QStringLiteral("pg-schema"),
                                      QStringLiteral("PostgreSQL schema that holds the tables (created if missing)."),
                                      QStringLiteral("name"));
    const QCommandLineOption cert(QStringLiteral("cert"), QStringLiteral("TLS certificate chain (PEM)."),
                                  QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("TLS private key (PEM)."),
                                 QStringLiteral("file"));
    const QCommandLineOption insecure(QStringLiteral("insecure"),
                                      QStringLiteral("Serve without TLS on an address other machines reach "
                                                     "(passwords travel in clear)."));
    const QCommandLineOption createSchema(QStringLiteral("create-schema"),
                                          QStringLiteral("Create the tables when the database has none."));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Create the tables and the demo data when the database has none."));
    const QCommandLineOption large(QStringLiteral("large"),
                                   QStringLiteral("Create the tables and the large data set with N unions when "
                                                  "the database has none."),
                                   QStringLiteral("N"));
    const QCommandLineOption setupOnly(QStringLiteral("setup-only"),
                                       QStringLiteral("Exit after creating the schema or the data."));
    const QCommandLineOption maxRequest(QStringLiteral("max-request-bytes"),
                                        QStringLiteral("Largest request accepted (64 MiB)."), QStringLiteral("bytes"));
    const QCommandLineOption idle(QStringLiteral("session-idle-seconds"),
                                  QStringLiteral("End sessions unused this long (3600)."), QStringLiteral("seconds"));
    const QCommandLineOption drain(QStringLiteral("drain-seconds"),
                                   QStringLiteral("At a stop signal, how long calls in flight may go on (30)."),
                                   QStringLiteral("seconds"));
    const QCommandLineOption maxSessions(QStringLiteral("max-sessions"),
                                         QStringLiteral("Sessions open at once, in all (500)."),
                                         QStringLiteral("n"));
    const QCommandLineOption maxPerAddress(QStringLiteral("max-sessions-per-address"),
                                           QStringLiteral("Sessions open at once from one client address (100)."),
                                           QStringLiteral("n"));
    const QCommandLineOption maxPerConnection(QStringLiteral("max-sessions-per-connection"),
                                              QStringLiteral("Sessions opened over one connection (4)."),
                                              QStringLiteral("n"));
    const QCommandLineOption maxConnections(QStringLiteral("max-connections"),
                                            QStringLiteral("Client connections served at once (500)."),
                                            QStringLiteral("n"));
    const QCommandLineOption blockAfter(QStringLiteral("login-block-after"),
                                        QStringLiteral("Failed logins of one user or address that block it (10)."),
                                        QStringLiteral("n"));
    const QCommandLineOption blockSeconds(QStringLiteral("login-block-seconds"),
                                          QStringLiteral("How long a blocked user or address is refused (300)."),
                                          QStringLiteral("seconds"));
    const QCommandLineOption trustedProxy(QStringLiteral("trusted-proxy"),
                                          QStringLiteral("Address or network (10.0.0.0/24) of a reverse proxy whose "
                                                         "calls name the client's connection; may be repeated."),
                                          QStringLiteral("address"));
    const QCommandLineOption check(QStringLiteral("check"),
                                   QStringLiteral("Print the problems of the configuration (database, schema, "
                                                  "certificate and key) and exit: 0 when there are none."));
    p.addOption(workflowPort);
    p.addOption(check);
    // The administrator's commands' options.
    auto value = [](const char *name, const char *help, const char *what) {
        return QCommandLineOption(QLatin1String(name), QString::fromUtf8(help), QLatin1String(what));
    };
    const QCommandLineOption adminName = value("name", "Name of the user or company (user-add, company-add).", "name");
    const QCommandLineOption adminShort = value("short", "Short name of the company (company-add).", "text");
    const QCommandLineOption adminNit = value("nit", "Tax number of the company (company-add).", "number");
    const QCommandLineOption adminType = value("type", "User type: C, D or A (user-add, user-rights).", "letter");
    const QCommandLineOption adminRights = value("rights", "Nine letters S/N of the user's rights (user-rights).",
                                                 "letters");
    const QCommandLineOption adminCompanies = value("companies", "The user's companies, as 1,2 (user-rights).",
                                                    "codes");
    const QCommandLineOption adminPassword = value(
        "user-password-file", "File whose first line is the user's password (user-add, user-password); "
                              "without it the password is asked on the terminal.", "file");
    p.addOptions({adminName, adminShort, adminNit, adminType, adminRights, adminCompanies, adminPassword});
    // This only feeds the help text. Qt does not enforce the number of positional arguments;
    // ParseAdminCommand does.
    p.addPositionalArgument(QStringLiteral("command"),
                            QStringLiteral("An administrator's command instead of serving: users, company-add CODE, "
                                           "user-add CODE, user-password CODE, user-rights CODE."),
                            QStringLiteral("[command [CODE]]"));
    p.addOptions({listen, port, database, passwordFile, pgSchema, cert, key, insecure, createSchema, demo, large,
                  setupOnly, maxRequest, idle, drain, maxSessions, maxPerAddress, maxPerConnection, maxConnections,
                  blockAfter, blockSeconds, trustedProxy});
    // Handles --help and unknown options itself: it prints and ends the process, so the lines
    // below see known options only.
    p.process(app);
    // AdminOptions is filled by position: name, shortName, type, rights, companies, nit,
    // passwordFile. The members are all QString, so the compiler would not notice two of them
    // swapped.
    const AdminCommand admin = ParseAdminCommand(
        p.positionalArguments(), {p.value(adminName), p.value(adminShort), p.value(adminType), p.value(adminRights),
                                  p.value(adminCompanies), p.value(adminNit), p.value(adminPassword)});

    // An option that is not given yields `def` without a range check, which lets a default lie
    // outside the range, as 0 does for --large. A given value must be a whole number within the
    // limits: "--port 70000" and "--port abc" both raise Exception.
    auto number = [&p](const QCommandLineOption &o, int min, int max, int def) {
        if (!p.isSet(o))
            return def;
        bool ok = false;
        const int v = p.value(o).toInt(&ok);
        if (!ok || v < min || v > max)
            throw Exception(QStringLiteral("Invalid --%1: %2").arg(o.names().first(), p.value(o)));
        return v;
    };

    Config c;
    const ServerSettings settings = ServerSettings::load();
    c.limits = settings.limits;
    c.listen = p.value(listen);
    c.port = number(port, 0, 65535, RpcProtocol::kDefaultPort);
    // Without the option the field keeps its -1, from which run() derives the port.
    if (p.isSet(workflowPort))
        c.workflowPort = number(workflowPort, 0, 65535, 0);
    // An option given with an empty or blank text ends up like no setting at all: the embedded
    // file is used.
    const QString db = p.isSet(database) ? p.value(database).trimmed() : settings.databaseUrl;
    // The prefix has 7 characters, so "sqlite:/srv/z.db" leaves "/srv/z.db".
    if (db.startsWith(QLatin1String("sqlite:")))
        c.sqliteFile = db.mid(7);
    else if (db.isEmpty())
        c.sqliteFile = settings.embeddedFile.isEmpty() ? Database::embeddedPath() : settings.embeddedFile;
    else
        c.databaseUrl = db;
    // Catches "sqlite:" with nothing behind it, and an embedded path that came out empty.
    if (c.sqliteFile.isEmpty() && c.databaseUrl.isEmpty())
        throw Exception(QStringLiteral("sqlite: needs a file path"));
    QString pwFile = p.value(passwordFile);
    // The ini file is consulted when the option gave no name. With neither, the password stays
    // empty.
    if (pwFile.isEmpty())
        pwFile = TIniFile(ServerSettings::fileName()).ReadString(QStringLiteral("Database"), QStringLiteral("PasswordFile"));
    if (!pwFile.isEmpty())
        c.password = ReadSecretFile(pwFile, QStringLiteral("archivo de contraseña"));
    c.pgSchema = p.value(pgSchema);
    c.certFile = p.value(cert);
    c.keyFile = p.value(key);
    // True when exactly one of the two is given. From here on both are set or both are empty, so
    // later tests look at certFile alone.
    if (c.certFile.isEmpty() != c.keyFile.isEmpty())
        throw Exception(QStringLiteral("TLS needs both --cert and --key"));
    c.insecure = p.isSet(insecure);
    // Has to come after the pair check, since an empty certFile now surely means no TLS.
    if (c.certFile.isEmpty() && !c.insecure && !IsLoopbackListen(c.listen))
        throw Exception(QStringLiteral("No se escucha en %1 sin TLS: las contraseñas y las sesiones viajarían en claro "
                                       "por la red. Dé el certificado y la clave (--cert y --key), escuche en "
                                       "127.0.0.1, o añada --insecure si la red es de confianza.")
                            .arg(c.listen));
    c.createSchema = p.isSet(createSchema);
    c.demo = p.isSet(demo);
    // 0 stands for "not asked for", so the smallest number accepted from the command line is 1.
    c.large = number(large, 1, 10000000, 0);
    c.setupOnly = p.isSet(setupOnly);
    c.check = p.isSet(check);
    c.admin = admin;
    // The field is an int, which sets the upper limit. The current value of each field is passed
    // as its own default, here and in the lines below.
    c.maxRequestBytes = number(maxRequest, 1024, std::numeric_limits<int>::max(), c.maxRequestBytes);
    c.sessionIdleSeconds = number(idle, 1, 365 * 24 * 3600, c.sessionIdleSeconds);
    c.drainSeconds = number(drain, 0, 24 * 3600, c.drainSeconds);
    c.sessionLimits.maxSessions = number(maxSessions, 1, 100000, c.sessionLimits.maxSessions);
    c.sessionLimits.maxPerAddress = number(maxPerAddress, 1, 100000, c.sessionLimits.maxPerAddress);
    c.sessionLimits.maxPerConnection = number(maxPerConnection, 1, 1000, c.sessionLimits.maxPerConnection);
    c.maxConnections = number(maxConnections, 1, 100000, c.maxConnections);
    c.logins.blockAfter = number(blockAfter, 1, 100000, c.logins.blockAfter);
    c.logins.blockSeconds = number(blockSeconds, 1, 7 * 24 * 3600, c.logins.blockSeconds);
    // add() answers with the entry it could not take, or with an empty text. values() gathers the
    // repeated uses of the option.
    const QString badProxy = c.trustedProxies.add(p.values(trustedProxy));
    if (!badProxy.isEmpty())
        throw Exception(QStringLiteral("--trusted-proxy: %1 no es una dirección ni una red (escriba, por ejemplo, "
                                       "127.0.0.1 o 10.0.0.0/24)")
                            .arg(badProxy));
    return c;
}

// A connection of the configured database. `raw`: a new SQLite file gets no
// demo data (the set-up decides what it gets).
QSqlDatabase openDatabase(const Config &c, bool raw)
{
    // Each call opens a new connection, which the caller closes with Database::close. For
    // PostgreSQL `raw` makes no difference.
    if (!c.databaseUrl.isEmpty()) {
        QSqlDatabase db = Database::openPostgres(c.databaseUrl, c.password);
        // Done on each new PostgreSQL connection before anyone uses it, so that its statements
        // find the tables in the chosen schema.
        if (!c.pgSchema.isEmpty())
            Schema::usePrivateSchema(db, c.pgSchema);
        return db;
    }
    if (!raw)
        return Database::openEmbedded(c.sqliteFile);
    // Comes before the opening, because SQLite would otherwise create a missing file itself, with
    // the ordinary permissions of the process.
    CreatePrivateFile(c.sqliteFile);
    // Qt identifies connections by name, and adding a name again replaces the earlier connection.
    // The number keeps them apart: set-up followed by an administrator's command uses -1 and then
    // -2. A plain int is enough, since the callers that pass `raw` as true run one after another
    // on the main thread.
    static int counter = 0;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                QStringLiteral("zelta-appserver-setup-%1").arg(++counter));
    db.setDatabaseName(c.sqliteFile);
    if (!db.open())
        throw EDatabaseError(QStringLiteral("Cannot open the embedded database %1").arg(c.sqliteFile));
    return db;
}

// --create-schema, --demo, --large: only into a database without tables.
void setUp(const Config &c)
{
    // Without one of the three options no connection is opened here.
    if (!c.createSchema && !c.demo && c.large == 0)
        return;
    // Opened raw, so that the test for tables sees the database as it was, without demo data added
    // by the opening.
    QSqlDatabase db = openDatabase(c, true);
    try {
        const Engine engine = SqlDialect::engineOf(db);
        // A single table is enough to leave the database alone. This is a message and not an
        // error, so the same command line can be used at each start.
        if (!Schema::existingTables(db).isEmpty()) {
            say(stderr, QStringLiteral("The database has tables already: nothing created"));
        } else {
            Schema::createSchema(db, engine);
            // The data sets do not add up: with both --large and --demo just the large one is
            // made. The schema comes first because the data needs its tables.
            if (c.large > 0) {
                DemoData::generateLarge(db, DemoData::kDemoEmployees, c.large);
                say(stderr, QStringLiteral("Created the schema and the large data set (%1 unions)").arg(c.large));
            } else if (c.demo) {
                DemoData::generate(db);
                say(stderr, QStringLiteral("Created the schema and the demo data"));
            } else {
                say(stderr, QStringLiteral("Created the schema"));
            }
        }
    } catch (...) {
        // Closed on this path too, and thrown on, so that main() prints the message and the
        // process ends with 1.
        Database::close(db);
        throw;
    }
    Database::close(db);
}

// --check: what would keep the daemon from serving, one line each on
// standard output. An embedded file that is not there is not created.
int checkConfiguration(const Config &c)
{
    // What this function throws is caught inside CheckDatabase and becomes one of the problem
    // lines.
    QStringList problems = CheckDatabase([&c] {
        // Tested before openDatabase, which would create the missing file.
        if (c.databaseUrl.isEmpty() && !QFile::exists(c.sqliteFile))
            throw Exception(QStringLiteral("no existe el archivo %1").arg(c.sqliteFile));
        return openDatabase(c, true);
    });
    // Added whatever the database check found, so one run shows the problems of both.
    problems << CheckTlsFiles(c.certFile, c.keyFile);
    for (const QString &line : problems)
        std::printf("%s\n", line.toUtf8().constData());
    if (problems.isEmpty())
        std::printf("Configuración correcta\n");
    std::fflush(stdout);
    // The exit code lets a script tell the outcome without reading the text.
    return problems.isEmpty() ? 0 : 1;
}

// An administrator's command on the configured database, which must hold the
// schema already (--create-schema in the same run creates it first).
int runAdminCommand(const Config &c)
{
    // Comes after setUp() in run(), so with --create-schema the file is there by now. Without it,
    // a mistyped path is refused instead of becoming a new empty database.
    if (c.databaseUrl.isEmpty() && !QFile::exists(c.sqliteFile))
        throw Exception(QStringLiteral("No existe la base %1: créela con --create-schema").arg(c.sqliteFile));
    QSqlDatabase db = openDatabase(c, true);
    try {
        // The file or server may exist without the tables that the commands work on.
        if (!Schema::schemaExists(db))
            throw Exception(QStringLiteral("La base de datos no tiene el esquema: créelo con --create-schema"));
        // Runs during RunAdminCommand at the latest, so holding `c` by reference is enough. A
        // command that sets no password neither reads the file nor opens the terminal.
        const QString done = RunAdminCommand(db, c.admin, [&c] {
            return c.admin.passwordFile.isEmpty()
                       ? ReadPasswordFromTerminal(c.admin.code)
                       : ReadSecretFile(c.admin.passwordFile, QStringLiteral("archivo de la contraseña del usuario"));
        });
        // The text goes through "%s" because it can hold names from the database, in which a
        // percent sign must not act as a format.
        std::printf("%s", done.toUtf8().constData());
        std::fflush(stdout);
    } catch (...) {
        Database::close(db);
        throw;
    }
    Database::close(db);
    return 0;
}

// The health service's probe: a cheap statement on a connection of the
// monitor's thread, opened again after a failure.
HealthMonitor::Probe databaseProbe(const Config &c)
{
    // The functions below hold copies of this one pointer, so they share a single connection. The
    // last copy to go closes it and then deletes the handle.
    auto db = std::shared_ptr<QSqlDatabase>(new QSqlDatabase, [](QSqlDatabase *d) {
        Database::close(*d);
        delete d;
    });
    const auto probeOnce = [c, db] {
        // The handle starts out closed, so the first connection is opened by the first probe and
        // not here. That matters because Qt allows a connection to be used only from the thread
        // that created it.
        if (!db->isOpen()) {
            // The old handle is given back before a new connection takes its place.
            Database::close(*db);
            *db = openDatabase(c, false);
            // The probe's connection tells itself apart from the sessions' in
            // the database's list of connections.
            if (db->isOpen() && db->driverName() == QLatin1String("QPSQL"))
                QSqlQuery(*db).exec(QStringLiteral(
                    "SELECT set_config('application_name', left(current_setting('application_name'), 50) || "
                    "' (salud)', false)"));
        }
        bool ok = false;
        {
            // The inner block ends the query's life before the connection may be closed below.
            QSqlQuery q(*db);
            ok = q.exec(QStringLiteral("SELECT 1")) && q.next();
        }
        // Closing makes isOpen() false, so the next try connects anew. Without it, a handle whose
        // server side is gone could keep reporting itself open and fail each time.
        if (!ok)
            Database::close(*db);
        return ok;
    };
    // A connection of the probe's own that the database ended is no sign of
    // an unavailable database: a fresh one decides.
    return [probeOnce] { return probeOnce() || probeOnce(); };
}

// The order of the steps matters: options, --check, signals, set-up, administrator's command, and
// then serving until a stop signal. The first branches return early, so a run that checks,
// administers or sets up never listens on a port.
int run(int argc, char **argv)
{
    // Gives Qt its application object. Its event loop is not run: the main thread waits in sigwait
    // instead.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelta-appserver"));
    // The options are read (the password file too, which may be a pipe that
    // keeps it waiting) while a signal still ends the process.
    const Config c = parse(app);
    // Stands before setUp(), so --check creates nothing even when given together with
    // --create-schema.
    if (c.check)
        return checkConfiguration(c);

    // Every thread inherits the blocked signals; the main thread waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Has to precede the start of the service's threads. A thread with these signals unblocked
    // could receive a SIGTERM, whose default action ends the process at once, without letting
    // calls finish.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Runs before the administrator's command, so "--create-schema company-add 1 ..." works in one
    // run on a new database.
    setUp(c);
    if (c.admin.kind != AdminCommand::None)
        return runAdminCommand(c);
    if (c.setupOnly)
        return 0;
    {
        // Fail at start, not at the first client, when the database is not there.
        QSqlDatabase probe = openDatabase(c, false);
        Database::close(probe);
    }

    // Stays empty without a certificate. parse() has made sure that a certificate comes with a
    // key.
    TlsIdentity tls;
    if (!c.certFile.isEmpty()) {
        tls.certificatePem = readFile(c.certFile, "certificate");
        tls.privateKeyPem = readFile(c.keyFile, "private key");
    }
    RpcServiceOptions options;
    options.serverName = QString::fromLatin1(LocalComponent::kRemoteProgId);
    options.serverGuid = QString::fromLatin1(LocalComponent::kRemoteClassId);
    options.maxRequestBytes = c.maxRequestBytes;
    options.sessionIdleSeconds = c.sessionIdleSeconds;
    options.drainSeconds = c.drainSeconds;
    options.limits = c.sessionLimits;
    options.maxConnections = c.maxConnections;
    options.logins = c.logins;
    options.trustedProxies = c.trustedProxies;
    // May be called from the service's threads; the lock in say() keeps the lines whole.
    options.log = [](const QString &line) { say(stderr, line); };
    // Every connection and every session's database takes descriptors: the
    // soft limit (often 1,024) goes up to what the system allows.
    const long descriptors = raiseDescriptorLimit();
    // Counts two descriptors a connection, one for the client and one for its database, and 64 for
    // the rest. With 500 connections that is 1,064, so a limit of 1,024 gives the warning. It does
    // not stop the start, and a result of 0 or less is not compared.
    if (descriptors > 0 && descriptors < 2L * c.maxConnections + 64)
        say(stderr, QStringLiteral("Warning: %1 open descriptors at most, fewer than %2 connections and their "
                                   "sessions' databases may need; lower --max-connections or raise the limit")
                        .arg(descriptors)
                        .arg(c.maxConnections));
    // A session that finds the database gone, or back, has the health
    // service look again at once, so that both tell the same.
    std::atomic<HealthMonitor *> healthOfSessions{nullptr};
    // The first argument makes the core of a session. It needs the health monitor, which in turn
    // needs the service, so the pointer above is null at first and filled in later. That pointer
    // is declared before the service and thus outlives it.
    RpcService service(
        [c, &healthOfSessions] {
            // The core gets a connection of its own and a function that opens another one. Both
            // carry a copy of the configuration, not a reference.
            auto core = std::make_unique<AppServerCore>(openDatabase(c, false), c.limits,
                                                        [c] { return openDatabase(c, false); });
            // The flag is ignored: lost or regained, the probe finds out the state by itself. The
            // pointer is loaded once, so the one tested is the one used even if the shutdown
            // clears it in between.
            core->setLinkObserver([&healthOfSessions](bool) {
                if (HealthMonitor *health = healthOfSessions.load())
                    health->probeNow();
            });
            return core;
        },
        options);
    // An IPv6 address holds colons, so it goes in brackets to keep the port apart: "::1" with port
    // 50431 becomes "[::1]:50431".
    const QString address = c.listen.contains(QLatin1Char(':')) ? QStringLiteral("[%1]:%2").arg(c.listen).arg(c.port)
                                                                 : QStringLiteral("%1:%2").arg(c.listen).arg(c.port);
    // The port actually taken, which differs from c.port when that is 0.
    const int port = service.start(address, tls);
    const QString where = c.listen.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(c.listen) : c.listen;
    // The first line on standard output names the port (tests read it).
    std::printf("listening on %s:%d %s\n", qPrintable(where), port, tls.enabled() ? "tls" : "plain");
    // Standard output is buffered when it goes to a pipe or a file; without the flush a reader
    // waiting for this line would not get it yet.
    std::fflush(stdout);
    // Serving while the database answers, checked every 2 seconds.
    service.setServing(true);
    // Holds a reference to the service, and is declared after it so that it is destroyed first.
    HealthMonitor health(databaseProbe(c),
                         [&service](bool serving) {
                             service.setServing(serving);
                             say(stderr, serving ? QStringLiteral("Health: serving")
                                                 : QStringLiteral("Health: not serving, the database does not answer"));
                         },
                         std::chrono::seconds(2));
    health.start();
    // Published once the monitor is running. Sessions opened before this point find null and skip
    // the extra probe.
    healthOfSessions = &health;
    // What the sessions' threads free goes back to the system every 10 s.
    FreeMemoryReturn memory(std::chrono::seconds(10));
    memory.start();
    // The workflow service, for the sessions of this daemon: over TLS with the
    // same certificate as gRPC, since it carries their tokens and cases.
    TWfHttpService workflow([c] { return openDatabase(c, false); },
                            QDir(ZeltaRoot()).filePath(QStringLiteral("WSWF/Documentos")));
    QString tlsError;
    // TLS is set before Start, so the port does not accept plain text first. A certificate the
    // service cannot use ends the start with its message.
    if (tls.enabled() && !workflow.UseTls(tls.certificatePem, tls.privateKeyPem, tlsError))
        throw Exception(tlsError);
    // Without --workflow-port, 50431 gives 50432. A daemon on a free port (--port 0) gets a free
    // one here too, and so does one on 65535, since 65536 is not a port.
    const int wfWanted = c.workflowPort >= 0 ? c.workflowPort : (c.port == 0 || port >= 65535 ? 0 : port + 1);
    const quint16 wfPort = workflow.Start(QHostAddress(c.listen), quint16(wfWanted));
    // 0 means that it could not listen. This is logged and the daemon goes on serving gRPC.
    if (wfPort == 0)
        say(stderr, QStringLiteral("The workflow service cannot listen on %1:%2").arg(where).arg(wfWanted));
    else
        std::printf("workflow on %s:%d %s\n", qPrintable(where), int(wfPort), workflow.Tls() ? "tls" : "plain");
    std::fflush(stdout);
    say(stderr, QStringLiteral("Serving %1 on %2:%3 (%4), database %5")
                    .arg(options.serverName, where)
                    .arg(port)
                    .arg(tls.enabled() ? QStringLiteral("TLS") : QStringLiteral("no TLS"),
                         c.databaseUrl.isEmpty() ? QStringLiteral("sqlite:") + c.sqliteFile : c.databaseUrl));

    int received = 0;
    // Takes the signal as a plain return value, so the shutdown below is ordinary code and not
    // bound by the limits of a signal handler. sigwait needs the signals blocked, as was done
    // above.
    sigwait(&stopSignals, &received);
    say(stderr, QStringLiteral("Stopping on signal %1: calls in flight have %2 s to end")
                    .arg(received)
                    .arg(c.drainSeconds));
    // Cleared before the monitor stops, so that sessions which lose their database from now on no
    // longer ask it to probe.
    healthOfSessions = nullptr;
    // Stopped before the service, because its callback calls setServing on it.
    health.stop();
    memory.stop();
    // Goes before the gRPC service, whose sessions it works for.
    workflow.Stop();
    service.stop();
    say(stderr, QStringLiteral("Stopped"));
    return 0;
}

} // namespace

// The one place where errors end up: the message goes to standard error and the process returns 1.
// Otherwise the exit code is the one run() returns.
int main(int argc, char **argv)
{
    // Before anything else: the allocator's thread caches off (see
    // FreeMemoryReturn.h), so that memory stays level under load.
    restartWithoutThreadCaches(argv);
    try {
        return run(argc, argv);
    } catch (const Exception &e) {
        // Exception gives its text through message(), so it has a handler of its own ahead of the
        // general one.
        say(stderr, QStringLiteral("zelta-appserver: %1").arg(e.message()));
    } catch (const std::exception &e) {
        say(stderr, QStringLiteral("zelta-appserver: %1").arg(QString::fromUtf8(e.what())));
    }
    return 1;
}
