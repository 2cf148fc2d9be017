// scopeapp killed at random moments while it rewrites its stored files leaves each of them
// whole, the old version or the new, and its next start is never a first start.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "core/store/settings_image.h"
#include "e2e/scopeapp_fixture.h"
#include "platform/cali_data_layout.h"

namespace {

constexpr int kRounds = 30;
constexpr auto kKillTestBound = std::chrono::seconds(90);
// Past the start-up measurement's save of the calibration file, about 3 s after the start.
constexpr int kLatestKillMs = 3500;
constexpr uint8_t kConfiguredMarker = 0x5A;
// The rounds toggle CH1's scale between these; the parameter store keeps it.
constexpr const char* kScales[] = {"1", "2"};
// Every other start runs fifteen degrees off the calibration temperature, so it measures and
// saves the calibration file again.
constexpr float kCalTemperature = 25.0f;
constexpr float kBoardTemperatures[] = {kCalTemperature, kCalTemperature + 15.0f};

// The channels' trigger levels (parameters 74, 76, 82, 84) follow the scale as well: a scale
// change moves them, and the Trigger page stores them when it applies them at the next start.
bool IsTriggerLevelByte(size_t at)
{
    for (const size_t param : {74, 76, 82, 84})
        if (at == param || at == param + 1)
            return true;
    return false;
}

std::string SerialLine(int value) { return "[SERIAL] KILL" + std::to_string(value) + "\n"; }

float CalTemperature(const std::string& cali)
{
    float celsius = 0;
    std::memcpy(&celsius, cali.data() + CaliRowOffset(0, 3) + cali_row::kCalTemperature, sizeof(celsius));
    return celsius;
}

class StoredFilesKillTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scope_.Prepared()); }

    // The SCPI port opens soon after the start, so most rounds change settings before the kill.
    void WriteBoard(float celsius, int scpiStartDelayMs = 100)
    {
        scope_.WriteBoardJson(R"("scpi_start_delay_ms": )" + std::to_string(scpiStartDelayMs) +
                                  R"(, "temperature": {"celsius": )" + std::to_string(celsius) +
                                  R"(}, "signals": {"ch1": {"shape": "off"}, "ch2": {"shape": "off"}})",
                              ScopeAppInstance::StartDelay::Default);
    }

    // Until told to stop: rewrites the parameter store and the serial number as fast as the
    // instrument takes them.
    void ChangeSettings(std::atomic<bool>& stop, int round)
    {
        ScpiTcpClient client = scope_.ConnectScpi(0);
        while (!stop && !client.Connected())
            client = scope_.ConnectScpi(50);
        for (int i = 0; !stop; ++i) {
            const int serial = round * 1000 + i;
            serialsSent_.insert(SerialLine(serial));
            const std::string lines = std::string("CHANnel1:SCALe ") + kScales[i % 2] + "\nFACTory:MIS:SN \"KILL" +
                                      std::to_string(serial) + "\"\n*OPC?\n";
            if (!client.Send(lines) || client.ReadLine(5000).empty())
                return;
        }
    }

    void ExpectWholeFiles(int round)
    {
        const std::filesystem::path work = scope_.WorkDir();
        EXPECT_EQ(std::filesystem::file_size(work / "Data" / "i2c.dat"), kSettingsImageBytes) << "round " << round;
        const std::string cali = ReadWholeFile(scope_.Root() / "home/user/Hardware/ChCaliDataForKEO3300TR.bin");
        ASSERT_EQ(cali.size(), kCaliDataBytes) << "round " << round;
        EXPECT_EQ(CalTemperature(cali), kCalTemperature) << "round " << round;
        const std::string serial = ReadWholeFile(work / "SN.txt");
        EXPECT_TRUE(serialsSent_.contains(serial)) << "round " << round << ": " << serial;
        // Outside the bytes that follow the scale, the parameter store is as it was before the
        // rounds: the first-start marker and every other setting are still there.
        const std::string eeprom = Eeprom();
        ASSERT_EQ(eeprom.size(), eepromWithScale_[0].size()) << "round " << round;
        for (size_t at = 0; at < eeprom.size(); ++at) {
            if (eepromWithScale_[0][at] == eepromWithScale_[1][at] && !IsTriggerLevelByte(at)) {
                EXPECT_EQ(eeprom[at], eepromWithScale_[0][at]) << "round " << round << ", EEPROM byte " << at;
            }
        }
        // A first start deletes the stored setups.
        EXPECT_TRUE(std::filesystem::exists(storedSetup_)) << "round " << round;
    }

    std::string Eeprom() const { return ReadWholeFile(scope_.Root() / "sim" / "eeprom.bin"); }

    ScopeAppInstance scope_;
    std::array<std::string, 2> eepromWithScale_;
    std::filesystem::path storedSetup_ = scope_.WorkDir() / "Data" / "Storage" / "Set" / "kept.dat";
    std::set<std::string> serialsSent_;
};

TEST_F(StoredFilesKillTest, EveryStoredFileIsWholeAfterEachKillAndNoStartIsAFirstStart)
{
    // The first start sets the instrument up; what it stores from then on must survive.
    WriteBoard(kBoardTemperatures[0]);
    ASSERT_TRUE(scope_.Start()) << scope_.Stderr();
    {
        ScpiTcpClient client = scope_.ConnectScpi();
        ASSERT_TRUE(client.Send("FACTory:MIS:SN \"KILL0\"\n"));
        for (size_t i : {1, 0}) {
            ASSERT_TRUE(client.Send(std::string("CHANnel1:SCALe ") + kScales[i] + "\n*OPC?\n"));
            ASSERT_EQ(client.ReadLine(10000), "1\r\n");
            eepromWithScale_[i] = Eeprom();
        }
    }
    serialsSent_.insert(SerialLine(0));
    ASSERT_EQ(scope_.Stop(), 0);
    ASSERT_EQ(Eeprom(), eepromWithScale_[0]);
    ASSERT_NE(eepromWithScale_[0], eepromWithScale_[1]);
    ASSERT_EQ(static_cast<uint8_t>(eepromWithScale_[0].at(0)), kConfiguredMarker);
    std::filesystem::create_directories(storedSetup_.parent_path());
    std::ofstream(storedSetup_) << "a stored setup";

    std::mt19937 random(30);
    const auto start = std::chrono::steady_clock::now();
    for (int round = 1; round <= kRounds; ++round) {
        WriteBoard(kBoardTemperatures[round % 2]);
        ASSERT_TRUE(scope_.Start()) << "round " << round << "\n" << scope_.Stderr();
        std::atomic<bool> stop{false};
        std::thread changer([&] { ChangeSettings(stop, round); });
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % kLatestKillMs));
        scope_.Kill();
        stop = true;
        changer.join();
        ExpectWholeFiles(round);
        if (HasFatalFailure() || std::chrono::steady_clock::now() - start > kKillTestBound)
            break;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, kKillTestBound);
}

}  // namespace
