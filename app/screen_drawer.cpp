#include "app/screen_drawer.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/never_destroyed.h"
#include "framework/font_store.h"
#include "framework/image_cache.h"

namespace {

// The object of resource slot 5: kept by the drawer, read by nobody.
struct Slot5Placeholder {};

ImageCache& ProcessPictures()
{
    static NeverDestroyed<ImageCache> pictures;
    return *pictures;
}

}  // namespace

FontStore& ProcessFonts()
{
    static NeverDestroyed<FontStore> fonts;
    return *fonts;
}

keo_draw& ProcessScreenDrawer()
{
    static NeverDestroyed<keo_draw> drawer;
    return *drawer;
}

keo_draw& InitScreenDrawer()
{
    static const Slot5Placeholder slot5;
    keo_draw& drawer = ProcessScreenDrawer();
    drawer.Init(&ProcessFonts(), &ProcessPictures(), &slot5);
    return drawer;
}

void OpenScreen(Board& board) { ProcessScreenDrawer().OpenFrameBuffer(&board.Display()); }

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
