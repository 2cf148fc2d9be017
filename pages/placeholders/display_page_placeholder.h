#pragma once
// Stands in for the Display page until its own module is built: its Init gives the drawer the
// default grid and waveform brightness and the auxiliary palette, so the raster traces have
// colours; every other operation does nothing and it offers no SCPI commands.

#include "framework/tasks/placeholder_page.h"

class keo_draw;

class DisplayPagePlaceholder final : public PlaceholderPage {
public:
    explicit DisplayPagePlaceholder(keo_draw& drawer) : drawer_(drawer) {}

    // The page's defaults, Color off: grid and waveform brightness 50, no trace palette set.
    void Init() override;

private:
    keo_draw& drawer_;
};
