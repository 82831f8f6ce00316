#include "rpc/FreeMemoryReturn.h"

#include <malloc.h>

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
