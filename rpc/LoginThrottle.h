#pragma once
// Failed logins slowed and then blocked, per user and per client address.
// After `freeFailures` failures within `windowSeconds` every further attempt
// waits delayMsPerFailure more (up to maxDelayMs); at `blockAfter` failures
// the user or address is refused for `blockSeconds`, with the same answer as
// a wrong password. A successful login clears the user's failures.

#include <QHash>
#include <QString>

#include <mutex>

struct LoginThrottleSettings {
    int freeFailures = 3;
    int delayMsPerFailure = 500;
    int maxDelayMs = 4000;
    int blockAfter = 10;
    int blockSeconds = 300;
    int windowSeconds = 900;
};

class LoginThrottle {
public:
    explicit LoginThrottle(LoginThrottleSettings settings = {});

    struct Verdict {
        bool blocked = false;   // refuse without checking the password
        int delayMs = 0;        // wait this long before answering
    };
    // What to do with an attempt of `user` from `address` at `nowMs`.
    Verdict check(const QString &user, const QString &address, qint64 nowMs) const;
    void failed(const QString &user, const QString &address, qint64 nowMs);
    void succeeded(const QString &user);

private:
    struct Failures {
        int count = 0;
        qint64 firstMs = 0;
        qint64 blockedUntilMs = 0;
    };
    Verdict verdictOf(const Failures *f, qint64 nowMs) const;
    void count(const QString &key, qint64 nowMs);

    LoginThrottleSettings m_settings;
    mutable std::mutex m_mutex;
    QHash<QString, Failures> m_failures;   // "u:USER" and "a:address"
};
