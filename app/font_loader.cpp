/*
 * Loads the fonts on a detached thread, then holds the web side back until start-up has reported
 * ready.
 */
#include "app/font_loader.h"

#include "app/detached_thread.h"
#include "core/state/startup_words.h"
#include "framework/fonts/font_store.h"
#include "platform/clock.h"

namespace {
constexpr int64_t kMainReadyPollMs = 1000;
constexpr int64_t kAfterHandshakeMs = 3000;
}  // namespace

void RunFontLoader(FontStore& fonts, Clock& clock, std::atomic<uint32_t>& loaded,
                   const std::atomic<uint32_t>& mainReady)
{
    fonts.LoadAsciiFonts();
    fonts.LoadFonts();
    // Stored after both loads: the atomic's default ordering makes the loaded glyphs visible to a
    // thread that reads 1 here.
    loaded.store(1);
    while (mainReady.load() != 1)
        clock.SleepFor(kMainReadyPollMs);
    clock.SleepFor(kAfterHandshakeMs);
}

void LoadFontAsync(FontStore& fonts, Clock& clock, std::function<void()> startWebSide)
{
    StartDetachedThread("font-loader", [&fonts, &clock, startWebSide = std::move(startWebSide)] {
        RunFontLoader(fonts, clock, FontsLoaded, MainReady);
        startWebSide();
    });
}
