#pragma once
// The font loader thread: the glyphs load off the main thread while start-up goes on.

#include <atomic>
#include <cstdint>
#include <functional>

class Clock;
class FontStore;

// The thread's body: the ASCII fonts, then the others; `loaded` := 1; then waits (a check a
// second) until `mainReady` is 1, and sleeps 3 s.
void RunFontLoader(FontStore& fonts, Clock& clock, std::atomic<uint32_t>& loaded,
                   const std::atomic<uint32_t>& mainReady);

// Starts RunFontLoader on FontsLoaded and MainReady as a detached thread, which then runs
// `startWebSide`.
void LoadFontAsync(FontStore& fonts, Clock& clock, std::function<void()> startWebSide);
