// The factory web files: the derived password, its stored hash and the proxy files.

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "remote/web_files/proxy_files.h"
#include "remote/web_files/web_file_paths.h"
#include "remote/web_files/web_password.h"
#include "support/temp_dir.h"

namespace {

// Binary mode keeps every byte, so exact comparisons hold. A file that can't be opened reads as an
// empty string.
std::string ReadAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Permission bits only, without the file type. A failed stat gives 0, which can't pass for the
// expected 0600.
unsigned ModeOf(const std::filesystem::path& file)
{
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// Creates the two folders the writers expect, since they don't make them. A test of missing
// folders therefore can't use this fixture.
class WebFilesTest : public ::testing::Test {
protected:
    WebFilesTest()
    {
        std::filesystem::create_directories(dir_.Path() / "WebServer/static");
        std::filesystem::create_directories(dir_.Path() / "frp/frp_0.34.0_linux_arm");
    }
    TempDir dir_;
};

TEST(MakeDefaultWebPassword, TakesTheHeadOfTheSerialsBase64)
{
    struct Case {
        const char* serial;
        const char* password;
    };
    // Six Base64 characters cover 36 bits, or four and a half bytes, so serials that share their
    // first five characters share a password: both rows starting with ABCDEF expect the same one.
    // "AB12" and the empty serial also share one, so a serial that is too short is not encoded
    // itself.
    for (const Case c : {Case{"ABC123456", "QUJDMT"}, Case{"ABCDEF", "QUJDRE"}, Case{"AB12", "MDAwMD"},
                         Case{"", "MDAwMD"}, Case{"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "QUJDRE"}})
        EXPECT_EQ(MakeDefaultWebPassword(c.serial), c.password) << c.serial;
}

TEST_F(WebFilesTest, PasswordFileHoldsOnlyTheHash)
{
    ASSERT_TRUE(WriteDefaultWebPassword(dir_.Path(), "ABC123456"));
    const std::filesystem::path file = dir_.Path() / kPasswordJsonPath;
    const std::string text = ReadAll(file);
    EXPECT_EQ(text.find("QUJDMT"), std::string::npos);
    EXPECT_NE(text.back(), '\n');
    const nlohmann::json json = nlohmann::json::parse(text);
    // Parsing and dumping again must give back the same text, so this checks indentation and key
    // order along with the content.
    EXPECT_EQ(json.dump(2), text) << "2-space layout, keys sorted";
    EXPECT_EQ(json.size(), 3u);
    EXPECT_EQ(json.at("default"), true);
    EXPECT_EQ(json.at("user_name"), "admin");
    // The hash string carries its own salt and cost settings, so it differs from run to run. The
    // test checks the prefix and then verifies the password instead of comparing with a fixed
    // text.
    const std::string hash = json.at("password_hash");
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    // sodium_init returns 1 when the library is already initialised, so anything from 0 up is
    // success.
    ASSERT_GE(sodium_init(), 0);
    EXPECT_EQ(crypto_pwhash_str_verify(hash.c_str(), "QUJDMT", 6), 0);
    // A password that differs only in its last character must fail, which shows that all six
    // characters count.
    EXPECT_NE(crypto_pwhash_str_verify(hash.c_str(), "QUJDMU", 6), 0);
    EXPECT_EQ(ModeOf(file), 0600u);
}

TEST_F(WebFilesTest, FactoryFilesAreExactAndPrivate)
{
    ASSERT_TRUE(WriteFactoryWebConfig(dir_.Path()));
    ASSERT_TRUE(WriteFactoryFrpcIni(dir_.Path()));
    // Compared as text, because parsing would hide a change in key order or spacing.
    EXPECT_EQ(ReadAll(dir_.Path() / kConfigJsonPath),
              R"({"show_material_download_page":true,"proxy_web_port":9000,"proxy_pic_port":9002,"proxy_ctrl_port":9001})");
    const std::string ini = ReadAll(dir_.Path() / kFrpcIniPath);
    EXPECT_EQ(ini, FrpcIniText("127.0.0.1", {{{"80", "9000"}, {"9002", "9002"}, {"9001", "9001"}}}));
    EXPECT_EQ(ModeOf(dir_.Path() / kConfigJsonPath), 0600u);
    EXPECT_EQ(ModeOf(dir_.Path() / kFrpcIniPath), 0600u);
}

TEST(FrpcIniText, WritesTwentyLinesWithTheSectionsGiven)
{
    // Five common lines and three sections of five make the twenty. The local ports 80, 9002 and
    // 9001 go by the position of the section and are not taken from the pairs.
    const std::string text = FrpcIniText("relay.example", {{{"7001", "7001"}, {"7002", "7002"}, {"7003", "7003"}}});
    EXPECT_EQ(text,
              "[common]\nserver_addr = relay.example\nserver_port = 7000\nlogin_fail_exit = false\ntls_enable = true\n"
              "[7001]\ntype = tcp\nlocal_ip = 127.0.0.1\nlocal_port = 80\nremote_port = 7001\n"
              "[7002]\ntype = tcp\nlocal_ip = 127.0.0.1\nlocal_port = 9002\nremote_port = 7002\n"
              "[7003]\ntype = tcp\nlocal_ip = 127.0.0.1\nlocal_port = 9001\nremote_port = 7003\n");
}

TEST(WebFiles, AMissingFolderSkipsTheFileAndCreatesNothing)
{
    TempDir dir;
    EXPECT_FALSE(WriteDefaultWebPassword(dir.Path(), "ABC123456"));
    EXPECT_FALSE(WriteFactoryWebConfig(dir.Path()));
    EXPECT_FALSE(WriteFactoryFrpcIni(dir.Path()));
    // An empty folder afterwards shows that no parent folder and no partial file was left behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

}  // namespace
