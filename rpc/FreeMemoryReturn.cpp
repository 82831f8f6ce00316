/*
 * Turns off the allocator's thread caches by running the program again with a changed environment,
 * and trims the heaps from a background thread until stopped.
 */
#include "rpc/FreeMemoryReturn.h"

#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

const char kTunables[] = "GLIBC_TUNABLES";
const char kThreadCache[] = "glibc.malloc.tcache_count=";

} // namespace

QByteArray tunablesWithoutThreadCaches(const QByteArray &current)
{
    if (current.contains(kThreadCache))
        return QByteArray();
    // The variable is a colon-separated list, so settings already there are kept in front.
    const QByteArray off = QByteArray(kThreadCache) + '0';
    return current.isEmpty() ? off : current + ':' + off;
}

void restartWithoutThreadCaches(char **argv)
{
    const bool had = qEnvironmentVariableIsSet(kTunables);
    const QByteArray before = qgetenv(kTunables);
    const QByteArray wanted = tunablesWithoutThreadCaches(before);
    if (wanted.isEmpty() || setenv(kTunables, wanted.constData(), 1) != 0)
        return;
    // On success this does not return, and the new run finds the setting in its environment, gets
    // an empty value back and goes on without another restart.
    execv("/proc/self/exe", argv);
    // Not run again: go on with the caches on and the variable as it was.
    if (had)
        setenv(kTunables, before.constData(), 1);
    else
        unsetenv(kTunables);
}

void returnFreeMemory()
{
    malloc_trim(0);
}

FreeMemoryReturn::FreeMemoryReturn(std::chrono::milliseconds interval) : m_interval(interval) {}

FreeMemoryReturn::~FreeMemoryReturn()
{
    stop();
}

void FreeMemoryReturn::start()
{
    if (m_thread.joinable())
        return;
    m_stopping = false;
    m_thread = std::thread([this] {
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, m_interval, [this] { return m_stopping; })) {
            // Trimming runs unlocked, so stop() can set the flag meanwhile; the predicate sees it
            // before the next wait.
            lock.unlock();
            returnFreeMemory();
            lock.lock();
        }
    });
}

void FreeMemoryReturn::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}
