/*
 * Test doubles for the temperature compensation: the sensor returns a preset reading, the front
 * end hands out preset codes and logs the order of its calls, and the recorder keeps what the
 * compensation sends out. The front end remembers which setting was applied last, and that decides
 * which list of means it serves. Tests change the public fields directly between steps.
 */
#pragma once
// A sensor and a front end that the temperature tests set by hand, and what the compensation
// sent out.

#include <optional>
#include <utility>
#include <vector>

#include "app/temp_compensation.h"
#include "app/temp_measurement.h"
#include "platform/temp_sensor.h"

class FakeTempSensor final : public TempSensor {
public:
    int Open() override { return openResult; }
    // Follows from `openResult` alone, so the sensor counts as open even if Open() was not called.
    bool IsOpen() const override { return openResult >= 0; }
    bool Read(int16_t& sixteenths) override
    {
        if (!reading)
            return false;
        sixteenths = *reading;
        return true;
    }

    int openResult = 0;
    std::optional<int16_t> reading;  // empty: the read fails
};

class FakeFrontEnd final : public TempMeasurementFrontEnd {
public:
    void SaveSettings() override { calls.push_back("save"); }
    void ApplyQuietSetting() override
    {
        calls.push_back("quiet");
        reference = false;
    }
    void ApplyReferenceSetting() override
    {
        calls.push_back("reference");
        reference = true;
    }
    bool AcquireMinMax(ChannelCodes& min, ChannelCodes& max) override
    {
        calls.push_back("minmax");
        min = minCodes;
        max = maxCodes;
        return minMaxOk;
    }
    void AcquireMeans(ChannelCodes& means) override
    {
        const std::vector<ChannelCodes>& takes = reference ? referenceTakes : quietTakes;
        // `taken` runs on across both lists and wraps at the end of the current one, so the
        // starting entry depends on earlier takes. Assigning a fresh object restarts it.
        means = takes[taken++ % takes.size()];
    }
    void RestoreSettings() override { calls.push_back("restore"); }

    std::vector<const char*> calls;
    ChannelCodes minCodes{120, 125};
    ChannelCodes maxCodes{135, 140};
    bool minMaxOk = true;
    std::vector<ChannelCodes> quietTakes{{130, 120}, {130, 120}, {130, 120}, {130, 120}, {131, 124}};
    std::vector<ChannelCodes> referenceTakes{{142, 97}};
    bool reference = false;
    size_t taken = 0;
};

// What the compensation sent to the vertical system and to the SYSTEM page.
struct RecordedOutputs {
    TempCompensation::Outputs Outputs()
    {
        // The callbacks hold `this`, so the recorder must stay at its address while they are in
        // use. Clearing it by assignment is fine.
        return {[this](int ch, int32_t value) { corrections[static_cast<size_t>(ch)] = value; },
                [this](int ch, int32_t value) { events.emplace_back(ch, value); }};
    }

    // Empty means that no correction was sent, which differs from a correction of 0.
    std::array<std::optional<int32_t>, 2> corrections;
    std::vector<std::pair<int, int32_t>> events;
};
