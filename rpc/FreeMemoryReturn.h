#pragma once
// Hands the memory the allocator holds free back to the system, every
// interval, on a thread of its own. The daemon runs a thread per session
// beside gRPC's, and the C library's allocator gives busy threads heaps of
// their own; what those heaps free stays with the process (only the end of a
// heap is given back by itself), so without this the daemon's resident
// memory creeps up with the calls it serves while its live data stays level.

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Gives back now what the allocator holds free, on every heap.
void returnFreeMemory();

// Besides its heaps the allocator keeps, for every thread, a cache of the
// small blocks the thread freed, which only that thread reuses and which
// nothing gives back; over a few hundred threads those caches fill slowly and
// the resident memory creeps along with them. They are turned off through
// the GLIBC_TUNABLES variable, read when the program starts.
//
// The variable's value with the thread caches off: `current` with the
// setting added; empty when `current` already sets them (to any size, as the
// administrator chose).
QByteArray tunablesWithoutThreadCaches(const QByteArray &current);

// Runs the program again in the same process, with the same arguments and
// the thread caches off, unless they are set already; returns only when
// they are, or when the program could not be run again. Call it first in
// main, before any thread or file is opened.
void restartWithoutThreadCaches(char **argv);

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
