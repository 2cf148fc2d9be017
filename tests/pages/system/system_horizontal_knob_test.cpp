// The time-base and horizontal-position knobs on the whole instrument: which changes reach the
// horizontal system at once and which wait in the SYSTEM ring for the main loop.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "acquisition/horizontal/horizontal_record.h"
#include "core/state/sys_run_info_layout.h"
#include "pages/system/system_codes.h"
#include "platform/fpga_registers.h"
#include "system_page_fixture.h"

namespace {

namespace sf = state_field;
namespace hf = horizontal_field;

constexpr int16_t kTbLeft = system_key::kTimebaseLeft;
constexpr int16_t kTbRight = system_key::kTimebaseRight;
constexpr int16_t kTbScpi = system_key::kTimebaseScpi;
constexpr int16_t kZoomKey = system_key::kTimebasePush;
constexpr int16_t kPosLeft = system_key::kPreTrigLeft;
constexpr int16_t kPosRight = system_key::kPreTrigRight;
constexpr int16_t kPosCentre = system_key::kPreTrigPush;
constexpr uint32_t kFromKnob = 1;
constexpr uint32_t kFromKey = 0;
constexpr int16_t kArmed = run_status::kArmed;
constexpr int16_t kRunning = run_status::kAuto;
constexpr int16_t kTriged = run_status::kTriged;
constexpr int16_t kReady = run_status::kReady;
constexpr int16_t kStop = run_status::kStop;
constexpr int16_t kScan = run_status::kScan;
constexpr int16_t kWait = 8;
constexpr int16_t kStamped = 9;
constexpr int16_t kAutoSweep = 0;
constexpr int16_t kNormalSweep = 1;
constexpr int16_t kSingleSweep = 2;
constexpr uint64_t kRollDisplay = 0x2;
constexpr int kHorizontalPage = 11;

// What the knob finds on entry, with CH1 selected.
struct Scene {
    int16_t status;
    int tb;
    int16_t sweep;
    bool zoom = false;
    uint8_t roll = 0;
    int16_t xy = 0;
};

std::ostream& operator<<(std::ostream& out, const Scene& s)
{
    return out << "S " << s.status << " tb " << s.tb << " W " << s.sweep << " zoom " << s.zoom << " roll "
               << int{s.roll} << " XY " << s.xy;
}

// The horizontal offset falls as the view moves right.
int ViewMove(double offsetChange) { return (offsetChange < 0) - (offsetChange > 0); }

class HorizontalKnobTest : public SystemPageTest {
protected:
    template <LeScalar T>
    void Put(LeField<T> field, T value)
    {
        Store(std::span<uint8_t>(rig_.info->bytes), field, value);
    }
    template <LeScalar T>
    void PutRecord(LeField<T> field, T value)
    {
        Store(std::span<uint8_t>(rig_.info->bytes), InHorizontalRecord(0, field), value);
    }

    // The time base applied at `tb` while running, the trigger at the memory centre, then the
    // scene's state; the ring empty.
    void Arrange(const Scene& s)
    {
        Put(sf::kActiveCh, int16_t{0});
        Put(sf::kTrigSweep, s.sweep);
        Put(sf::kRollMode, s.roll);
        Put(sf::kZoomOn, int16_t{0});
        Put(sf::kTimeBaseMode, int16_t{0});
        rig_.state.SetRunStatus(0, kRunning);
        rig_.horizontal.SetZoom(0);
        rig_.horizontal.SetTimebaseIndex(0, s.tb);
        rig_.horizontal.SetAcqTimebaseIndex(0, s.tb);
        rig_.horizontal.SetHorizOffset(0, 0.0);
        rig_.horizontal.SetTrigPos(0, hf::kCentreSample);
        rig_.horizontal.StepTimebase(0, 0);
        rig_.state.SetRunStatus(0, s.status);
        if (s.zoom) {
            Put(sf::kZoomOn, int16_t{1});
            rig_.horizontal.SetZoom(1);
        }
        Put(sf::kTimeBaseMode, s.xy);
        rig_.system.InitSystemKeyEvents();
    }

    int Tb() const { return rig_.horizontal.GetTimebaseIndex(0); }
    int WindowTb() const { return rig_.horizontal.GetWindowTimebaseIndex(0); }
    int64_t WindowPos() const { return rig_.horizontal.GetWindowPos(0); }
    int16_t Status() const { return rig_.state.GetRunStatus(0); }
    int64_t TrigPos() const { return rig_.horizontal.GetTrigPos(0); }
    // A stopped move changes the horizontal offset, one under WAIT its second copy.
    double Offsets() const
    {
        return rig_.horizontal.GetHorizOffset(0) +
               Load(std::span<const uint8_t>(rig_.info->bytes), InHorizontalRecord(0, hf::kAltHorizOffset));
    }
    bool PreTriggerWrittenSince(size_t first)
    {
        const std::vector<FpgaWrite> writes = rig_.board.SimFpga().Writes();
        return std::any_of(writes.begin() + static_cast<std::ptrdiff_t>(first), writes.end(),
                           [](const FpgaWrite& w) { return w.reg == fpga_reg::kPreTriggerLow; });
    }
};

TEST_F(HorizontalKnobTest, TimeBaseKnobAppliesAtOnceOrQueuesByRunStatusSweepAndZoom)
{
    struct Case {
        int code;
        Scene scene;
        int tbChange;
        int windowChange;
        int16_t statusAfter;
        std::vector<QueuedEvent> queued;
    };
    const Case cases[] = {
        // Running at a fast time base: stepped at once under WAIT, the restart queued.
        {kTbLeft, {kRunning, 12, kAutoSweep}, +1, 0, kArmed, {{kTbLeft, 0, 0, kArmed}}},
        {kTbRight, {kRunning, 12, kAutoSweep}, -1, 0, kArmed, {{kTbRight, 0, 0, kArmed}}},
        {kTbScpi, {kTriged, 12, kNormalSweep}, 0, 0, kArmed, {{kTbLeft, 0, 0, kArmed}}},
        // Stopped: only the record changes.
        {kTbLeft, {kStop, 12, kNormalSweep}, +1, 0, kStop, {}},
        {kTbRight, {kStop, 30, kNormalSweep}, -1, 0, kStop, {}},
        // READY or WAIT: applied under WAIT, queued with the status found.
        {kTbLeft, {kReady, 12, kNormalSweep}, +1, 0, kWait, {{kTbLeft, 0, 0, kReady}}},
        {kTbRight, {kWait, 12, kNormalSweep}, -1, 0, kWait, {{kTbRight, 0, 0, kWait}}},
        // Slow time base with normal sweep while running.
        {kTbLeft, {kRunning, 27, kNormalSweep}, +1, 0, kArmed, {{kTbLeft, 0, 0, kArmed}}},
        // Auto sweep: up applies at once from index 25, down only from 26.
        {kTbLeft, {kRunning, 24, kAutoSweep}, +1, 0, kArmed, {{kTbLeft, 0, 0, kArmed}}},
        {kTbRight, {kRunning, 25, kAutoSweep}, -1, 0, kArmed, {{kTbRight, 0, 0, kArmed}}},
        {kTbRight, {kRunning, 26, kAutoSweep}, -1, 0, kRunning, {}},
        // Zoom window: running changes wait for the main loop with their step; stopped ones move
        // the window's time base, not the main one.
        {kTbLeft, {kRunning, 14, kAutoSweep, true}, 0, 0, kRunning, {{kTbLeft, 0, 1, kArmed}}},
        {kTbRight, {kRunning, 14, kAutoSweep, true}, 0, 0, kRunning, {{kTbRight, 0, -1, kArmed}}},
        {kTbRight, {kStop, 14, kAutoSweep, true}, 0, -1, kStop, {}},
        // XY display: the main time base even with the zoom window on.
        {kTbRight, {kStop, 14, kAutoSweep, true, 0, 1}, -1, 0, kStop, {}},
        // Single sweep armed: stepped at once and armed again.
        {kTbLeft, {kRunning, 12, kSingleSweep}, +1, 0, kArmed, {}},
    };
    SysMutexLock lock(_SysMutex());
    for (const Case& c : cases) {
        Arrange(c.scene);
        const int tb = Tb();
        const int window = WindowTb();
        rig_.system.HorizontalKnob(c.code, 1, kFromKnob);
        EXPECT_EQ(Tb() - tb, c.tbChange) << c.code << " " << c.scene;
        EXPECT_EQ(WindowTb() - window, c.windowChange) << c.code << " " << c.scene;
        EXPECT_EQ(Status(), c.statusAfter) << c.code << " " << c.scene;
        EXPECT_EQ(Queued(), c.queued) << c.code << " " << c.scene;
    }
}

TEST_F(HorizontalKnobTest, TheSelectedSourceChoosesTheHorizontalRecord)
{
    struct Case {
        bool multiScope;
        int16_t selected;
        int16_t status;
        int steppedRecord;
        std::vector<QueuedEvent> queued;
        int64_t settleMs;
    };
    const Case cases[] = {
        // CH2 and math share record 0 unless MultiScope gives each acquisition its own.
        {false, 1, kStop, 0, {}, 0},
        {false, 3, kStop, 0, {}, 0},
        // A reference is handed to its own record at once, running or not; the horizontal
        // system keeps references' time bases, so no record moves and nothing is queued.
        {false, 6, kRunning, -1, {}, 0},
        // MultiScope, running: the index alone, applied by the main loop after a short settle.
        {true, 1, kRunning, 1, {{kTbLeft, 1, 0, kArmed}}, 10},
    };
    constexpr int kRecords[] = {0, 1, 6};
    SysMutexLock lock(_SysMutex());
    for (const Case& c : cases) {
        Arrange({c.status, 12, kNormalSweep});
        if (c.multiScope)
            rig_.state.SetMultiScopeOn();
        else
            rig_.state.SetMultiScopeOff();
        for (const int record : kRecords) {
            rig_.horizontal.SetTimebaseIndex(record, 12);
            rig_.horizontal.SetAcqTimebaseIndex(record, 12);
        }
        rig_.state.SetRunStatus(0, c.status);
        Put(sf::kActiveCh, c.selected);
        const int64_t start = rig_.clock.NowMs();
        rig_.system.HorizontalKnob(kTbLeft, 1, kFromKnob);
        for (const int record : kRecords) {
            EXPECT_EQ(rig_.horizontal.GetTimebaseIndex(record), record == c.steppedRecord ? 13 : 12)
                << "record " << record << " selected " << c.selected << " MultiScope " << c.multiScope;
        }
        EXPECT_EQ(Queued(), c.queued) << c.selected << " MultiScope " << c.multiScope;
        EXPECT_GE(rig_.clock.NowMs() - start, c.settleMs) << c.selected << " MultiScope " << c.multiScope;
    }
}

TEST_F(HorizontalKnobTest, TurningUpIntoTheSlowTimeBasesWithAutoSweepEmptiesTheRing)
{
    struct Case {
        int code;
        int tb;
        int tbAfter;
        std::vector<QueuedEvent> queued;
    };
    const QueuedEvent waiting{70, 0, 2, kArmed};
    const Case cases[] = {
        {kTbLeft, 25, 26, {}},
        {kTbLeft, 24, 25, {waiting, {kTbLeft, 0, 0, kArmed}}},
        {kTbRight, 27, 26, {waiting}},
    };
    SysMutexLock lock(_SysMutex());
    for (const Case& c : cases) {
        Arrange({kRunning, c.tb, kAutoSweep});
        rig_.system.PostSystemKeyEvent(waiting.code, waiting.source, waiting.step, waiting.status);
        rig_.system.HorizontalKnob(c.code, 1, kFromKnob);
        EXPECT_EQ(Tb(), c.tbAfter) << c.code << " at " << c.tb;
        EXPECT_EQ(Queued(), c.queued) << c.code << " at " << c.tb;
    }
}

TEST_F(HorizontalKnobTest, PositionKnobMovesAtOnceOrQueuesByRunStatusSweepAndZoom)
{
    struct Case {
        int code;
        Scene scene;
        int viewMove;
        bool windowMoved;
        int16_t statusAfter;
        std::vector<QueuedEvent> queued;
    };
    const Case cases[] = {
        // Running at a fast time base: up to five counts wait for the main loop.
        {kPosRight, {kRunning, 12, kAutoSweep}, 0, false, kRunning, {{kPosRight, 0, 3, kRunning}}},
        {kPosLeft, {kTriged, 12, kNormalSweep}, 0, false, kTriged, {{kPosLeft, 0, -3, kTriged}}},
        // From index 23 with auto sweep a running acquisition counts as AUTO.
        {kPosRight, {kTriged, 22, kAutoSweep}, 0, false, kTriged, {{kPosRight, 0, 3, kTriged}}},
        {kPosRight, {kTriged, 23, kAutoSweep}, 0, false, kTriged, {{kPosRight, 0, 3, kRunning}}},
        {kPosRight, {kTriged, 26, kNormalSweep}, 0, false, kTriged, {{kPosRight, 0, 3, kTriged}}},
        // Stopped: moved at once.
        {kPosRight, {kStop, 12, kNormalSweep}, +1, false, kStop, {}},
        {kPosLeft, {kStop, 26, kAutoSweep}, -1, false, kStop, {}},
        // Armed, READY, WAIT or time-stamped: moved under WAIT, a time-base restart queued,
        // time-stamped unless the sweep is auto.
        {kPosLeft, {kArmed, 12, kAutoSweep}, -1, false, kWait, {{kTbLeft, 0, 0, kArmed}}},
        {kPosRight, {kReady, 12, kNormalSweep}, +1, false, kWait, {{kTbRight, 0, 0, kStamped}}},
        {kPosLeft, {kWait, 12, kSingleSweep}, -1, false, kWait, {{kTbLeft, 0, 0, kStamped}}},
        {kPosRight, {kStamped, 26, kNormalSweep}, +1, false, kWait, {{kTbRight, 0, 0, kStamped}}},
        // Scanning without roll: moved as if stopped, then re-armed; with roll it waits.
        {kPosRight, {kScan, 12, kNormalSweep}, +1, false, kArmed, {{kPosRight, 0, 0, kArmed}}},
        {kPosRight, {kScan, 12, kNormalSweep, false, 1}, 0, false, kScan, {{kPosRight, 0, 3, kScan}}},
        // The zoom window moves, the trigger stays.
        {kPosRight, {kStop, 14, kNormalSweep, true}, 0, true, kStop, {}},
        // XY display: the trigger moves even with the zoom window on.
        {kPosRight, {kStop, 14, kNormalSweep, true, 0, 1}, +1, false, kStop, {}},
    };
    SysMutexLock lock(_SysMutex());
    for (const Case& c : cases) {
        Arrange(c.scene);
        const double offsets = Offsets();
        const int64_t trig = TrigPos();
        const int64_t window = WindowPos();
        rig_.system.HorizontalKnob(c.code, 3, kFromKnob);
        EXPECT_EQ(ViewMove(Offsets() - offsets), c.viewMove) << c.code << " " << c.scene;
        if (c.viewMove == 0) {
            EXPECT_EQ(TrigPos(), trig) << c.code << " " << c.scene;
        }
        EXPECT_EQ(WindowPos() != window, c.windowMoved) << c.code << " " << c.scene;
        EXPECT_EQ(Status(), c.statusAfter) << c.code << " " << c.scene;
        EXPECT_EQ(Queued(), c.queued) << c.code << " " << c.scene;
    }
}

TEST_F(HorizontalKnobTest, SlowAutoSweepProgramsThePositionAtOnceInsteadOfQueueing)
{
    struct Case {
        int16_t sweep;
        bool programmed;
        size_t queued;
    };
    SysMutexLock lock(_SysMutex());
    for (const Case c : {Case{kAutoSweep, true, 0}, Case{kNormalSweep, false, 1}}) {
        Arrange({kRunning, 26, c.sweep});
        const size_t first = rig_.WriteCount();
        rig_.system.HorizontalKnob(kPosLeft, 3, kFromKnob);
        EXPECT_EQ(PreTriggerWrittenSince(first), c.programmed) << c.sweep;
        EXPECT_EQ(Queued().size(), c.queued) << c.sweep;
        EXPECT_EQ(Status(), kRunning) << c.sweep;
    }
}

TEST_F(HorizontalKnobTest, KeyPressesWithLargeCountsMoveFaster)
{
    SysMutexLock lock(_SysMutex());
    const auto moved = [this](int count, uint32_t flags) {
        Arrange({kStop, 12, kNormalSweep});
        const double before = Offsets();
        rig_.system.HorizontalKnob(kPosLeft, count, flags);
        return Offsets() - before;
    };
    const double one = moved(1, kFromKnob);
    ASSERT_GT(one, 0.0);
    struct Case {
        int count;
        uint32_t flags;
        int steps;
    };
    for (const Case c : {Case{10, kFromKey, 10}, Case{11, kFromKey, 22}, Case{11, kFromKnob, 11}}) {
        EXPECT_NEAR(moved(c.count, c.flags) / one, c.steps, 1e-6) << c.count << " flags " << c.flags;
    }
}

TEST_F(HorizontalKnobTest, QuickPositionStepsMergeIntoOneEventOfAtMostFiveCountsAPost)
{
    struct Case {
        int count;
        int16_t mergedStep;
    };
    SysMutexLock lock(_SysMutex());
    for (const Case c : {Case{3, 15}, Case{8, 25}}) {
        Arrange({kRunning, 12, kNormalSweep});
        for (int i = 0; i < 5; ++i)
            rig_.system.HorizontalKnob(kPosLeft, c.count, kFromKnob);
        EXPECT_EQ(Queued(), (std::vector<QueuedEvent>{{kPosLeft, 0, static_cast<int16_t>(-c.mergedStep), kRunning}}))
            << c.count;
    }
}

TEST_F(HorizontalKnobTest, CentreKeyReturnsTheTriggerOrTheZoomWindowToTheCentre)
{
    struct Case {
        Scene scene;
        int16_t statusAfter;
        std::vector<QueuedEvent> queued;
    };
    const Case cases[] = {
        // Stopped at a slow time base with normal sweep: back to the memory centre at once.
        {{kStop, 27, kNormalSweep}, kStop, {}},
        {{kStop, 12, kNormalSweep}, kStop, {}},
        // Running (not armed, READY or time-stamped): centred now, applied by the main loop.
        {{kRunning, 12, kNormalSweep}, kRunning, {{kPosCentre, 0, 0, kArmed}}},
        {{kRunning, 14, kNormalSweep, true}, kRunning, {{kPosCentre, 0, 0, kArmed}}},
        // READY: centred under WAIT.
        {{kReady, 12, kNormalSweep}, kWait, {{kPosCentre, 0, 0, kArmed}}},
        // Stopped with the zoom window: only the window returns.
        {{kStop, 14, kNormalSweep, true}, kStop, {}},
    };
    constexpr int64_t kAway = hf::kCentreSample + 1234;
    SysMutexLock lock(_SysMutex());
    for (const Case& c : cases) {
        Arrange(c.scene);
        if (c.scene.zoom) {
            rig_.horizontal.ApplyZoomWindow(0, 3);
            ASSERT_NE(WindowPos(), 0) << c.scene;
        }
        rig_.horizontal.SetTrigPos(0, kAway);
        rig_.horizontal.SetHorizOffset(0, 1e-3);
        rig_.system.HorizontalKnob(kPosCentre, 1, kFromKey);
        if (c.scene.zoom) {
            EXPECT_EQ(WindowPos(), 0) << c.scene;
            EXPECT_EQ(TrigPos(), kAway) << c.scene;
        } else {
            EXPECT_EQ(TrigPos(), hf::kCentreSample) << c.scene;
            EXPECT_EQ(rig_.horizontal.GetHorizOffset(0), 0.0) << c.scene;
        }
        EXPECT_EQ(Status(), c.statusAfter) << c.scene;
        EXPECT_EQ(Queued(), c.queued) << c.scene;
    }
}

TEST_F(HorizontalKnobTest, ZoomKeyStepsTheHorizontalPagesZoomItemAndQueuesARestartUnlessRolling)
{
    EventRecordingPage horizontalPage;
    Record(kHorizontalPage, horizontalPage);
    struct Case {
        uint64_t functions;
        std::vector<QueuedEvent> queued;
    };
    SysMutexLock lock(_SysMutex());
    for (const Case& c : {Case{0, {{kZoomKey, 0, 0, kReady}}}, Case{kRollDisplay, {}}}) {
        Arrange({kReady, 12, kNormalSweep});
        horizontalPage.events.clear();
        Put(sf::kFuncActive, c.functions);
        rig_.system.HorizontalKnob(kZoomKey, 1, kFromKey);
        EXPECT_EQ(horizontalPage.events, (std::vector<RecordedEvent>{{2, 1, 0}})) << c.functions;
        EXPECT_EQ(Queued(), c.queued) << c.functions;
    }
}

TEST_F(HorizontalKnobTest, TheWindowKeeperScrollsThroughThePositionKnob)
{
    constexpr int64_t kLower = hf::kCentreSample - 7000;
    constexpr int64_t kUpper = hf::kCentreSample + 7000;
    struct Case {
        int64_t first;
        std::vector<QueuedEvent> queued;
    };
    const Case cases[] = {
        {kLower - 3500 - 100, {{kPosLeft, 0, -5, kRunning}}},
        {kUpper - 3500 + 200, {{kPosRight, 0, 5, kRunning}}},
        {hf::kCentreSample - 3500, {}},
    };
    SysMutexLock lock(_SysMutex());
    for (const Case& c : cases) {
        Arrange({kRunning, 12, kNormalSweep});
        PutRecord(hf::kLowerLimit, kLower);
        PutRecord(hf::kUpperLimit, kUpper);
        PutRecord(hf::kScreenFirst, c.first);
        PutRecord(hf::kScreenLast, c.first + 7000);
        rig_.horizontal.KeepWindowInRecord(0);
        EXPECT_EQ(Queued(), c.queued) << c.first;
    }
}

}  // namespace
