/*
 * Runs a single statement over a short-lived QPSQL connection set up from the PG* variables.
 */
#include "PgAdmin.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

void RunPgAdmin(const QString &sql)
{
    const QString name = QStringLiteral("pg-admin");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(qEnvironmentVariable("PGHOST"));
        db.setPort(qEnvironmentVariableIntValue("PGPORT"));
        db.setUserName(qEnvironmentVariable("PGUSER"));
        db.setDatabaseName(qEnvironmentVariable("PGDATABASE"));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text() + QStringLiteral(": ") + sql));
    }
    // Qt requires that no QSqlDatabase or QSqlQuery still uses the connection when it is removed,
    // hence the inner block that destroys both first.
    QSqlDatabase::removeDatabase(name);
}
