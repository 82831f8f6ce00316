#include "rpc/InternalError.h"

#include <QRandomGenerator>

#include <atomic>

quint64 newErrorReference()
{
    // A random start per process, then counted: unique here, and two
    // restarts of the daemon seldom give the same numbers.
    static std::atomic<quint64> next{100000 + QRandomGenerator::system()->bounded(800000u) * 1000ull};
    return next.fetch_add(1);
}

QString internalErrorMessage(quint64 reference)
{
    return QStringLiteral("El servidor de aplicaciones no pudo atender la petición (referencia %1). Vuelva a "
                          "intentarlo; si sigue fallando, dé ese número al administrador, que encontrará el detalle "
                          "en el registro del servidor.")
        .arg(reference);
}
