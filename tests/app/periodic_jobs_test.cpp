// The trigger-status poll, the periodic jobs and the counter read-out on the virtual FPGA with a
// manual clock; status registers come from a scripted decoder that also counts the reads.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "app/periodic_jobs.h"
#include "core/panel/front_panel.h"
#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "framework/scpi/scpi.h"
#include "platform/fpga_registers.h"
#include "remote/usb_device_state.h"
#include "support/fpga_sequences_rig.h"
#include "support/scpi_queues.h"
#include "support/temp_dir.h"

namespace {

namespace sf = state_field;

// The bit that Edges() raises in kCounterReady; with the register at 0 a reading gives no result.
constexpr uint16_t kCh1CountReady = 0x2;

// Answers the status registers it was given and counts every status read.
class ScriptedStatus final : public FpgaDecoder {
public:
    // Writes have no effect here, so a status register changes only when a test changes `values`.
    void OnWrite(const FpgaRegisterFile&, uint16_t, uint16_t) override {}
    std::optional<uint16_t> ReadStatus(const FpgaRegisterFile&, uint16_t reg) override
    {
        // The read is counted before the lookup, so a register without a scripted value counts
        // too. A count of 0 therefore proves that the code did not ask at all.
        ++reads[reg];
        const auto it = values.find(reg);
        return it == values.end() ? std::nullopt : std::optional<uint16_t>(it->second);
    }
    void AppendState(const FpgaRegisterFile&, std::vector<std::string>&) const override {}

    std::map<uint16_t, uint16_t> values;
    std::map<uint16_t, int> reads;
};

class PeriodicJobsTest : public ::testing::Test {
protected:
    // The jobs get raw pointers to the objects built before them, so they come last. The decoder
    // moves into the rig, and `status_` is only a borrowed view of it that is valid as long as
    // `board_` lives.
    PeriodicJobsTest()
    {
        auto decoder = std::make_unique<ScriptedStatus>();
        status_ = decoder.get();
        board_ = std::make_unique<FpgaSequencesRig>(std::move(decoder));
        state_ = std::make_unique<SysRunState>(*board_->info, board_->clock);
        panel_ = std::make_unique<FrontPanel>(board_->clock, [](std::string_view) { return std::string("/nonexistent/port"); });
        engine_ = std::make_unique<scpi>(dir_.Path(), board_->clock, 0);
        jobs_ = std::make_unique<PeriodicJobs>(PeriodicJobResources{state_.get(), &board_->bus, &board_->seq,
                                                                    panel_.get(), engine_.get(), &board_->clock, &usb_});
        // Start from a running state: with kStop the poll returns without reading the status
        // register, and the tests that script it would see nothing.
        state_->SetRunStatus(0, run_status::kAuto);
    }
    ~PeriodicJobsTest() override
    {
        // The members would be destroyed only after this body, which would remove the queues under
        // a live engine. Hence the explicit resets: first the jobs, which point to the engine,
        // then the engine, then its queues.
        jobs_.reset();
        engine_.reset();
        RemoveScpiQueues(dir_.Path());
    }

    void SetTimebaseIndex(int16_t index)
    {
        Store(std::span<uint8_t>(board_->info->bytes), InHorizontalRecord(0, horizontal_field::kTimebaseIndex), index);
    }
    template <LeScalar T>
    void SetState(LeField<T> field, T value)
    {
        Store(std::span<uint8_t>(board_->info->bytes), field, value);
    }
    int Reads(uint16_t reg) { return status_->reads[reg]; }
    // Sums over every register, so a test can show that no status register was read rather than
    // just not the expected one. Entries that Reads() inserted for unread registers add 0.
    int StatusReads()
    {
        int total = 0;
        for (const auto& [reg, count] : status_->reads)
            total += count;
        return total;
    }

    TempDir dir_;
    ScriptedStatus* status_ = nullptr;
    std::unique_ptr<FpgaSequencesRig> board_;
    std::unique_ptr<SysRunState> state_;
    std::unique_ptr<FrontPanel> panel_;
    std::unique_ptr<scpi> engine_;
    std::atomic<uint32_t> usb_{usb_device_state::kNotStarted};
    std::unique_ptr<PeriodicJobs> jobs_;
};

TEST_F(PeriodicJobsTest, StopIsLeftAloneByThePollAndByThe300msJob)
{
    state_->SetRunStatus(0, run_status::kStop);
    // Field value 1 maps to kAuto, so a poll that did read the register would visibly overwrite
    // the stop.
    status_->values[fpga_reg::kRunStatus] = 0x1;
    EXPECT_EQ(jobs_->PollTriggerStatus(), run_status::kStop);
    EXPECT_EQ(Reads(fpga_reg::kRunStatus), 0);
    // A fresh PeriodicJobs has every job due in its first pass, so the 300 ms job gets its chance
    // here without moving the clock.
    jobs_->RunPeriodicJobs();
    EXPECT_EQ(Reads(fpga_reg::kRunStatus), 0);
    EXPECT_EQ(state_->GetRunStatus(0), run_status::kStop);
}

// Scan needs three things at once: a timebase index of 26 or more, sweep 0 and roll off. The first
// two cases meet them; each of the others breaks exactly one, with index 25 as the nearest one
// below the limit.
TEST_F(PeriodicJobsTest, SlowAutoSweepWithoutRollShowsScanWithoutReadingTheFpga)
{
    struct Case {
        int16_t index;
        int16_t sweep;
        uint8_t roll;
        bool scan;
    };
    for (const Case c : {Case{26, 0, 0, true}, Case{41, 0, 0, true}, Case{25, 0, 0, false}, Case{26, 1, 0, false},
                         Case{26, 0, 1, false}}) {
        // The cases share one fixture: the counts would add up, and the status left by the case
        // before would be this one's starting point.
        status_->reads.clear();
        // Field value 2 gives kTriged, which tells a real read apart from both the starting kAuto
        // and the expected kScan.
        status_->values[fpga_reg::kRunStatus] = 0x2;
        state_->SetRunStatus(0, run_status::kAuto);
        SetTimebaseIndex(c.index);
        SetState(sf::kTrigSweep, c.sweep);
        state_->SetRollMode(c.roll);
        const int status = jobs_->PollTriggerStatus();
        EXPECT_EQ(status, c.scan ? run_status::kScan : run_status::kTriged) << c.index << " " << c.sweep;
        EXPECT_EQ(state_->GetRunStatus(0), status);
        EXPECT_EQ(StatusReads(), c.scan ? 0 : 1) << c.index << " " << c.sweep;
    }
}

// Only 1, 2 and 4 have a status of their own; the other values tried, 0xB among them, fall back to
// kArmed. The status need not be reset between cases, because no result is kStop, which would
// block the next poll.
TEST_F(PeriodicJobsTest, TheRunStatusFieldMapsToTheRunStatus)
{
    struct Case {
        uint16_t field;
        int16_t status;
    };
    for (const Case c : {Case{0, run_status::kArmed}, Case{1, run_status::kAuto}, Case{2, run_status::kTriged},
                         Case{3, run_status::kArmed}, Case{4, run_status::kReady}, Case{5, run_status::kArmed},
                         Case{7, run_status::kArmed}, Case{0xB, run_status::kArmed}}) {
        status_->values[fpga_reg::kRunStatus] = c.field;
        EXPECT_EQ(jobs_->PollTriggerStatus(), c.status) << c.field;
        EXPECT_EQ(state_->GetRunStatus(0), c.status) << c.field;
    }
}

TEST_F(PeriodicJobsTest, MultiScopeTakesTheSecondAcquisitionFromTheNextField)
{
    state_->SetMultiScopeOn();
    state_->SetRunStatus(0, run_status::kAuto);
    // One register carries both acquisitions, four bits each: in 0x42 the low 2 gives kTriged for
    // the first and the 4 above it gives kReady for the second. The poll returns the second one's
    // status.
    status_->values[fpga_reg::kRunStatus] = 0x42;
    EXPECT_EQ(jobs_->PollTriggerStatus(), run_status::kReady);
    EXPECT_EQ(state_->GetRunStatus(0), run_status::kTriged);
    EXPECT_EQ(state_->GetRunStatus(1), run_status::kReady);
}

TEST_F(PeriodicJobsTest, EveryJobRunsInTheFirstPass)
{
    // Each job is given something to do that leaves a trace: a status to take over, a finished
    // frame for the settled flag, and a lock held by owner 1 with USB open. The clock stays put,
    // since the first pass waits for no interval.
    status_->values[fpga_reg::kRunStatus] = 0x2;
    status_->values[fpga_reg::kFrameDone] = 1;
    engine_->SetLockOwner(1);
    usb_ = usb_device_state::kOpened;
    panel_->LockAllKeys();
    jobs_->RunPeriodicJobs();
    EXPECT_EQ(Reads(fpga_reg::kRunStatus), 1);
    EXPECT_EQ(state_->GetRunStatus(0), run_status::kTriged);
    EXPECT_EQ(state_->GetSettledFlag(), 1);
    EXPECT_FALSE(panel_->IsPanelLocked());
    EXPECT_EQ(engine_->GetLockOwner(), 0u);
}

TEST_F(PeriodicJobsTest, AKeyInEveryPassHoldsTheStatusPollBack)
{
    status_->values[fpga_reg::kRunStatus] = 0x2;
    status_->values[fpga_reg::kFrameDone] = 1;
    // 20 passes of 100 ms cover 2 s, far more than the 300 ms interval, so only the busy mark in
    // each pass can be what holds the poll back. Each mark restarts the wait.
    for (int pass = 0; pass < 20; ++pass) {
        state_->SetUiBusy();
        jobs_->RunPeriodicJobs();
        state_->ClearUiBusy();
        board_->clock.Advance(100);
    }
    EXPECT_EQ(Reads(fpga_reg::kRunStatus), 0);
    EXPECT_EQ(Reads(fpga_reg::kFrameDone), 0);
    EXPECT_EQ(state_->GetSettledFlag(), 0);
    // The last key was 100 ms ago: another 200 ms is exactly 300 ms, not yet more.
    board_->clock.Advance(200);
    jobs_->RunPeriodicJobs();
    EXPECT_EQ(Reads(fpga_reg::kRunStatus), 0);
    // At 301 ms after the last busy pass the wait is over; the comparison is strictly greater than
    // 300.
    board_->clock.Advance(1);
    jobs_->RunPeriodicJobs();
    EXPECT_EQ(Reads(fpga_reg::kRunStatus), 1);
    EXPECT_EQ(state_->GetSettledFlag(), 1);
}

TEST_F(PeriodicJobsTest, TheUsbLockIsReleasedOnlyEveryThreeSecondsAndOnlyForTheOpenUsbTransport)
{
    // Uses up the first pass, in which everything is due, so that the three seconds of the first
    // case count from here.
    jobs_->RunPeriodicJobs();
    struct Case {
        uint32_t owner;
        uint32_t usb;
        int64_t advanceMs;
        bool released;
    };
    // The cases run on one PeriodicJobs, and each must end with a pass in which the lock job was
    // due, or the next case's interval would start early. The 2999 ms case gets there by the extra
    // 1 ms pass below.
    for (const Case c : {Case{1, usb_device_state::kOpened, 2999, false}, Case{1, usb_device_state::kOpened, 3000, true},
                         Case{2, usb_device_state::kOpened, 3000, false},
                         // A host that is reading keeps the lock it took.
                         Case{1, usb_device_state::kReading, 3000, false},
                         Case{1, usb_device_state::kOpenFailed, 3000, false}}) {
        engine_->SetLockOwner(c.owner);
        usb_ = c.usb;
        // Locked again for each case, because a released case leaves the panel unlocked and would
        // make the next check meaningless.
        panel_->LockAllKeys();
        board_->clock.Advance(c.advanceMs);
        jobs_->RunPeriodicJobs();
        EXPECT_EQ(panel_->IsPanelLocked(), !c.released) << c.owner << " " << c.usb << " " << c.advanceMs;
        EXPECT_EQ(engine_->GetLockOwner(), c.released ? 0u : c.owner);
        if (!c.released && c.advanceMs < 3000) {
            // Not yet due: the next pass at 3 s releases it.
            board_->clock.Advance(3000 - c.advanceMs);
            jobs_->RunPeriodicJobs();
            EXPECT_FALSE(panel_->IsPanelLocked());
        }
    }
}

class CymometerTest : public PeriodicJobsTest {
protected:
    CymometerTest()
    {
        // CH1 alone is on and is the trigger source, so readings go to channel 0.
        state_->SetSourceOnMask(1);
        state_->SetTrigSource(0);
    }
    // The counter of CH1 with `edges` in the gate and no period result.
    void Edges(uint16_t edges)
    {
        status_->values[fpga_reg::kCounterReady] = kCh1CountReady;
        status_->values[fpga_reg::kCounter1Edges] = edges;
        // A counter takes two 16-bit registers, the low half at the base address and the high half
        // at base + 2.
        status_->values[fpga_reg::kCounter1Edges + 2] = 0;
        // 25,000,000 on the 250 MHz reference: a gate of 0.1 s.
        status_->values[fpga_reg::kCounter1Reference] = 0x7840;
        // With the low half this makes 0x017D7840, which is 25,000,000.
        status_->values[fpga_reg::kCounter1Reference + 2] = 0x017D;
    }
    std::string Text() { return std::string(state_->GetCymometerText(0)); }
};

TEST_F(CymometerTest, AValidCountIsShownAndNoSignalShowsDashes)
{
    Edges(1000);
    jobs_->ReadCymometer();
    const std::string shown = Text();
    // 1000 edges in 0.1 s are 10,000 Hz, hence the kHz in the text.
    EXPECT_DOUBLE_EQ(state_->GetCymometerValue(0), 10000.0);
    EXPECT_NE(shown.find("kHz"), std::string::npos) << shown;

    Edges(10);
    // Without a full second in between, the second reading would be skipped and the old text would
    // stay.
    board_->clock.Advance(1000);
    jobs_->ReadCymometer();
    EXPECT_EQ(Text(), "----");
}

TEST_F(CymometerTest, AReadingWithoutAResultLeavesTheReadoutAsItWas)
{
    Edges(1000);
    jobs_->ReadCymometer();
    const std::string shown = Text();
    // The counters are read at most once a second: the status stays "no reading".
    Edges(10);
    // Had these 10 edges been read, the text would be dashes, as in the test above; the unchanged
    // text shows that the reading was skipped.
    jobs_->ReadCymometer();
    EXPECT_EQ(Text(), shown);
    // Count not ready.
    status_->values[fpga_reg::kCounterReady] = 0;
    // Makes a reading due again, so that only the missing ready bit can keep the old text and
    // value.
    board_->clock.Advance(1000);
    jobs_->ReadCymometer();
    EXPECT_EQ(Text(), shown);
    EXPECT_DOUBLE_EQ(state_->GetCymometerValue(0), 10000.0);
}

}  // namespace
