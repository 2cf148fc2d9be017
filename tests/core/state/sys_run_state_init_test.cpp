// Start-up of the system state and the language-index repair.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"
#include "platform/sim/devices/sim_eeprom.h"
#include "support/scratch_working_directory.h"
#include "sys_run_state_fixture.h"

namespace {

namespace sf = state_field;

constexpr uint16_t kLanguageParam = 1;
constexpr uint16_t kTrigPosParam = 46;

// Counts the bytes written, so a repair that writes on every call shows.
class CountingEeprom final : public I2cEeprom {
public:
    // The wrapped device is held by reference, so it must outlive this counter.
    explicit CountingEeprom(I2cEeprom& inner) : inner_(inner) {}
    bool Open() override { return inner_.Open(); }
    bool IsOpen() const override { return inner_.IsOpen(); }
    bool WriteByte(uint8_t bank, uint8_t offset, uint8_t value) override
    {
        // Counted before the call is forwarded, so a write that the inner device refuses counts
        // too.
        ++writes;
        return inner_.WriteByte(bank, offset, value);
    }
    bool ReadByte(uint8_t bank, uint8_t offset, uint8_t& value) override
    {
        return inner_.ReadByte(bank, offset, value);
    }

    int writes = 0;

private:
    I2cEeprom& inner_;
};

// Runs in a fresh working directory, with a parameter store on a simulated EEPROM there.
class SysRunStateInitTest : public SysRunStateTest {
protected:
    // The store is built here and not in its member initializer, because the console capture has
    // to start before the construction and end after it.
    SysRunStateInitTest()
    {
        testing::internal::CaptureStdout();
        store_ = std::make_unique<ParamStore>(eeprom_);
        testing::internal::GetCapturedStdout();
    }

    // Writes the first entries of a fixed list of three names, so the count must lie between 0 and
    // 3. With 0 the file exists but is empty. The relative path puts it in the scratch working
    // directory.
    void WriteLanguageFile(int languages)
    {
        std::filesystem::create_directories("Data/Menu");
        std::ofstream file("Data/Menu/Language.txt", std::ios::binary);
        const std::vector<std::string> names{"English", "German", "Chinese"};
        for (int i = 0; i < languages; ++i)
            file << "[LANGUAGE] " << names[static_cast<size_t>(i)] << ",Western\r\n";
    }

    // Init, with what it says on the console kept out of the test output.
    void RunInit()
    {
        testing::internal::CaptureStdout();
        state_.Init();
        testing::internal::GetCapturedStdout();
    }

    // The order of these members matters: the simulated device takes its file path from the
    // directory, the counter wraps the device, and the store is built on the counter. They are
    // destroyed in the reverse order.
    ScratchWorkingDirectory cwd_;
    SimEeprom sim_{cwd_.Path() / "eeprom.bin", SimEepromFault::None};
    CountingEeprom eeprom_{sim_};
    std::unique_ptr<ParamStore> store_;
};

// Each hook appends its name to one list, so comparing the whole list catches a step that is
// missing, repeated or out of place.
TEST_F(SysRunStateTest, InitRunsItsStepsInOrder)
{
    std::vector<std::string> calls;
    const auto note = [&](const char* name) { return [&calls, name] { calls.push_back(name); }; };
    SysRunStateHooks hooks;
    hooks.reloadCaliData = note("calibration");
    hooks.loadTriggerCtrl = [&] {
        // The block is cleared before the load functions and gets its defaults after them.
        EXPECT_EQ(state_.GetRunStatus(0), 0);
        EXPECT_EQ(state_.GetMemDepth(), 0);
        calls.push_back("trigger");
    };
    hooks.bindHwCmdQueue = note("dispatcher");
    hooks.loadYsystem = note("vertical");
    hooks.loadXsystem = note("horizontal");
    hooks.updatePanelLeds = note("leds");
    hooks.initDsoCore = note("acquisition");
    // The redraw flag must still be 0 in this hook and is 1 once Init returns, so the request is
    // raised only after the last hook has run.
    hooks.restoreTimebase = [&](int64_t) {
        EXPECT_EQ(state_.IsRedrawRequested(), 0);
        calls.push_back("time base");
    };
    state_.BindHooks(std::move(hooks));
    // A status other than 0 is set beforehand; otherwise the check inside the trigger hook would
    // pass even if nothing had been cleared.
    state_.SetRunStatus(0, 4);

    testing::internal::CaptureStdout();
    state_.Init();
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(calls, (std::vector<std::string>{"calibration", "trigger", "dispatcher", "vertical",
                                               "horizontal", "leds", "acquisition", "time base"}));
    EXPECT_EQ(state_.IsRedrawRequested(), 1);
}

// No hooks and no parameter store are bound here, so Init also has to run without them.
TEST_F(SysRunStateTest, InitLeavesOnlyItsDefaultsInTheStateBlockAndKeepsTheRecords)
{
    // The fill pattern is neither 0 nor a default, so a byte of the state block that was not
    // cleared shows, and so does a write behind the block.
    info_->bytes.fill(0xAB);
    testing::internal::CaptureStdout();
    state_.Init();
    testing::internal::GetCapturedStdout();

    _SysRunInfo expected;
    expected.bytes.fill(0xAB);
    std::fill_n(expected.bytes.begin(), kStateBlockSize, uint8_t{0});
    PutBytes(expected, 36, {1, 0});                   // depth code
    PutBytes(expected, 40, {1, 0});                   // WaveType
    PutBytes(expected, 60, {0x00, 0x20, 0, 0});       // 8192
    PutBytes(expected, 994, {1, 0});                  // menu shown
    PutBytes(expected, 1004, {1, 0});                 // redraw request
    PutBytes(expected, 1006, {0xFF});
    // Each source has four bytes, two little-endian 16-bit values: 0x90, 1 is 0x0190, which is
    // 400. Source 10, the last one, starts at 2352.
    for (size_t source = 0; source < kSourceCount; ++source)
        PutBytes(expected, 2312 + 4 * source, {233, 0, 0x90, 1});  // {233, 400}
    for (size_t offset : {2430, 2442, 2444})
        PutBytes(expected, offset, {0xC4, 0x09});     // 2500
    EXPECT_EQ(info_->bytes, expected.bytes) << "differs at " << DifferingOffsets(*info_, expected);
}

TEST_F(SysRunStateInitTest, InitHandsTheStoredTriggerPositionSignExtended)
{
    // Read as a signed 32-bit number this is -10. Widened to 64 bits without the sign it would
    // arrive as 4294967286.
    store_->PutU32(kTrigPosParam, 0xFFFFFFF6);
    int64_t restored = 0;
    SysRunStateHooks hooks;
    hooks.restoreTimebase = [&](int64_t trigPos) { restored = trigPos; };
    state_.BindHooks(std::move(hooks));
    state_.BindParamStore(store_.get());
    RunInit();
    EXPECT_EQ(restored, -10);
}

// An index is valid when it is below the number of languages, so with two languages a stored 1
// stays and a stored 2 is the first to be replaced by 0.
TEST_F(SysRunStateInitTest, InitRepairsALanguageIndexOutsideTheList)
{
    struct Case {
        int languages;
        uint8_t stored;
        int16_t index;
        uint8_t storedAfter;
        int writes;
    };
    const std::vector<Case> cases{
        {2, 5, 0, 0, 1},
        {2, 1, 1, 1, 0},
        {2, 2, 0, 0, 1},
        {0, 0, 0, 0, 0},  // no list: a stored 0 is not written again
        {0, 3, 0, 0, 1},
    };
    state_.BindParamStore(store_.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.languages) + " languages, stored " + std::to_string(c.stored));
        WriteLanguageFile(c.languages);
        store_->PutU8(kLanguageParam, c.stored);
        // Reset after the parameter is set up, so only the writes made by Init are counted.
        eeprom_.writes = 0;
        RunInit();
        EXPECT_EQ(Load(info_->bytes, sf::kLanguageCount), c.languages);
        EXPECT_EQ(Load(info_->bytes, sf::kLanguageIndex), c.index);
        EXPECT_EQ(store_->GetU8(kLanguageParam), c.storedAfter);
        EXPECT_EQ(eeprom_.writes, c.writes);
    }
}

// The parameter is changed directly in the store after Init, so the getter has to read the store
// again and not answer from the field in the record.
TEST_F(SysRunStateInitTest, GetLanguageIndexRereadsAndRepairsTheParameter)
{
    WriteLanguageFile(2);
    state_.BindParamStore(store_.get());
    RunInit();

    store_->PutU8(kLanguageParam, 1);
    EXPECT_EQ(state_.GetLanguageIndex(), 1);
    EXPECT_EQ(Load(info_->bytes, sf::kLanguageIndex), 1);

    store_->PutU8(kLanguageParam, 7);
    eeprom_.writes = 0;
    EXPECT_EQ(state_.GetLanguageIndex(), 0);
    EXPECT_EQ(store_->GetU8(kLanguageParam), 0);
    EXPECT_EQ(Load(info_->bytes, sf::kLanguageIndex), 0);
    EXPECT_EQ(eeprom_.writes, 1);

    // The repaired 0 is valid now, so a second call must not write again.
    EXPECT_EQ(state_.GetLanguageIndex(), 0);
    EXPECT_EQ(eeprom_.writes, 1);
}

}  // namespace
