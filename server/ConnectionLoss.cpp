#include "server/ConnectionLoss.h"

#include "server/PgClientSql.h"

#include <QSqlQuery>
#include <QThread>
#include <libpq-fe.h>
#include <poll.h>

namespace ConnectionLoss {

bool broken(const QSqlDatabase &db)
{
    PGconn *c = PgClientSql::connectionOf(db);
    if (!c)
        return false;
    if (PQstatus(c) != CONNECTION_OK)
        return true;
    // Only between statements is there nothing of ours to read: then input
    // can only be the server's goodbye and the end of the socket behind it,
    // which one read each take. A quiet socket costs one look.
    if (PQtransactionStatus(c) != PQTRANS_IDLE)
        return false;
    pollfd socket{PQsocket(c), POLLIN, 0};
    if (socket.fd < 0 || poll(&socket, 1, 0) <= 0)
        return false;
    for (int read = 0; read < 3 && PQstatus(c) == CONNECTION_OK; ++read)
        PQconsumeInput(c);
    return PQstatus(c) == CONNECTION_BAD;
}

Outcome outcomeOfStatus(const QString &status)
{
    if (status == QLatin1String("committed"))
        return Outcome::Committed;
    if (status == QLatin1String("aborted"))
        return Outcome::RolledBack;
    return Outcome::Unknown;
}

Outcome outcomeOf(QSqlDatabase &db, qint64 transaction)
{
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("SELECT txid_status(?)")))
        return Outcome::Unknown;
    // A terminated backend may take a moment to end its transaction.
    for (int attempt = 0; attempt < 20; ++attempt) {
        q.addBindValue(transaction);
        if (!q.exec() || !q.next())
            return Outcome::Unknown;
        const QString status = q.value(0).toString();
        if (status != QLatin1String("in progress"))
            return outcomeOfStatus(status);
        QThread::msleep(100);
    }
    return Outcome::Unknown;
}

QString lostMessage()
{
    return QStringLiteral("Se perdió la conexión con la base de datos y la operación no se realizó. Vuelva a "
                          "intentarla en unos momentos; si el problema sigue, avise al administrador del sistema.");
}

QString unavailableMessage()
{
    return QStringLiteral("La base de datos no está disponible en este momento y la operación no se realizó. Vuelva "
                          "a intentarla en unos momentos; si el problema sigue, avise al administrador del sistema.");
}

QString commitUnknownMessage()
{
    return QStringLiteral("Se perdió la conexión con la base de datos mientras se guardaban los cambios y no se pudo "
                          "comprobar si quedaron guardados. Actualice los datos antes de volver a guardarlos.");
}

QString cancelledMessage()
{
    return QStringLiteral("El servidor de aplicaciones se detuvo antes de terminar la operación, que no se realizó. "
                          "Vuelva a intentarla cuando el servidor esté de nuevo en servicio.");
}

} // namespace ConnectionLoss
