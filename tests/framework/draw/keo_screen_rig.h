#pragma once
// A drawer that composes whole screens on a manual clock into a framebuffer in memory, with
// the prompts on the same clock and a power-off hook that only counts.

#include <filesystem>

#include "core/state/sys_run_info_layout.h"
#include "fake_framebuffer.h"
#include "framework/fonts/font_store.h"
#include "framework/prompts/prompt_messages.h"
#include "keo_trace_rig.h"
#include "support/text_colour.h"

struct KeoScreenRig : KeoTraceRig {
    KeoScreenRig()
    {
        drawer->SetScreenInputs({nullptr, &prompts, &clock, nullptr, nullptr, [this] { ++powerOffs; }});
        drawer->OpenFrameBuffer(&display);
        drawer->SetGridBrightness(64);
    }

    // Whether the pass flipped.
    bool Pass()
    {
        const size_t pans = display.pans.size();
        drawer->DrawScreen();
        return display.pans.size() != pans;
    }

    void LoadFonts()
    {
        fonts.LoadAsciiFonts(SCOPE_HARMONY_FONT_DIR);
        fonts.LoadFonts(SCOPE_HARMONY_FONT_DIR);
        drawer->SetFontStore(&fonts);
    }

    // CH1 alone, drawn from the display raster.
    void ShowCh1Raster()
    {
        namespace sf = state_field;
        Put(sf::kSourceOnMask, uint16_t{1});
        Put(sf::kAcqOnMask, uint16_t{1});
        Put(sf::kChOnCount, int16_t{1});
        Put(sf::kWaveType, int16_t{1});
        state->SetActiveRecordSel(1);
    }

    FakeFramebuffer display;
    PromptMessages prompts{clock};
    FontStore fonts;
    int powerOffs = 0;
};
