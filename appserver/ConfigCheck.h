#pragma once
// What `zelta-appserver --check` looks at: whether the database answers and
// holds the schema, and whether the TLS certificate and key can be read and
// belong together. Each function returns the problems found, one sentence
// each, in Spanish; an empty list means all is well.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// `open` returns an open connection or throws; the connection is closed
// again with Database::close.
QStringList CheckDatabase(const std::function<QSqlDatabase()> &open);

// The certificate chain and private key, both PEM. Both names empty: no TLS,
// nothing to check.
QStringList CheckTlsFiles(const QString &certFile, const QString &keyFile);
// The same on the files' contents (the names are only for the messages).
QStringList CheckTlsPair(const QByteArray &certPem, const QByteArray &keyPem, const QString &certName,
                         const QString &keyName);
