/*
 * Runs the probe in a loop on one thread, reports changes of its result, and sleeps between rounds
 * until the interval ends or stop() or probeNow() sets a flag under the mutex and wakes it.
 */
#include "rpc/HealthMonitor.h"

#include <utility>

HealthMonitor::HealthMonitor(Probe probe, Report report, std::chrono::milliseconds interval)
    : m_probe(std::move(probe)), m_report(std::move(report)), m_interval(interval)
{
}

HealthMonitor::~HealthMonitor()
{
    stop();
}

void HealthMonitor::start()
{
    if (m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = false;
    }
    m_thread = std::thread([this] { loop(); });
}

void HealthMonitor::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void HealthMonitor::probeNow()
{
    {
        std::lock_guard lock(m_mutex);
        m_probeNow = true;
    }
    m_wake.notify_all();
}

void HealthMonitor::loop()
{
    // Moved here so that the probe (and what it holds) ends on this thread.
    Probe probe = std::move(m_probe);
    bool known = false, last = false;
    for (;;) {
        bool serving = false;
        // A probe that throws counts as not serving, so the loop outlives it.
        try {
            serving = probe();
        } catch (...) {
            serving = false;
        }
        if (!known || serving != last) {
            m_report(serving);
            known = true;
            last = serving;
        }
        std::unique_lock lock(m_mutex);
        // A request made while the probe ran is already set here, so the wait is skipped and the
        // loop probes again.
        if (!m_probeNow)
            m_wake.wait_for(lock, m_interval, [this] { return m_stopping || m_probeNow; });
        if (m_stopping)
            break;
        m_probeNow = false;
    }
}
