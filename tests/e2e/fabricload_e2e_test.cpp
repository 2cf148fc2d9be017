// fabricload as a process in a working directory prepared like scopeapp's, on the simulated
// board, and the samples a new working directory gets.

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/scopeapp_fixture.h"

namespace {

namespace fs = std::filesystem;

// Loader prepares a working directory without starting scopeapp, puts a bit stream in it, runs
// fabricload to its end and hands back the exit code and output. The simulated board leaves a
// capture of the clocked bytes and a JSON record of the pin activity, which the tests compare with
// the stream they supplied. Streams range from empty to the largest size accepted. The last test
// starts scopeapp itself and reads its identity and two FPGA registers.
constexpr char kBitFile[] = "Data/FpgaBit/FPGA.bit";
// 3 MiB, or 3145728 bytes, is still accepted; the oversize case has one byte more.
constexpr size_t kMaxStream = 3 * 1024 * 1024;

// Building from iterators keeps zero bytes, which a C string would end at.
std::string Bytes(std::initializer_list<uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// The output lines after the first, each without its line feed.
std::vector<std::string> LinesAfterFirst(const std::string& out)
{
    std::vector<std::string> lines;
    // `start` stands on the line feed before the next line: "a\nb\nc\n" gives "b" and "c". Text
    // without a line feed gives no lines, and a last line without one is still taken whole.
    size_t start = out.find('\n');
    while (start != std::string::npos && start + 1 < out.size()) {
        const size_t end = out.find('\n', start + 1);
        lines.push_back(out.substr(start + 1, end - start - 1));
        start = end;
    }
    return lines;
}

class Loader {
public:
    // scopeapp isn't started here, so the directory for the simulator's records is made by hand.
    Loader() { fs::create_directories(scope_.Root() / "sim"); }

    const ScopeAppInstance& Scope() const { return scope_; }

    // Runs fabricload on `stream` (nothing: no file) after clearing the last run's record.
    ChildResult Run(const std::optional<std::string>& stream, const std::vector<std::string>& environment = {})
    {
        // Without the removal, a run that fails early would be judged by the records of the run
        // before. fs::remove doesn't fail on a file that isn't there.
        fs::remove(scope_.Root() / "sim/fpga-bitstream.bin");
        fs::remove(scope_.Root() / "sim/fpga-load.json");
        fs::remove(scope_.WorkDir() / kBitFile);
        // An empty string writes a file of 0 bytes, while nullopt leaves no file; the two end in
        // different messages. The temporary stream is closed before the process starts.
        if (stream)
            std::ofstream(scope_.WorkDir() / kBitFile, std::ios::binary) << *stream;
        return RunToEnd({FABRICLOAD_PATH, "ignored-argument"}, scope_.WorkDir(), environment, 30000);
    }
    std::string Captured() const { return ReadWholeFile(scope_.Root() / "sim/fpga-bitstream.bin"); }
    nlohmann::json Load() const
    {
        std::ifstream in(scope_.Root() / "sim/fpga-load.json");
        // A run that left no record gives a null value, which the failure test checks for before
        // it reads any field.
        return in ? nlohmann::json::parse(in) : nlohmann::json();
    }

private:
    ScopeAppInstance scope_;
};

std::vector<std::string> Configured(size_t size, const char* verdict)
{
    // These lines are compared exactly, including the space after the size: 3 bytes give
    // "Data/FpgaBit/FPGA.bit size 3 ".
    return {"Open /dev/mem OK!", "map GPIO_BASEADDR OK", std::string(kBitFile) + " size " + std::to_string(size) + " ",
            "read " + std::string(kBitFile) + " Success!", "FPGA Configuring.......", verdict};
}

TEST(FabricLoad, ClocksTheBitStreamIntoTheSimulatedFpga)
{
    Loader loader;
    ASSERT_TRUE(loader.Scope().Prepared());
    const std::string sample = ReadWholeFile(fs::path(SCOPE_BUILD_PATH) / kBitFile);
    ASSERT_FALSE(sample.empty());
    struct Case {
        const char* name;
        std::string stream;
        const char* verdict;
        bool done;
    };
    // Only the streams that hold the sync word end in success. The others are clocked in and
    // captured just the same.
    const Case cases[] = {
        {"no sync word", Bytes({0xA5, 0x00, 0xFF}), "FPGA Config Error!", false},
        {"sync word", Bytes({0xFF, 0xFF, 0xAA, 0x99, 0x55, 0x66, 0x20, 0x00}), "FPGA Config Success!", true},
        {"the shipped sample", sample, "FPGA Config Success!", true},
        {"empty", "", "FPGA Config Error!", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult result = loader.Run(c.stream);
        // The exit code is 0 for both verdicts; a failed configuration shows only in the output
        // and in the record.
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(LinesAfterFirst(result.out), Configured(c.stream.size(), c.verdict));
        EXPECT_EQ(loader.Captured(), c.stream);
        const nlohmann::json load = loader.Load();
        // One rising edge for each bit: the 8-byte stream needs 64, the empty one none.
        EXPECT_EQ(load["cclk_rising_edges"], c.stream.size() * 8);
        EXPECT_EQ(load["prog_b_pulses"], 1);
        EXPECT_GE(load["prog_b_low_ms"], 100);
        // The FPGA takes a data bit on the rising clock edge, so the data line may change only
        // while the clock is low.
        EXPECT_EQ(load["din_changes_while_cclk_high"], 0);
        EXPECT_EQ(load["direction_errors"], 0);
        // 0x1C is binary 11100: of the five pins, the upper three are outputs and the lower two
        // inputs.
        EXPECT_EQ(load["gdir"].get<uint32_t>() & 0x1F, 0x1Cu) << "CCLK, PROG_B, DIN out; DONE, INIT_B in";
        EXPECT_EQ(load["done"], c.done);
    }
}

TEST(FabricLoad, SetUpFailuresExit255WithTheirLine)
{
    Loader loader;
    ASSERT_TRUE(loader.Scope().Prepared());
    const std::string file = kBitFile;
    struct Case {
        const char* name;
        const char* boardJson;
        std::optional<std::string> stream;
        std::vector<std::string> environment;
        std::string lastLine;
    };
    // The fault cases supply a small file, so a missing or oversize stream can't be what stops
    // them.
    const Case cases[] = {
        {"missing file", "", std::nullopt, {}, "Open " + file + " failed!"},
        {"oversize", "", std::string(kMaxStream + 1, '\x5A'), {}, "read " + file + " failed"},
        {"open fault", R"("fpga_loader": {"fault": "open"})", "x", {}, "Can't Open /dev/mem !"},
        {"map fault", R"("fpga_loader": {"fault": "map"})", "x", {}, "map GPIO_BASEADDR failed!"},
        {"device board", "", "x", {"SCOPE_BOARD=device"}, "fabricload: no device board in this build"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written for every case, so the fault set by one case doesn't stay for the next.
        loader.Scope().WriteBoardJson(c.boardJson);
        const ChildResult result = loader.Run(c.stream, c.environment);
        EXPECT_EQ(result.exitCode, 255) << result.err;
        EXPECT_TRUE(result.out.ends_with(c.lastLine + "\n")) << result.out;
        const nlohmann::json load = loader.Load();
        // A record need not exist after a failure. If it does, it must show that the FPGA was
        // neither reset nor clocked.
        if (!load.is_null()) {
            EXPECT_EQ(load["prog_b_pulses"], 0);
            EXPECT_EQ(load["cclk_rising_edges"], 0);
        }
    }
}

TEST(FabricLoad, ALargestRandomStreamArrivesByteForByte)
{
    Loader loader;
    ASSERT_TRUE(loader.Scope().Prepared());
    std::string stream(kMaxStream, '\0');
    // The fixed seed makes every run send the same bytes, and the cast below keeps the low eight
    // bits of each number.
    std::mt19937 random(44);
    for (char& byte : stream)
        byte = static_cast<char>(random());
    const ChildResult result = loader.Run(stream);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Comparing inside EXPECT_TRUE keeps a failure from printing two 3 MiB strings.
    EXPECT_TRUE(loader.Captured() == stream) << "the capture differs from the file";
}

TEST(FabricLoad, ANewWorkingDirectoryIdentifiesWithTheSamples)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    scope.WriteBoardJson("");
    ASSERT_TRUE(scope.Start()) << scope.Stderr();
    ScpiTcpClient client = scope.ConnectScpi();
    ASSERT_TRUE(client.Connected());
    const std::string identity = "VELKO Technologies,VK2072S,SIM0000001,1.0.0\r\n";
    EXPECT_EQ(client.Ask("*IDN?\n", identity.size()), identity);
    // The register number is decimal in the command and hexadecimal in the answer: 832 is 0x0340
    // and 830 is 0x033E.
    EXPECT_EQ(scope.Simctl({"fpga", "reg", "832"}).out, "0x0340 0x0103\n");
    EXPECT_EQ(scope.Simctl({"fpga", "reg", "830"}).out, "0x033E 0x0005\n");
}

}  // namespace
