/*
 * Lets a test set what the screen readouts will see by writing public fields, which the overridden
 * getters hand back unchanged. No getter derives its value from another setting, so related fields
 * must be set together by the test. Arrays of 11 are indexed directly by the getter's argument,
 * which must lie in 0 to 10. FakeVerticalOf holds the per-channel state for either base interface,
 * and FakeScaleVertical adds the getters the wider one needs.
 */
#pragma once
// Settable stand-ins for the vertical system, the horizontal system and the trigger control,
// as the screen readouts see them.

#include <array>
#include <cstring>

#include "framework/draw/horizontal_readout.h"
#include "framework/draw/trigger_readout.h"
#include "acquisition/vertical/vertical_scale_readout.h"
#include "framework/draw/vertical_readout.h"

struct FakeChannel {
    int pos = 127;
    // GetChOffset reports this and the scaled offset below side by side; setting one leaves the
    // other as it was.
    float offsetVolts = 0;
    ScaledValue offset{};
    ScaledValue scale{1.0, 2};
    int coupling = 0;
    int bwLimit = 0;
    int vernier = 0;
    int invert = 0;
    int probe = 3;
    float customProbe = 1;
    int unit = 0;
    std::array<char, 8> label{};
};

// The screen readouts' view; `Base` chooses how much of the vertical system is faked.
template <class Base = VerticalReadout>
class FakeVerticalOf : public Base {
public:
    std::array<FakeChannel, 11> ch{};
    // Far below zero, so to a millisecond clock counting up from 0 the last move is already at
    // least 100 s old.
    int64_t posChangeMs = -100000;

    int GetChPos(int s) const override { return At(s).pos; }
    int GetChOffset(int s, float* volts, ScaledValue* scaled) const override
    {
        // Either output may be null when the caller wants just the other; GetChScaleValue below
        // needs a real pointer.
        if (volts)
            *volts = At(s).offsetVolts;
        if (scaled)
            *scaled = At(s).offset;
        return 0;
    }
    int GetChScaleValue(int s, ScaledValue* out) const override
    {
        *out = At(s).scale;
        return 0;
    }
    int GetChCoupling(int s) const override { return At(s).coupling; }
    int GetChBwLimit(int s) const override { return At(s).bwLimit; }
    int GetChVernier(int s) const override { return At(s).vernier; }
    int GetChInvert(int s) const override { return At(s).invert; }
    int GetChProbe(int s) const override { return At(s).probe; }
    float GetChCustomProbe(int s) const override { return At(s).customProbe; }
    int GetChUnit(int s) const override { return At(s).unit; }
    const char* GetChLabel(int s) const override { return At(s).label.data(); }
    // An empty label counts as none, which is the state of a fresh channel.
    bool HasChLabel(int s) const override { return At(s).label[0] != 0; }
    int64_t GetPosChangeTime() const override { return posChangeMs; }

    void SetLabel(int s, const char* text) { std::strncpy(ch[static_cast<size_t>(s)].label.data(), text, 8); }

protected:
    const FakeChannel& At(int s) const { return ch[static_cast<size_t>(s)]; }
};

using FakeVertical = FakeVerticalOf<>;

// The view of the trigger control and the cursor readouts as well.
class FakeScaleVertical final : public FakeVerticalOf<VerticalScaleReadout> {
public:
    // Separate from ch: changing ch[s].scale or ch[s].pos does not move these.
    std::array<int, 11> scaleIndex{};
    std::array<float, 11> realScale{};
    std::array<int, 11> acqPos{};

    int GetChScaleIndex(int s) const override { return scaleIndex[static_cast<size_t>(s)]; }
    float GetChRealScale(int s) const override { return realScale[static_cast<size_t>(s)]; }
    // Fixed at 1 for every channel, whatever vernier, probe or customProbe say in ch.
    float GetChFineScale(int) const override { return 1.0f; }
    float GetProbeRatio(int) const override { return 1.0f; }
    int GetChAcqPos(int s) const override { return acqPos[static_cast<size_t>(s)]; }
};

class FakeHorizontal final : public HorizontalReadout {
public:
    std::array<int, 11> timebase{};
    std::array<int, 11> windowTimebase{};
    std::array<int, 11> trigPx{};
    // From here on one value serves every index: the getters ignore their argument, unlike the
    // three arrays above.
    double sampleRate = 1e6;
    double horizOffset = 0;
    double autoDepth = 7000;
    MemoryBarMarks marks{};

    int GetTimebaseIndex(int s) const override { return timebase[static_cast<size_t>(s)]; }
    int GetWindowTimebaseIndex(int s) const override { return windowTimebase[static_cast<size_t>(s)]; }
    double GetSampleRate(int) const override { return sampleRate; }
    int GetTrigPx(int s) const override { return trigPx[static_cast<size_t>(s)]; }
    double GetHorizOffset(int) const override { return horizOffset; }
    double GetAutoDepth(int) const override { return autoDepth; }
    MemoryBarMarks GetMemoryBarMarks(int) const override { return marks; }
};

class FakeTrigger final : public TriggerReadout {
public:
    // The level, 0 or 1, picks the entry; the getters ignore their first argument, so every source
    // shows the same two levels.
    std::array<int16_t, 2> drawCode{};  // by level
    std::array<float, 2> volts{};
    int source = 0;
    std::array<int, 2> subSource{0, 1};
    int activeLevel = 1;
    int acqSelect = 0;

    int16_t GetLevelDrawCode(int, int level) const override { return drawCode[static_cast<size_t>(level)]; }
    float GetLevelVolts(int, int level) const override { return volts[static_cast<size_t>(level)]; }
    int GetSource() const override { return source; }
    int GetSubSource(int i) const override { return subSource[static_cast<size_t>(i)]; }
    int GetActiveLevelIndex() const override { return activeLevel; }
    int GetAcqSelect() const override { return acqSelect; }
};
