#include "rpc/ListenAddress.h"

#include <QHostAddress>

bool IsLoopbackListen(const QString &listen)
{
    const QString text = listen.trimmed();
    if (text.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    if (!address.setAddress(text))
        return false; // a host name: it may resolve to any interface
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4); // also the IPv4-mapped form
    if (isV4)
        return (v4 >> 24) == 127;
    return address.isLoopback();
}
