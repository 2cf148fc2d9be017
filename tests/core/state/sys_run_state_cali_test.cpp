/*
 * Drives loading, repairing and saving of the calibration block against real files in a temporary
 * folder. Tests write a generated calibration file, some with a coefficient changed, call
 * ReloadCaliData or SaveCaliData, and then compare the file, the block in cali_ and the prompts
 * that arrived through the hook. The path is handed over by BindCaliData, and binding again
 * redirects later saves. RepairCaliFlag is global, so its value would carry over from one test to
 * the next if the fixture did not reset it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/state/startup_words.h"
#include "core/store/cali_data.h"
#include "platform/le_bytes.h"
#include "platform/sim/fpga/cal_truth.h"
#include "platform/sim/fpga/cali_file_generator.h"
#include "support/temp_dir.h"
#include "sys_run_state_fixture.h"

namespace {

// A file that cannot be opened yields an empty vector, not an error.
std::vector<uint8_t> ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before anything reloads it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void PutF32(std::vector<uint8_t>& bytes, size_t offset, float value)
{
    StoreLe(std::span<uint8_t>(bytes), offset, value);
}

// Rows, counted from 0, in which the reload may change bytes: 3 to 16 and 25 to 38, both ends
// included. Outside these bands the block has to match the file.
bool InBand(size_t row)
{
    return (row >= 3 && row <= 16) || (row >= 25 && row <= 38);
}

class SysRunStateCaliTest : public SysRunStateTest {
protected:
    SysRunStateCaliTest()
    {
        state_.BindCaliData(cali_.get(), file_.string());
        SysRunStateHooks hooks;
        // Records prompt numbers in order of arrival: the tests expect 10 after a successful save
        // and 11 after a failed one.
        hooks.showPrompt = [this](int prompt) { prompts_.push_back(prompt); };
        state_.BindHooks(std::move(hooks));
    }
    ~SysRunStateCaliTest() override { RepairCaliFlag = 0; }

    static std::vector<uint8_t> Generated() { return MakeCalibrationFile(CalTruth(CalTruthConfig{})); }

    // Must stay ahead of file_, whose initialiser uses it; members are initialised in the order of
    // declaration.
    TempDir dir_;
    std::filesystem::path file_ = dir_.Path() / "cali.bin";
    std::unique_ptr<CaliData> cali_ = std::make_unique<CaliData>();
    std::vector<int> prompts_;
};

}  // namespace

TEST_F(SysRunStateCaliTest, ReloadTable)
{
    struct Case {
        const char* name;
        bool present;
        size_t length;
        float a1, a2;  // NaN keeps the generated value
        uint32_t repairFlag;
        int result;
        bool repaired1, repaired2;
    };
    const float keep = std::nanf("");
    // A coefficient A of 1.5 or 0 leads to a repair of that channel alone, whereas the flag forces
    // both. The 70000-byte file is short, and only CH2 is expected to need repair. A missing file
    // is the one case that returns -1.
    const Case cases[] = {
        {"missing", false, 0, keep, keep, 0, -1, false, false},
        {"good", true, kCaliDataBytes, keep, keep, 0, 0, false, false},
        {"CH2 A 1.5", true, kCaliDataBytes, keep, 1.5f, 0, 0, false, true},
        {"CH1 A 0", true, kCaliDataBytes, 0.0f, keep, 0, 0, true, false},
        {"forced", true, kCaliDataBytes, keep, keep, 1, 0, true, true},
        {"70000 bytes", true, 70000, keep, keep, 0, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the file of the previous case; otherwise "missing" would find one.
        std::filesystem::remove(file_);
        prompts_.clear();
        RepairCaliFlag = c.repairFlag;
        std::vector<uint8_t> original = Generated();
        if (!std::isnan(c.a1))
            PutF32(original, CaliCoefficientAOffset(0), c.a1);
        if (!std::isnan(c.a2))
            PutF32(original, CaliCoefficientAOffset(1), c.a2);
        original.resize(c.length);
        if (c.present)
            WriteFile(file_, original);
        // Back to full length with zeros: this is what the block should hold for a short file, and
        // it keeps the offsets read below inside the vector.
        original.resize(kCaliDataBytes, 0);

        EXPECT_EQ(state_.ReloadCaliData(), c.result);
        if (!c.present) {
            EXPECT_FALSE(std::filesystem::exists(file_));
            continue;
        }
        // One repaired channel is enough to have the whole file written again at full size, which
        // also lengthens the short one.
        const bool rewritten = c.repaired1 || c.repaired2;
        const std::vector<uint8_t> stored = ReadFile(file_);
        ASSERT_EQ(stored.size(), rewritten ? kCaliDataBytes : c.length);
        EXPECT_EQ(prompts_, rewritten ? std::vector<int>{10} : std::vector<int>{});
        // A repaired channel takes the fixed default; otherwise the file's own value must come
        // through bit for bit.
        EXPECT_EQ(cali_->CoefficientA(0), c.repaired1 ? 0.365904f : LoadLe<float>(original, CaliCoefficientAOffset(0)));
        EXPECT_EQ(cali_->CoefficientA(1), c.repaired2 ? 0.365904f : LoadLe<float>(original, CaliCoefficientAOffset(1)));
        EXPECT_EQ(cali_->CoefficientB(1), c.repaired2 ? -0.0005f : LoadLe<float>(original, CaliCoefficientBOffset(1)));
        EXPECT_EQ(state_.GetSelfCaliTemp(), LoadLe<float>(original, kCaliTemperatureOffset));
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t row = 0; row < kCaliRowsPerChannel; ++row) {
                // The reload may recompute ratios in these rows, so comparing them with the file
                // would fail without anything being wrong.
                if (InBand(row))
                    continue;
                const size_t start = CaliRowOffset(ch, row);
                ASSERT_TRUE(std::equal(original.begin() + static_cast<ptrdiff_t>(start),
                                       original.begin() + static_cast<ptrdiff_t>(start + kCaliRowBytes),
                                       cali_->Bytes().begin() + static_cast<ptrdiff_t>(start)))
                    << "ch " << ch << " row " << row;
            }
        if (rewritten) {
            EXPECT_TRUE(std::equal(stored.begin(), stored.end(), cali_->Bytes().begin()));
        }
    }
}

// The generator derives the ratios as the reload does; it leaves CH1's four EXT ratios, which
// the reload sets to 3.0, at zero.
TEST_F(SysRunStateCaliTest, GeneratedFileReloadsToItsOwnBytes)
{
    // Written to disk unchanged first; the copy in memory is then patched with the 3.0 ratios and
    // becomes the expectation for the reloaded block.
    std::vector<uint8_t> generated = Generated();
    WriteFile(file_, generated);
    for (size_t row = 0; row < kCaliRowsPerChannel; ++row)
        for (size_t offset : {396u, 400u, 484u, 488u})
            if (InBand(row))
                PutF32(generated, CaliRowOffset(0, row) + offset, 3.0f);
    ASSERT_EQ(state_.ReloadCaliData(), 0);
    std::string differing;
    // Gathers the differences by channel, row and byte within the row, so a single failure shows
    // them together instead of stopping at the first.
    for (size_t i = 0; i < kCaliDataBytes; ++i)
        if (generated[i] != cali_->Bytes()[i])
            differing += " ch" + std::to_string(i / kCaliChannelBytes) + " row " +
                         std::to_string(i % kCaliChannelBytes / kCaliRowBytes) + " byte " + std::to_string(i % kCaliRowBytes);
    EXPECT_EQ(differing, "");
}

TEST_F(SysRunStateCaliTest, RepairedFileIsLeftAloneByTheNextReload)
{
    std::vector<uint8_t> bytes = Generated();
    PutF32(bytes, CaliCoefficientAOffset(1), 1.5f);
    WriteFile(file_, bytes);
    ASSERT_EQ(state_.ReloadCaliData(), 0);
    const auto firstWrite = std::filesystem::last_write_time(file_);
    const std::vector<uint8_t> repaired = ReadFile(file_);
    prompts_.clear();
    ASSERT_EQ(state_.ReloadCaliData(), 0);
    // An unchanged time stamp shows that the file was not written again, which equal contents
    // alone could not prove.
    EXPECT_EQ(std::filesystem::last_write_time(file_), firstWrite);
    EXPECT_EQ(ReadFile(file_), repaired);
    EXPECT_TRUE(prompts_.empty());
}

TEST_F(SysRunStateCaliTest, SaveTakesTheCurrentTemperatureWhenAsked)
{
    WriteFile(file_, Generated());
    ASSERT_EQ(state_.ReloadCaliData(), 0);
    const float stored = cali_->CalTemperature();
    // 12.5 away from the stored value, so the two temperatures cannot be confused in the checks
    // that follow.
    state_.SetCurrTemp(stored + 12.5f);
    const int64_t before = clock_.NowMs();

    ASSERT_EQ(state_.SaveCaliData(false), 0);
    EXPECT_EQ(LoadLe<float>(ReadFile(file_), kCaliTemperatureOffset), stored);
    // The save has to take at least 1000 ms by the fixture's clock.
    EXPECT_GE(clock_.NowMs() - before, 1000);

    ASSERT_EQ(state_.SaveCaliData(true), 0);
    EXPECT_EQ(LoadLe<float>(ReadFile(file_), kCaliTemperatureOffset), stored + 12.5f);
    // The state's own copy of the temperature must follow the save, not just the file.
    EXPECT_EQ(state_.GetSelfCaliTemp(), stored + 12.5f);
    EXPECT_EQ(prompts_, (std::vector<int>{10, 10}));
    struct stat info {};
    ASSERT_EQ(::stat(file_.c_str(), &info), 0);
    // umask can be read only by setting it, so the old value is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The file gets the ordinary mode for new files: with a mask of 022, 0666 becomes 0644.
    EXPECT_EQ(info.st_mode & 0777u, 0666u & ~mask);
}

TEST_F(SysRunStateCaliTest, FailedSaveKeepsTheBlockAndDoesNotReload)
{
    WriteFile(file_, Generated());
    ASSERT_EQ(state_.ReloadCaliData(), 0);
    const float stored = cali_->CalTemperature();
    // Same block, new path: the folder does not exist, so the file cannot be created.
    state_.BindCaliData(cali_.get(), (dir_.Path() / "missing-folder" / "cali.bin").string());
    state_.SetCurrTemp(stored + 5.0f);
    EXPECT_EQ(state_.SaveCaliData(true), -1);
    // The new temperature was asked for but not saved, so it must not remain in the block either.
    EXPECT_EQ(cali_->CalTemperature(), stored);
    EXPECT_EQ(prompts_, std::vector<int>{11});
}

TEST_F(SysRunStateCaliTest, FailedRepairSaveStillReportsSuccess)
{
    std::vector<uint8_t> bytes = Generated();
    PutF32(bytes, CaliCoefficientAOffset(0), 0.0f);
    WriteFile(file_, bytes);
    ::chmod(dir_.Path().c_str(), 0555);
    const bool writable = ::access(dir_.Path().c_str(), W_OK) == 0;  // root writes anyway
    // The repair itself decides the result, and a failed write does not turn it into -1. Taking
    // write permission from the folder blocks new entries in it, not writing to an existing file,
    // so the failure expected below relies on the save creating a file there.
    EXPECT_EQ(state_.ReloadCaliData(), 0);
    ::chmod(dir_.Path().c_str(), 0755);
    if (!writable) {
        EXPECT_EQ(prompts_, std::vector<int>{11});
        EXPECT_EQ(ReadFile(file_), bytes);
    }
    // The block in memory is repaired whether or not the file could be written.
    EXPECT_EQ(cali_->CoefficientA(0), 0.365904f);
}
