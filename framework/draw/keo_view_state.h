#pragma once
// The display settings one full redraw works from, copied from the system state at its start
// so that a screen picture never mixes two settings.

#include <cstdint>

struct KeoViewState {
    int16_t menuShown = 0;
    int16_t sourceMask = 0;  // bit n: source n shown
    int16_t zoom = 0;
    int16_t timeBaseMode = 0;  // nonzero: XY display
    int16_t gridType = 0;      // 0 full, 1 lines, 2 centre cross, 3 none
    int16_t multiScopeWord = 0;
    int16_t multiScopeOn = 0;
    int16_t splitScreen = 0;
    int16_t cursorOn = 0;
    int16_t mathIsFft = 0;
    int16_t fftView = 0;  // 0 while math is no shown FFT
    int16_t menuDrawn = 0;
    int16_t tempFuncOn = 0;
    int16_t menuTransparent = 0;
    int16_t videoBusy = 0;
    int16_t factoryMode = 0;
    int16_t counterBoxColumn = 500;

    bool SplitMultiScope() const { return multiScopeOn != 0 && splitScreen != 0; }
};
