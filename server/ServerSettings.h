#pragma once
// Where the application server keeps its data and how far a client may push
// it. Read from $ZELTA_ROOT/appserver.ini:
//
//   [Database]
//   Url=postgresql://zelta@dbhost:5432/rrhh   ; empty: the embedded SQLite file
//   File=/path/to/zelta.db                    ; the embedded file (default below)
//   PasswordFile=/etc/zelta/pg-password       ; its first line: the PostgreSQL password
//   [Limits]
//   MaxRowsPerPacket=1000000
//   MaxBytesPerPacket=268435456
//   MaxCommandLength=1048576
//   MaxDeltaRows=100000
//   StatementTimeoutMs=60000
//
// The environment variable ZELTA_DATABASE_URL overrides Url. The PostgreSQL
// password is never kept in this file: it is the first line of PasswordFile
// when one is named, else libpq reads PGPASSWORD or ~/.pgpass.

#include <QSqlDatabase>
#include <QString>

struct ServerLimits {
    int maxRowsPerPacket = 1000000;  // rows one GetRecords may return
    qint64 maxBytesPerPacket = qint64(256) << 20; // bytes of the values of one GetRecords (0: no limit)
    int maxCommandLength = 1 << 20;  // characters of a command text or statement
    int maxDeltaRows = 100000;       // rows of one ApplyUpdates
    int statementTimeoutMs = 60000;  // PostgreSQL statement_timeout (0: none)
};

struct ServerSettings {
    QString databaseUrl;   // empty: embedded
    QString embeddedFile;  // empty: Database::embeddedPath()
    QString passwordFile;  // empty: none (libpq finds the password)
    ServerLimits limits;

    // $ZELTA_ROOT/appserver.ini
    static QString fileName();
    static ServerSettings load();

    // The first line of the password file, without its blanks; empty when no
    // file is named. Throws EDatabaseError when the file cannot be read.
    QString databasePassword() const;

    // Opens the database the settings name: PostgreSQL from the URL (the demo
    // schema and data are created when it has no tables), else the embedded
    // file, created with the demo data on first use. Throws EDatabaseError.
    QSqlDatabase openDatabase() const;
};
