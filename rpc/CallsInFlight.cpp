/*
 * Keeps the stop functions of running calls in a list under one mutex, so that drain can cut short
 * a shutdown that takes too long. stopAll also marks the object stopped, and enter then stops
 * newcomers itself until reset.
 */
#include "rpc/CallsInFlight.h"

#include <condition_variable>
#include <thread>

CallsInFlight::Entry::~Entry()
{
    std::lock_guard lock(m_calls.m_mutex);
    m_calls.m_calls.erase(m_at);
}

CallsInFlight::Entry CallsInFlight::enter(Stop stop)
{
    std::lock_guard lock(m_mutex);
    // A late call is stopped but still listed, because its Entry erases that place on leaving.
    if (m_stopped)
        stop();
    return Entry(*this, m_calls.insert(m_calls.end(), std::move(stop)));
}

void CallsInFlight::stopAll()
{
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    // The mutex is held here, so a stop function must not wait for an Entry to end.
    for (const Stop &stop : m_calls)
        stop();
}

void CallsInFlight::reset()
{
    std::lock_guard lock(m_mutex);
    m_stopped = false;
}

void CallsInFlight::drain(std::chrono::milliseconds limit, const std::function<void()> &shutdown)
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread watch([&] {
        std::unique_lock lock(mutex);
        if (!ended.wait_for(lock, limit, [&] { return done; })) {
            lock.unlock();
            stopAll();
        }
    });
    // The watch ends with the shutdown, however that ends.
    struct EndWatch {
        std::mutex &mutex;
        std::condition_variable &ended;
        bool &done;
        std::thread &watch;
        ~EndWatch()
        {
            {
                std::lock_guard lock(mutex);
                done = true;
            }
            ended.notify_all();
            watch.join();
        }
    } endWatch{mutex, ended, done, watch};
    shutdown();
}
