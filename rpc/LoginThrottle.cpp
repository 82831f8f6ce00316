/*
 * Holds failures in one hash under separate user and address keys, guarded by one mutex. check()
 * looks up both keys and returns the stricter result, failed() adds to both, and succeeded()
 * clears the user's alone. The caller supplies the clock in milliseconds and does the waiting and
 * refusing itself.
 */
#include "rpc/LoginThrottle.h"

#include <algorithm>

namespace {

// Entries kept before the expired ones are dropped.
constexpr int kPruneAbove = 10000;

QString userKey(const QString &user)
{
    // Trimmed and upper-cased, so that variants of one name share a count.
    return QStringLiteral("u:") + user.trimmed().toUpper();
}

QString addressKey(const QString &address)
{
    return QStringLiteral("a:") + address;
}

} // namespace

LoginThrottle::LoginThrottle(LoginThrottleSettings settings) : m_settings(settings) {}

LoginThrottle::Verdict LoginThrottle::verdictOf(const Failures *f, qint64 nowMs) const
{
    Verdict v;
    if (!f || nowMs - f->firstMs > qint64(m_settings.windowSeconds) * 1000) {
        // A block may outlast the window its failures fell in, so it holds even when their count
        // has expired.
        if (f && f->blockedUntilMs > nowMs)
            v.blocked = true;
        return v;
    }
    v.blocked = f->blockedUntilMs > nowMs;
    const qint64 over = f->count - m_settings.freeFailures;
    // By default the fourth failure gives 500 ms and the ninth 3000 ms.
    if (over > 0)
        v.delayMs = int(std::min<qint64>(over * m_settings.delayMsPerFailure, m_settings.maxDelayMs));
    return v;
}

LoginThrottle::Verdict LoginThrottle::check(const QString &user, const QString &address, qint64 nowMs) const
{
    std::lock_guard lock(m_mutex);
    auto find = [this](const QString &key) -> const Failures * {
        const auto it = m_failures.constFind(key);
        return it == m_failures.cend() ? nullptr : &it.value();
    };
    const Verdict u = verdictOf(find(userKey(user)), nowMs);
    const Verdict a = verdictOf(find(addressKey(address)), nowMs);
    return Verdict{u.blocked || a.blocked, std::max(u.delayMs, a.delayMs)};
}

void LoginThrottle::count(const QString &key, qint64 nowMs)
{
    Failures &f = m_failures[key];
    if (f.count == 0 || nowMs - f.firstMs > qint64(m_settings.windowSeconds) * 1000) {
        // An expired window starts again from zero, but not while a block still runs.
        if (f.blockedUntilMs <= nowMs)
            f = Failures{0, nowMs, 0};
    }
    ++f.count;
    if (f.count >= m_settings.blockAfter)
        f.blockedUntilMs = nowMs + qint64(m_settings.blockSeconds) * 1000;
}

void LoginThrottle::failed(const QString &user, const QString &address, qint64 nowMs)
{
    std::lock_guard lock(m_mutex);
    // Only entries with neither a running block nor an open window go.
    if (m_failures.size() > kPruneAbove) {
        const qint64 window = qint64(m_settings.windowSeconds) * 1000;
        m_failures.removeIf([&](const auto &it) {
            return it.value().blockedUntilMs <= nowMs && nowMs - it.value().firstMs > window;
        });
    }
    count(userKey(user), nowMs);
    count(addressKey(address), nowMs);
}

void LoginThrottle::succeeded(const QString &user)
{
    std::lock_guard lock(m_mutex);
    m_failures.remove(userKey(user));
}
