#pragma once
// Stands in for the Display page until its own module is built: its Init gives the drawer the
// default grid and waveform brightness and the auxiliary palette, so the raster traces have
// colours; every other operation does nothing and it offers no SCPI commands.

#include "framework/task.h"

class keo_draw;

class DisplayPagePlaceholder final : public task {
public:
    explicit DisplayPagePlaceholder(keo_draw& drawer) : drawer_(drawer) {}

    void SetDefault() override {}
    // The page's defaults, Color off: grid and waveform brightness 50, no trace palette set.
    void Init() override;
    void SaveLoadSetup(TaskMessage*) override {}
    int32_t OnMessage(TaskMessage*) override { return 0; }
    void DataProcess() override {}
    void DrawOverlay() override {}
    void Deactivate(int32_t) override {}
    void HandleEvent(TaskEvent*, uint32_t) override {}
    void Leave(TaskMessage*) override {}
    void Notify(TaskMessage*, int32_t) override {}
    int32_t PreFilter(TaskMessage*, uint32_t) override { return 0; }

private:
    keo_draw& drawer_;
};
