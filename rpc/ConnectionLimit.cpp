/*
 * Keeps connections in a map by arrival number, oldest first, and drops the closed ones whenever
 * accepted(), mayServe() or open() runs, so a freed place passes down the line without any notice
 * of closing.
 */
#include "rpc/ConnectionLimit.h"

#include <algorithm>

ConnectionLimit::ConnectionLimit(int maxConnections, StillOpen stillOpen)
    : m_max(std::max(1, maxConnections)), m_stillOpen(std::move(stillOpen))
{
}

int ConnectionLimit::margin() const
{
    return std::max(4, m_max / 10);
}

void ConnectionLimit::forgetClosed()
{
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = m_stillOpen(it->second.socket) ? std::next(it) : m_entries.erase(it);
}

ConnectionLimit::Verdict ConnectionLimit::accepted(const SocketIdentity &socket, const std::string &peer)
{
    std::lock_guard lock(m_mutex);
    forgetClosed();
    // A limit of 100 gives a margin of 10, so the 111th open connection is closed; a limit of 20
    // gives 4.
    if (int(m_entries.size()) >= m_max + margin())
        return Verdict::Close;
    m_entries.emplace(m_next++, Entry{socket, peer});
    return Verdict::Serve;
}

bool ConnectionLimit::mayServe(const std::string &peer)
{
    std::lock_guard lock(m_mutex);
    forgetClosed();
    int before = 0;
    for (const auto &[order, entry] : m_entries) {
        // With a limit of 2, the third peer finds before at 2 and is refused.
        if (entry.peer == peer)
            return before < m_max;
        ++before;
    }
    return true;
}

int ConnectionLimit::open()
{
    std::lock_guard lock(m_mutex);
    forgetClosed();
    return int(m_entries.size());
}

QString connectionRefusal(int maxConnections)
{
    return QStringLiteral("El servidor de aplicaciones ya atiende %1 conexiones, el máximo. Vuelva a intentarlo en "
                          "unos minutos o avise al administrador.")
        .arg(maxConnections);
}
