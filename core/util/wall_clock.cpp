/*
 * Stamps come from the settable system clock, so setting the time between construction and Stop
 * shifts endMs - startMs.
 */
#include "core/util/wall_clock.h"

#include <chrono>
#include <utility>

int64_t NowMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

NamedTimer::NamedTimer(std::string timerName) : name(std::move(timerName)), startMs(NowMilliseconds())
{
}

void NamedTimer::Stop()
{
    endMs = NowMilliseconds();
    name.clear();
    // clear alone may keep the buffer allocated; this asks for its memory back.
    name.shrink_to_fit();
}
