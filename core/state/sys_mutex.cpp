#include "core/state/sys_mutex.h"

void SysMutex::lock()
{
    mutex_.lock();
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

bool SysMutex::try_lock()
{
    if (!mutex_.try_lock())
        return false;
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
}

void SysMutex::unlock()
{
    owner_.store(std::thread::id{}, std::memory_order_relaxed);
    mutex_.unlock();
}

// Only the calling thread can make the answer true, so a relaxed read is enough: another
// thread's id never equals ours.
bool SysMutex::HeldByCurrentThread() const
{
    return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

SysMutex& _SysMutex()
{
    static SysMutex instance;
    return instance;
}
