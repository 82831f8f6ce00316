// The configuration check of zelta-appserver --check: certificate and key
// pairs that match, do not match or are not PEM; files that cannot be read;
// a database that does not answer, has no schema, or has it.

#include "appserver/ConfigCheck.h"
#include "platform/Exceptions.h"
#include "server/Database.h"
#include "server/Schema.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// The slots share one temporary directory, where initTestCase puts two key pairs and a broken
// certificate before the TLS tests use them. The database test adds a file for each state it
// prepares.
class TstConfigCheck : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // An unreadable file gives empty bytes, the same as an empty one.
    QByteArray bytes(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Makes a self-signed certificate and its key with the openssl command, which must be on the
    // path. Returns the error text, empty on success, so that the calling slot can do the QVERIFY.
    // The option -nodes leaves the key unencrypted, so openssl does not stop to ask for a
    // passphrase.
    static QString makePair(const QString &cert, const QString &key)
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("ec"), QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"),
                       QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-keyout"), key,
                       QStringLiteral("-out"), cert});
        // The wait also fails when openssl could not be started; the text after the prefix is then
        // empty.
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
        return QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error = makePair(path(QStringLiteral("a.pem")), path(QStringLiteral("a.key")));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // A second, independent pair gives a key that is valid in itself but does not belong to
        // a.pem.
        error = makePair(path(QStringLiteral("b.pem")), path(QStringLiteral("b.key")));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QFile junk(path(QStringLiteral("junk.txt")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // The PEM markers are right and only the content is broken, so looking for the markers
        // alone would not catch it.
        junk.write("-----BEGIN CERTIFICATE-----\nnot base64 at all\n-----END CERTIFICATE-----\n");
    }

    void tlsPair_data()
    {
        QTest::addColumn<QString>("cert");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("problem");   // empty: none expected
        QTest::newRow("matching") << "a.pem" << "a.key" << "";
        QTest::newRow("other pair's key") << "a.pem" << "b.key" << "no corresponde al certificado";
        // The file is readable PEM but of the wrong kind; the next row makes the same mistake the
        // other way round.
        QTest::newRow("key given as certificate") << "a.key" << "a.key" << "no es un certificado PEM";
        QTest::newRow("certificate given as key") << "a.pem" << "a.pem" << "no es una clave privada";
        QTest::newRow("broken certificate") << "junk.txt" << "a.key" << "no es un certificado PEM";
        QTest::newRow("missing certificate") << "none.pem" << "a.key" << "No se puede leer el certificado";
        QTest::newRow("missing key") << "a.pem" << "none.key" << "No se puede leer la clave";
    }

    void tlsPair()
    {
        QFETCH(QString, cert);
        QFETCH(QString, key);
        QFETCH(QString, problem);
        const QStringList problems = CheckTlsFiles(path(cert), path(key));
        if (problem.isEmpty()) {
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        } else {
            // Exactly one problem: a certificate that cannot be used must not also be reported as
            // not matching its key.
            QCOMPARE(problems.size(), 1);
            QVERIFY2(problems.first().contains(problem), qPrintable(problems.first()));
        }
    }

    void tlsPairContents()
    {
        // The memory form says which file it read, for the message.
        const QStringList problems = CheckTlsPair(bytes(QStringLiteral("b.pem")), bytes(QStringLiteral("a.key")),
                                                  QStringLiteral("B"), QStringLiteral("A"));
        // The whole text is compared, so it also fixes the order of the names: the key first,
        // although the certificate is the first argument.
        QCOMPARE(problems, QStringList{QStringLiteral("La clave A no corresponde al certificado B")});
    }

    void tlsHalfGiven()
    {
        // With neither file given there is nothing to complain about; either one alone is a single
        // problem.
        QVERIFY(CheckTlsFiles(QString(), QString()).isEmpty());
        QCOMPARE(CheckTlsFiles(path(QStringLiteral("a.pem")), QString()).size(), 1);
        QCOMPARE(CheckTlsFiles(QString(), path(QStringLiteral("a.key"))).size(), 1);
    }

    void database_data()
    {
        // The state also names the database file and the connection: "empty" uses empty.db and
        // check-empty.
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("problem");
        QTest::newRow("with the schema") << "schema" << "";
        QTest::newRow("empty") << "empty" << "no tiene el esquema";
        QTest::newRow("partial schema") << "partial" << "esquema incompleto";
        QTest::newRow("not answering") << "down" << "no responde";
    }

    void database()
    {
        QFETCH(QString, state);
        QFETCH(QString, problem);
        const QString file = path(state + QStringLiteral(".db"));
        // Used twice, first to prepare the file and then by CheckDatabase, under the same
        // connection name. For "down" it throws, standing in for a server that refuses the
        // connection.
        const auto open = [&] {
            if (state == QLatin1String("down"))
                throw EDatabaseError(QStringLiteral("connection refused"));
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check-") + state);
            db.setDatabaseName(file);
            if (!db.open())
                throw EDatabaseError(QStringLiteral("cannot open"));
            return db;
        };
        if (state != QLatin1String("down")) {
            QSqlDatabase db = open();
            // For "empty", opening and closing is all the preparation, which leaves a database
            // without tables.
            if (state != QLatin1String("empty"))
                Schema::createSchema(db, Engine::Sqlite);
            if (state == QLatin1String("partial")) {
                const QStringList tables = Schema::existingTables(db);
                QVERIFY(!tables.isEmpty());
                // Turned off so that references between the tables cannot get in the way of the
                // drop.
                QSqlQuery(db).exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
                QSqlQuery drop(db);
                QVERIFY2(drop.exec(QStringLiteral("DROP TABLE ") + tables.last()), qPrintable(tables.last()));
            }
            // Closed before the check, which opens a connection of the same name on this file.
            Database::close(db);
        }
        const QStringList problems = CheckDatabase(open);
        if (problem.isEmpty()) {
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        } else {
            QCOMPARE(problems.size(), 1);
            QVERIFY2(problems.first().contains(problem), qPrintable(problems.first()));
        }
        // The connection the check opened is gone again.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("check-") + state));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include that follows
// is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstConfigCheck)
#include "tst_config_check.moc"
