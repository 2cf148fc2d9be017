#pragma once
// The horizontal system on the simulated board, with a recording stand-in for the vertical
// system and the window keys it sends, and the register writes read back from the log.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "acquisition/horizontal/horizontal_record.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/vertical/vertical_refresh.h"
#include "acquisition/vertical/vertical_rig.h"
#include "core/state/sys_run_info_layout.h"
#include "support/board_rig.h"

class RecordingVertical final : public VerticalRefresh {
public:
    int WritePositionRegisters() override { return ++positionWrites; }
    int ApplyFineGainBoth() override { return ++fineGainWrites; }
    int positionWrites = 0;
    int fineGainWrites = 0;
};

// The 32-bit value of a low/high register pair.
inline std::optional<int64_t> LastPair(const RegWrites& writes, int low, int high)
{
    const std::optional<int> lo = LastValue(writes, low);
    const std::optional<int> hi = LastValue(writes, high);
    if (!lo || !hi)
        return std::nullopt;
    return static_cast<int64_t>(static_cast<uint32_t>(*lo) | static_cast<uint32_t>(*hi) << 16);
}

class XsystemRig {
public:
    XsystemRig()
    {
        // The simulated EEPROM keeps its file there.
        std::filesystem::create_directories(rig.Root() / "sim");
        rig.params.OpenBus();
        rig.core.Init(&rig.board.bus, rig.info.get());
        resources.state = &rig.state;
        resources.dsoCore = &rig.core;
        resources.bus = &rig.board.bus;
        resources.sequences = &rig.board.seq;
        resources.params = &rig.params;
        resources.prompts = &rig.prompts;
        resources.verticalRefresh = &vertical;
        resources.clock = &rig.board.clock;
        xsystem.SetWindowKeySink([this](int key, int count) { keys.emplace_back(key, count); });
    }

    void Load() { xsystem.LoadXsystem(&resources, rig.info.get()); }
    // With the trigger stored at the screen centre.
    void LoadCentred()
    {
        rig.params.PutU32(46, 35'000'000);
        Load();
    }

    template <LeScalar T>
    void SetState(LeField<T> field, T value)
    {
        Store(std::span<uint8_t>(rig.info->bytes), field, value);
    }
    template <LeScalar T>
    T Record(int source, LeField<T> field) const
    {
        return ::Load(std::span<const uint8_t>(rig.info->bytes), InHorizontalRecord(static_cast<size_t>(source), field));
    }
    template <LeScalar T>
    void SetRecord(int source, LeField<T> field, T value)
    {
        ::Store(std::span<uint8_t>(rig.info->bytes), InHorizontalRecord(static_cast<size_t>(source), field), value);
    }

    // The writes of one step of the time base at index `index` (step 0 re-applies).
    RegWrites ApplyIndex(int index)
    {
        xsystem.SetTimebaseIndex(0, index);
        const size_t first = rig.board.WriteCount();
        xsystem.StepTimebase(0, 0);
        return rig.board.WritesSince(first);
    }

    BoardRig rig;
    RecordingVertical vertical;
    Xsystem xsystem{rig.board.key.Key()};
    AcquisitionResources resources;
    std::vector<std::pair<int, int>> keys;
};
