// The language of parameter 1 at start decides the language of the prompts: with byte 1 of the
// EEPROM set between runs, a limit prompt shows the text of that language's generated message
// file, drawn as the project's DrawPrompt draws it.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "e2e/prompt_box.h"
#include "e2e/scopeapp_fixture.h"
#include "support/message_entries.h"
#include "support/screen_pixels.h"
#include "support/screen_text_rig.h"

namespace {

namespace fs = std::filesystem;

// Restarts the application once per language with a different byte in the EEPROM file, provokes a
// limit prompt over SCPI and compares the screen with a reference box drawn here. An entry's index
// in this array is the byte value written, and its name selects the message file, so the order of
// the entries matters. The byte is written while the application is stopped, between one Stop and
// the next Start. The reference boxes are collected on the way and compared with each other at the
// end, which shows that the languages really differ.
constexpr std::array<const char*, 7> kLanguages{"English", "Chinese", "German", "Polish", "French", "Spanish", "Italian"};
constexpr size_t kLanguageByte = 1;  // parameter 1 of the EEPROM
// A zero-based index into the message file's entries, hence the check that the file has more than
// two of them.
constexpr int16_t kOffsetLimitPrompt = 2;
constexpr auto kShowTime = std::chrono::seconds(4);

void SetEepromByte(const fs::path& file, size_t at, char value)
{
    // Opening with both in and out keeps the file's other bytes; out alone would truncate it.
    std::fstream eeprom(file, std::ios::in | std::ios::out | std::ios::binary);
    eeprom.seekp(static_cast<std::streamoff>(at));
    eeprom.put(value);
}

int EepromByte(const fs::path& file, size_t at)
{
    const std::string bytes = ReadWholeFile(file);
    // The cast keeps bytes from 0x80 up positive, so that 0xFF reads as 255 and can't be taken for
    // the -1 of an offset past the end.
    return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : -1;
}

TEST(LanguageSwitchE2e, ALimitPromptShowsInTheLanguageOfParameter1AtEachStart)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    ScreenTextRig rig;
    ASSERT_TRUE(rig.Loaded());
    const fs::path eeprom = scope.Root() / "sim" / "eeprom.bin";
    // The first start marks the parameter store; later starts keep what it holds.
    ASSERT_TRUE(scope.Start()) << scope.Stderr();
    ASSERT_EQ(scope.Stop(), 0);

    std::vector<std::vector<uint32_t>> shown;
    for (size_t index = 0; index < kLanguages.size(); ++index) {
        SCOPED_TRACE(kLanguages[index]);
        SetEepromByte(eeprom, kLanguageByte, static_cast<char>(index));
        ASSERT_TRUE(scope.Start()) << scope.Stderr();
        const std::vector<std::u16string> texts =
            MessageEntries(scope.WorkDir() / "Data/Message" / (std::string("Message") + kLanguages[index] + ".txt"));
        ASSERT_GT(texts.size(), static_cast<size_t>(kOffsetLimitPrompt));
        const std::u16string& entry = texts[kOffsetLimitPrompt];
        // The reference uses the text before the first carriage return; without one, find gives
        // npos and substr keeps the whole entry.
        const PromptBox box = ReferencePromptBox(rig, kOffsetLimitPrompt, entry.substr(0, entry.find(u'\r')));

        ScpiTcpClient client = scope.ConnectScpi();
        ASSERT_TRUE(client.Connected());
        ASSERT_TRUE(client.Send("CHANnel1:POSition 400\n"));
        // Starting at -1 makes the loop run and can't pass for a match. The screen is dumped about
        // every 200 ms until it matches or four seconds are over, and the last count is left for
        // the check below.
        int differences = -1;
        for (const auto end = std::chrono::steady_clock::now() + kShowTime;
             differences != 0 && std::chrono::steady_clock::now() < end;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            differences = PromptBoxDifferences(DumpScreen(scope.Root(), scope.WorkDir() / "screen.png"), box);
        }
        EXPECT_EQ(differences, 0) << "pixels of the prompt box that differ from the reference";
        EXPECT_EQ(EepromByte(eeprom, kLanguageByte), static_cast<int>(index));
        shown.push_back(box.pixels);
        EXPECT_EQ(scope.Stop(), 0);
    }
    for (size_t a = 0; a < shown.size(); ++a)
        for (size_t b = a + 1; b < shown.size(); ++b)
            EXPECT_NE(shown[a], shown[b]) << kLanguages[a] << " and " << kLanguages[b];
}

}  // namespace
