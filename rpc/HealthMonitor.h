#pragma once
// Keeps the daemon's health answer in step with its database: a probe runs on
// a thread of its own, at once and then every interval, and its result goes to
// `report` whenever it differs from the last one (the first result always).
//
// The probe is called only from the monitor's thread, and destroyed there, so
// it may own a database connection of that thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class HealthMonitor {
public:
    using Probe = std::function<bool()>;
    using Report = std::function<void(bool serving)>;

    HealthMonitor(Probe probe, Report report, std::chrono::milliseconds interval);
    ~HealthMonitor();
    HealthMonitor(const HealthMonitor &) = delete;
    HealthMonitor &operator=(const HealthMonitor &) = delete;

    void start();
    // Waits for the probe in progress; safe to call more than once.
    void stop();
    // From any thread: probe again now instead of at the end of the
    // interval (someone else found the database gone, or back).
    void probeNow();

private:
    void loop();

    Probe m_probe;
    Report m_report;
    std::chrono::milliseconds m_interval;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_probeNow = false;
    std::thread m_thread;
};
