/*
 * Drives the simulated board's temperature sensor, Ethernet link and USB events from both sides:
 * settings go in through board.json or the simctl program, and results come back through the
 * board's device interfaces or the files under its root. The fixture owns one temporary root and
 * one board, and Start must write board.json before the board starts, because a test expects its
 * settings to be in force straight afterwards. A simctl call acts on the running board, so a test
 * can change a device it already has open and read the effect on the next line.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/sim/control/sim_board.h"
#include "platform/sim/devices/sim_uevent_source.h"
#include "support/run_simctl.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SimBackgroundDevicesTest : public ::testing::Test {
protected:
    void Start(const std::string& boardJson = "")
    {
        // The temporary folder starts without this tree, and an ofstream does not create missing
        // folders.
        fs::create_directories(dir_.Path() / "simroot" / "sim");
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the board starts.
        if (!boardJson.empty())
            std::ofstream(dir_.Path() / "simroot" / "sim" / "board.json") << boardJson;
        std::string error;
        ASSERT_TRUE(board_.Start(error)) << error;
    }

    // Waits up to timeoutMs for one event. The string is built from the received length, not from
    // a terminator, so no event gives an empty string.
    std::string Event(int timeoutMs = 2000)
    {
        std::array<char, 64> buffer{};
        const size_t got = board_.DeviceEvents().Receive(buffer, timeoutMs);
        return std::string(buffer.data(), got);
    }

    TempDir dir_;
    // Must stay below dir_: it is built from that path, and it is destroyed first, while the
    // folder still exists.
    SimBoard board_{dir_.Path() / "simroot"};
};

}  // namespace

TEST_F(SimBackgroundDevicesTest, SensorReadsSixteenthsOfTheSetTemperature)
{
    Start();
    TempSensor& sensor = board_.TemperatureSensor();
    int16_t reading = 0;
    EXPECT_FALSE(sensor.Read(reading));  // not open yet
    ASSERT_GE(sensor.Open(), 0);
    ASSERT_TRUE(sensor.Read(reading));
    EXPECT_EQ(reading, 25 * 16);  // the generated file's calibration temperature

    ASSERT_EQ(RunSimctl(board_.Root(), {"temp", "-3.47"}).exitCode, 0);
    ASSERT_TRUE(sensor.Read(reading));
    // The reading is in sixteenths of a degree: -3.47 * 16 = -55.52. Cutting off the fraction
    // would give -55, so this also pins the rounding of negative values.
    EXPECT_EQ(reading, -56);  // round(-55.52)
    ASSERT_EQ(RunSimctl(board_.Root(), {"temp", "fault", "read_error"}).exitCode, 0);
    EXPECT_FALSE(sensor.Read(reading));
    ASSERT_EQ(RunSimctl(board_.Root(), {"temp", "fault", "none"}).exitCode, 0);
    // Clearing the fault is enough; the sensor is not opened again.
    EXPECT_TRUE(sensor.Read(reading));
    for (const char* bad : {"hot", "5000", "nan"})
        EXPECT_NE(RunSimctl(board_.Root(), {"temp", bad}).exitCode, 0) << bad;
}

TEST_F(SimBackgroundDevicesTest, BoardJsonSetsTemperatureAndLink)
{
    Start(R"({"temperature": {"celsius": 40.5, "fault": "missing"}, "link": {"state": "down"}})");
    EXPECT_LT(board_.TemperatureSensor().Open(), 0);
    EXPECT_EQ(board_.EthernetLink().Query("eth0"), 0);
    EXPECT_NE(RunSimctl(board_.Root(), {"board"}).output.find("40.5"), std::string::npos);
}

TEST_F(SimBackgroundDevicesTest, BoardJsonRefusesBadSettings)
{
    // Each text gets a folder and a board of its own, so one refused start cannot affect the next.
    // The fixture's own board is never started here.
    for (const char* text : {R"({"temperature": {"celsius": "warm"}})", R"({"temperature": {"fault": "melted"}})",
                             R"({"link": {"state": "sideways"}})", R"({"link": {"speed": 100}})"}) {
        SCOPED_TRACE(text);
        TempDir dir;
        fs::create_directories(dir.Path() / "sim");
        std::ofstream(dir.Path() / "sim" / "board.json") << text;
        SimBoard board(dir.Path());
        std::string error;
        EXPECT_FALSE(board.Start(error));
    }
}

TEST_F(SimBackgroundDevicesTest, LinkFollowsSimctlAndTheInterfaceIsListed)
{
    Start();
    EXPECT_NE(ReadFile(board_.Root() / "proc" / "net" / "dev").find("  eth0:"), std::string::npos);
    LinkQuery& link = board_.EthernetLink();
    ASSERT_TRUE(link.Open());
    EXPECT_EQ(link.Query("eth0"), 1);
    // Query has three answers: 1 for up, 0 for down and -1 for an interface the board does not
    // have.
    EXPECT_EQ(link.Query("eth1"), -1);
    ASSERT_EQ(RunSimctl(board_.Root(), {"link", "eth0", "down"}).exitCode, 0);
    EXPECT_EQ(link.Query("eth0"), 0);
    ASSERT_EQ(RunSimctl(board_.Root(), {"link", "eth0", "up"}).exitCode, 0);
    EXPECT_EQ(link.Query("eth0"), 1);
    EXPECT_NE(RunSimctl(board_.Root(), {"link", "eth1", "down"}).exitCode, 0);
}

TEST_F(SimBackgroundDevicesTest, UsbInsertWritesImagesAndSendsEvents)
{
    Start();
    // Opened before the insert, so that a receiver is in place when the event is sent.
    ASSERT_TRUE(board_.DeviceEvents().Open());
    const SimctlResult inserted = RunSimctl(board_.Root(), {"usb", "insert", "sdc", "ntfs"});
    ASSERT_EQ(inserted.exitCode, 0) << inserted.output;
    EXPECT_EQ(Event(), "add@/devices/sim/usb");
    const std::string whole = ReadFile(board_.Root() / "dev" / "sdc");
    const std::string partition = ReadFile(board_.Root() / "dev" / "sdc1");
    ASSERT_EQ(whole.size(), 512u);
    EXPECT_EQ(whole, std::string(512, '\0'));
    ASSERT_EQ(partition.size(), 512u);
    // An NTFS boot sector carries its name from byte 3, after the jump instruction.
    EXPECT_EQ(partition.substr(3, 4), "NTFS");

    ASSERT_EQ(RunSimctl(board_.Root(), {"usb", "remove"}).exitCode, 0);
    EXPECT_EQ(Event(), "remove@/devices/sim/usb");
    EXPECT_FALSE(fs::exists(board_.Root() / "dev" / "sdc"));
    EXPECT_FALSE(fs::exists(board_.Root() / "dev" / "sdc1"));
    // Insert and remove send one event each. The short timeout keeps this check for a further one
    // from costing the full two seconds.
    EXPECT_EQ(Event(50), "");

    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"usb", "insert", "hda"}, {"usb", "insert", "sda", "ext4"}, {"usb", "insert", "../x"}, {"usb"}})
        EXPECT_NE(RunSimctl(board_.Root(), bad).exitCode, 0) << bad.back();
}

TEST_F(SimBackgroundDevicesTest, StaleEventSocketIsReplaced)
{
    Start();
    // A plain file occupies the socket's path. Binding a Unix socket fails when the path exists,
    // so Open has to clear it first.
    std::ofstream(UeventSocketPath(board_.Root())) << "stale";
    ASSERT_TRUE(board_.DeviceEvents().Open());
    ASSERT_TRUE(SendSimUevent(UeventSocketPath(board_.Root()), "add@/devices/x"));
    EXPECT_EQ(Event(), "add@/devices/x");
}
