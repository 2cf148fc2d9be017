#include "app/power_off_hook.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

std::function<void()> PowerOffHook(BoardKind kind)
{
    if (kind == BoardKind::Simulated)
        return [] {
            // The shared framebuffer file keeps the picture; nothing else is left to tear down.
            std::fflush(nullptr);
            std::_Exit(0);
        };
    return [] {
        for (;;)
            ::pause();
    };
}
