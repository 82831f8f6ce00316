#pragma once
// The calls a service is running, for its stop. Each call enters with the way
// it is stopped; past the drain limit every call still running is stopped so,
// and so is every call that enters after that, until reset().

#include <chrono>
#include <functional>
#include <list>
#include <mutex>

class CallsInFlight {
public:
    using Stop = std::function<void()>;

    // A call's place in the list, left when the object ends.
    class Entry {
    public:
        Entry(CallsInFlight &calls, std::list<Stop>::iterator at) : m_calls(calls), m_at(at) {}
        ~Entry();
        Entry(const Entry &) = delete;
        Entry &operator=(const Entry &) = delete;

    private:
        CallsInFlight &m_calls;
        std::list<Stop>::iterator m_at;
    };

    [[nodiscard]] Entry enter(Stop stop);
    void stopAll();
    // Calls enter without being stopped again (the service starts again).
    void reset();

    // Runs `shutdown` (which returns once the calls have ended) and, when it
    // has not returned after `limit`, stops the calls still running.
    void drain(std::chrono::milliseconds limit, const std::function<void()> &shutdown);

private:
    std::mutex m_mutex;
    std::list<Stop> m_calls;
    bool m_stopped = false;
};
