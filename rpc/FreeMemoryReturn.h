#pragma once
// Hands the memory the allocator holds free back to the system, every
// interval, on a thread of its own. The daemon runs a thread per session
// beside gRPC's, and the C library's allocator gives busy threads heaps of
// their own; what those heaps free stays with the process (only the end of a
// heap is given back by itself), so without this the daemon's resident
// memory creeps up with the calls it serves while its live data stays level.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Gives back now what the allocator holds free, on every heap.
void returnFreeMemory();

class FreeMemoryReturn {
public:
    explicit FreeMemoryReturn(std::chrono::milliseconds interval);
    ~FreeMemoryReturn();
    FreeMemoryReturn(const FreeMemoryReturn &) = delete;
    FreeMemoryReturn &operator=(const FreeMemoryReturn &) = delete;

    void start();
    // Safe to call more than once.
    void stop();

private:
    std::chrono::milliseconds m_interval;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};
