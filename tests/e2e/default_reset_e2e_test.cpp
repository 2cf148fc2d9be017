// The DEFAULT key's dialog and the factory reset over scopeapp's SCPI port: the settings, the
// web login, web configuration and reverse-proxy files, and the proxy's restart. The serial is
// "ABC123456"; the default web password must never appear in clear.

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/scopeapp_fixture.h"
#include "e2e/shared_scopeapp_test.h"
#include "support/screen_pixels.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;

// Each case changes settings over SCPI, triggers the reset by the dialog's keys or by *RST, and
// polls until the defaults are back. It then checks what the reset left behind: SCPI replies, a
// screen dump, and the files and command log on disk. The reset commands go out with no settle
// time because the polling that follows does the waiting. The cases share one instance, so the
// last one puts back the serial and the directory it took away.
constexpr auto kKeySettle = 300ms;
// The reset hashes the web password on the main loop; a loaded machine gets room beyond the
// two seconds it takes at most on an idle one.
constexpr int kResetWaitMs = 10000;
// A reply may wait out the reset's password hashing on a loaded machine; one given up on would
// arrive as the answer to the next query.
constexpr int kReplyMs = 10000;
// Pixels of this colour in the message box picture are left out of the comparison with the screen.
constexpr uint32_t kPictureKey = 0xFFF200;
// Screen row and column of the message box's top left corner: its pixel (2, 5) is compared with
// screen pixel (132, 205).
constexpr uint32_t kBoxRow = 130;
constexpr uint32_t kBoxColumn = 200;

bool HashVerifies(const std::string& hash, const std::string& password)
{
    // sodium_init returns 1 when the library is already initialised, so repeated calls pass the >=
    // 0 test. An empty hash does not verify, which lets a caller poll before the password file
    // exists.
    return sodium_init() >= 0 && crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

unsigned ModeOf(const std::filesystem::path& file)
{
    // The mask drops the file type bits, so a regular file's 0100600 becomes 0600. A file that
    // can't be read by stat gives 0, which fails the 0600 comparison.
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// The monotonic time of the first line of commands.log ending in `command`, recorded only.
long RecordedAt(const std::string& log, const std::string& command)
{
    // std::stol reads the number at the start of the line and stops at the tab:
    // "1500\trecorded\tkillall frpc" gives 1500. Since the tabs and "recorded" are part of the
    // match, a longer command with the same ending is not taken.
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.ends_with("\trecorded\t" + command))
            return std::stol(line);
    // No matching line. The callers assert >= 0 before they subtract two times.
    return -1;
}

// The helpers are static, so AtDefaults can be handed to WaitUntil as a plain predicate and the
// lambdas need no capture.
class DefaultResetE2eTest : public SharedScopeAppTest<DefaultResetE2eTest> {
public:
    static void Prepare(ScopeAppInstance& scope)
    {
        scope.WriteBoardJson(R"("signals": {"ch1": {"shape": "off"}})");
        // The temporary stream closes at the end of the statement, so the serial is on disk when
        // Prepare returns.
        std::ofstream(scope.WorkDir() / "SN.txt", std::ios::trunc) << "[SERIAL] ABC123456\n";
    }

protected:
    static void Send(const std::string& command, std::chrono::milliseconds settle = kKeySettle)
    {
        SharedScopeAppTest::Send(command, settle);
    }
    // `bytes` counts the reply with its CR LF: "50\r\n" is 4 and "1.000000e-07\r\n" is 14. A wrong
    // count would either wait for bytes that don't come or leave some for the next query.
    static std::string Ask(const std::string& query, size_t bytes)
    {
        return client_->Ask(query + "\n", bytes, kReplyMs);
    }
    static void ChangeSettings()
    {
        // Each value differs from the one AtDefaults expects (80 against 50, 7K against AUTO, AC
        // against DC, 1u against 100 ns), so a setting the reset missed keeps AtDefaults false.
        for (const char* command : {"DISPlay:GRID:BRIGhtness 80", "ACQuire:MEMory:DEPTh 7K", "CHANnel1:COUPling AC",
                                    "TIMebase:HOLDoff 1u"})
            Send(command, 100ms);
    }
    static bool AtDefaults()
    {
        // The chain stops at the first setting that is not at its default, so a poll made while
        // the brightness is still 80 costs one query.
        return Ask("DISPlay:GRID:BRIGhtness?", 4) == "50\r\n" && Ask("ACQuire:MEMory:DEPTh?", 6) == "AUTO\r\n" &&
               Ask("CHANnel1:COUPling?", 4) == "DC\r\n" && Ask("TIMebase:HOLDoff?", 14) == "1.000000e-07\r\n";
    }
    // The share of the message box's own pixels that the screen shows.
    static double ShareOfMessageBox()
    {
        uint32_t width = 0;
        uint32_t height = 0;
        // ReadBmpPixels also fills in width and height, which the loops and the row * width + col
        // index below depend on.
        const std::vector<uint32_t> box =
            ReadBmpPixels(scope_->WorkDir() / "Data/PicResource/WidgetX/message-box.bmp", width, height);
        const RgbImage screen = DumpScreen(scope_->Root(), scope_->WorkDir() / "screen.png");
        size_t own = 0;
        size_t shown = 0;
        for (uint32_t row = 0; row < height; ++row) {
            for (uint32_t col = 0; col < width; ++col) {
                const uint32_t pixel = box[row * width + col];
                if (pixel == kPictureKey)
                    continue;
                ++own;
                shown += screen.Pixel(kBoxRow + row, kBoxColumn + col) == pixel ? 1 : 0;
            }
        }
        // A picture without any counted pixel gives 0.0 instead of dividing by zero.
        return own == 0 ? 0.0 : static_cast<double>(shown) / static_cast<double>(own);
    }
    static std::filesystem::path Work(const char* file) { return scope_->WorkDir() / file; }
    static std::string PasswordHash()
    {
        // With exceptions off, text that doesn't parse gives a discarded value, which is no
        // object, so the result is an empty string. Polling can therefore meet an incomplete file
        // without throwing.
        const nlohmann::json json = nlohmann::json::parse(ReadWholeFile(Work("WebServer/static/password.json")),
                                                          nullptr, false);
        return json.is_object() && json.contains("password_hash") ? json["password_hash"].get<std::string>() : "";
    }
};

TEST_F(DefaultResetE2eTest, CancelKeepsTheSettingsAndSureRestoresThem)
{
    ChangeSettings();
    Send("KEY:DEFault");
    // The share must be above 0.8 with the dialog open and below 0.5 once it is closed. The gap
    // keeps a partly matching background from passing for the dialog.
    EXPECT_GT(ShareOfMessageBox(), 0.8);
    // F2 cancels: the dialog goes and the brightness stays at the 80 that ChangeSettings set.
    Send("KEY:F2");
    EXPECT_LT(ShareOfMessageBox(), 0.5);
    EXPECT_EQ(Ask("DISPlay:GRID:BRIGhtness?", 4), "80\r\n");

    Send("KEY:DEFault");
    // F1 confirms, and WaitUntil polls from here on.
    Send("KEY:F1", 0ms);
    EXPECT_TRUE(WaitUntil(AtDefaults, kResetWaitMs));
    EXPECT_LT(ShareOfMessageBox(), 0.5);

    // The file is compared as text, so the order of the keys and the absence of spaces count too.
    EXPECT_EQ(ReadWholeFile(Work("WebServer/static/config.json")),
              R"({"show_material_download_page":true,"proxy_web_port":9000,"proxy_pic_port":9002,"proxy_ctrl_port":9001})");
    const std::string passwordText = ReadWholeFile(Work("WebServer/static/password.json"));
    const nlohmann::json password = nlohmann::json::parse(passwordText, nullptr, false);
    ASSERT_TRUE(password.is_object()) << passwordText;
    EXPECT_EQ(password.size(), 3u);
    EXPECT_EQ(password.value("default", false), true);
    EXPECT_EQ(password.value("user_name", ""), "admin");
    // Writing the parsed object out again must give the same text. That holds only for two-space
    // indentation, keys in sorted order and nothing after the closing brace.
    EXPECT_EQ(password.dump(2), passwordText);
    const std::string hash = PasswordHash();
    EXPECT_TRUE(hash.starts_with("$argon2id$")) << hash;
    EXPECT_TRUE(HashVerifies(hash, "QUJDMT"));
    // A password that differs in its last character must be refused, which shows that the check
    // above doesn't accept just anything.
    EXPECT_FALSE(HashVerifies(hash, "QUJDMU"));

    const std::string ini = ReadWholeFile(Work("frp/frp_0.34.0_linux_arm/frpc.ini"));
    std::string expected = "[common]\nserver_addr = 127.0.0.1\nserver_port = 7000\nlogin_fail_exit = false\n"
                           "tls_enable = true\n";
    // The remote ports are the proxy ports of config.json: local port 80 is reached at 9000, while
    // 9002 and 9001 keep their numbers. The sections must come in this order because the whole
    // file is compared.
    for (const auto& [section, local, remote] : {std::tuple{"80", "80", "9000"}, std::tuple{"9002", "9002", "9002"},
                                                 std::tuple{"9001", "9001", "9001"}})
        expected += std::string("[") + section + "]\ntype = tcp\nlocal_ip = 127.0.0.1\nlocal_port = " + local +
                    "\nremote_port = " + remote + "\n";
    EXPECT_EQ(ini, expected);
    for (const char* file : {"WebServer/static/config.json", "WebServer/static/password.json",
                             "frp/frp_0.34.0_linux_arm/frpc.ini"})
        EXPECT_EQ(ModeOf(Work(file)), 0600u) << file;

    const std::string log = ReadWholeFile(scope_->Root() / "sim" / "commands.log");
    const long killed = RecordedAt(log, "killall frpc");
    // The command is matched to its end, including the two spaces before the ampersand.
    const long started = RecordedAt(log, "frp/frp_0.34.0_linux_arm/frpc -c frp/frp_0.34.0_linux_arm/frpc.ini  &");
    ASSERT_GE(killed, 0) << log;
    ASSERT_GE(started, 0) << log;
    // The old proxy is killed first, and the new one starts at least 100 units of the log's clock
    // later.
    EXPECT_GE(started - killed, 100);
}

TEST_F(DefaultResetE2eTest, TheClearPasswordIsInNoFile)
{
    // Without this, the hash of an earlier reset would end the wait below at once and the files
    // would be searched before the new reset had written them.
    std::filesystem::remove(Work("WebServer/static/password.json"));
    Send("*RST", 0ms);
    ASSERT_TRUE(WaitUntil([] { return !PasswordHash().empty(); }, kResetWaitMs));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scope_->WorkDir())) {
        // Directories and other entries that are not regular files have no text to search, and
        // paths with a "/run/" part are left out.
        if (!entry.is_regular_file() || entry.path().string().find("/run/") != std::string::npos)
            continue;
        EXPECT_EQ(ReadWholeFile(entry.path()).find("QUJDMT"), std::string::npos) << entry.path();
    }
}

TEST_F(DefaultResetE2eTest, StarRstResetsWithoutTheDialogAndASerialUnder6UsesTheFallback)
{
    // Four characters, below the six that the case's name gives as the limit. The hash must then
    // match a different password from the one in the first case.
    Send("FACTory:MIS:SN \"AB12\"", 100ms);
    ChangeSettings();
    Send("*RST", 0ms);
    EXPECT_TRUE(WaitUntil(AtDefaults, kResetWaitMs));
    EXPECT_LT(ShareOfMessageBox(), 0.5);
    // The hash is polled separately, since the settings may be back at their defaults before the
    // password file is written.
    EXPECT_TRUE(WaitUntil([] { return HashVerifies(PasswordHash(), "MDAwMD"); }, kResetWaitMs));

    // With its directory gone, the reset must still restore the settings, and it must not create
    // the directory again.
    std::filesystem::remove_all(Work("WebServer/static"));
    ChangeSettings();
    Send("*RST", 0ms);
    EXPECT_TRUE(WaitUntil(AtDefaults, kResetWaitMs));
    EXPECT_FALSE(std::filesystem::exists(Work("WebServer/static")));
    // The directory and the nine-character serial are put back for whatever runs next on the
    // shared instance.
    std::filesystem::create_directories(Work("WebServer/static"));
    Send("FACTory:MIS:SN \"ABC123456\"", 100ms);
}

}  // namespace
