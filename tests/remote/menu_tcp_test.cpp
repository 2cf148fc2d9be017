// A page's menu over SCPI and TCP: the real engine, the parameter store on the simulated
// EEPROM, and menu files generated from the three-language test table.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "core/state/sys_mutex.h"
#include "core/util/never_destroyed.h"
#include "remote/scpi_service_rig.h"
#include "support/menu_test_page.h"
#include "support/private_sem_key.h"
#include "support/scpi_queues.h"
#include "support/scpi_tcp_client.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGerman = 2;

// What the rig leaves on the machine; removed when the process exits. The bare page reads a
// copy of the generated files from which its menu file was deleted.
struct RigFiles {
    RigFiles()
    {
        fs::copy(SCOPE_MENU_FIXTURE_DIR, bareData(), fs::copy_options::recursive);
        fs::remove(bareData() / "Menu" / "English" / "TestPageEnglish.txt");
        fs::create_directories(eepromFile().parent_path());
    }
    ~RigFiles() { RemoveScpiQueues(dir.Path()); }
    fs::path bareData() const { return dir.Path() / "bare-data"; }
    fs::path eepromFile() const { return dir.Path() / "simroot" / "sim" / "eeprom.bin"; }

    TempDir dir;
    PrivateSemKey semKey;
};

class Rig {
public:
    explicit Rig(const RigFiles& files) : files_(files), service_(files.dir.Path(), files.semKey.Key(), files.eepromFile())
    {
        BindMenuTestPages(withFiles_, bare_, service_.Tasks());
        service_.RegisterPage(9, "TestPage", withFiles_, kMenuTestTable);
        service_.RegisterPage(10, "BarePage", bare_, kBareTestTable);
        service_.Start();
    }

    uint16_t Port() const { return service_.Port(); }
    const RigFiles& Files() const { return files_; }
    MenuTestPage& WithFiles() { return withFiles_; }
    MenuTestPage& Bare() { return bare_; }

private:
    const RigFiles& files_;
    ScpiServiceRig service_;
    MenuTestPage withFiles_{SCOPE_MENU_FIXTURE_DIR};
    MenuTestPage bare_{files_.bareData()};
};

Rig& TheRig()
{
    static RigFiles files;
    // Detached threads use the rig until the process ends.
    static NeverDestroyed<Rig> rig(files);
    return *rig;
}

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The pages' state belongs to the SCPI worker, which runs under _SysMutex.
template <typename Read>
auto Locked(Read read)
{
    const std::lock_guard lock(_SysMutex());
    return read();
}

class MenuTcpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig_ = &TheRig();
        client_ = std::make_unique<ScpiTcpClient>(rig_->Port());
        ASSERT_TRUE(client_->Connected());
    }

    void TearDown() override { Send("TMEN:LANG 0\n"); }

    // Sends setters, then waits until they ran.
    void Send(const std::string& lines)
    {
        ASSERT_TRUE(client_->Send(lines));
        ASSERT_EQ(client_->Ask("*OPC?\n", 3), "1\r\n");
    }

    // One reply line without its CR LF.
    std::string Ask(const std::string& query)
    {
        std::string reply;
        ScpiTcpClient& client = *client_;
        client.Send(query);
        for (int reads = 0; reads < 64 && !reply.ends_with("\r\n"); ++reads) {
            const std::string part = client.Read(1);
            if (part.empty())
                break;
            reply += part;
        }
        return reply.ends_with("\r\n") ? reply.substr(0, reply.size() - 2) : "(no reply: " + reply + ")";
    }

    Rig* rig_ = nullptr;
    std::unique_ptr<ScpiTcpClient> client_;
};

TEST_F(MenuTcpTest, AStoredListItemReachesTheEepromAndAFreshFirstLoad)
{
    ASSERT_EQ(Locked([&] { return rig_->WithFiles().LoadResult(); }), 0);
    Send("TMEN:MODE 0\n");
    const std::string before = FileBytes(rig_->Files().eepromFile());
    Send("TMEN:MODE 1\n");
    EXPECT_EQ(Ask("TMEN:MODE?\n"), "1");
    EXPECT_NE(FileBytes(rig_->Files().eepromFile()), before);

    // What a fresh start does: its own store on the same EEPROM file, its own static block.
    SimEeprom eeprom(rig_->Files().eepromFile(), SimEepromFault::None);
    testing::internal::CaptureStdout();
    ParamStore params(eeprom, (rig_->Files().dir.Path() / "fresh-i2c.dat").string());
    testing::internal::GetCapturedStdout();
    PrivateSemKey key;
    SemLock lock(key.Key());
    const MenuOwner owner{&lock, nullptr, &params};
    MenuModel fresh;
    fresh.Init(&owner);
    const std::unique_ptr<MenuBlock> block = MakeTestPageBlock();
    ASSERT_EQ(fresh.LoadMenuFile(Locked([&] { return rig_->WithFiles().MenuPath(); }).c_str(), block.get()), 0);
    EXPECT_EQ(fresh.GetItemValue(0), 1u);
}

TEST_F(MenuTcpTest, ALanguageChangeReloadsTheLabelsAndKeepsEveryValue)
{
    Send("TMEN:MODE 1\n");
    Send("TMEN:LEV 1\n");
    EXPECT_EQ(Ask("TMEN:LEV?\n"), "1");
    EXPECT_EQ(Ask("TMEN:LAB? 0\n"), "Mode");

    Send("TMEN:LANG " + std::to_string(kGerman) + "\n");
    EXPECT_EQ(Ask("TMEN:LAB? 0\n"), "Modus");
    EXPECT_EQ(Ask("TMEN:LAB? 1\n"), "Pegel");
    EXPECT_EQ(Ask("TMEN:LAB? 7\n"), "Zur\xC3\xBC" "ck");
    EXPECT_EQ(Ask("TMEN:MODE?\n"), "1");
    EXPECT_EQ(Ask("TMEN:LEV?\n"), "1");  // no parameter id: only the menu holds it
    EXPECT_EQ(Locked([&] { return rig_->WithFiles().LoadResult(); }), 0);
}

TEST_F(MenuTcpTest, APageWhoseMenuFileIsGoneStillAnswersItsValueRows)
{
    EXPECT_EQ(Locked([&] { return rig_->Bare().LoadResult(); }), -1);
    Send("BARE:MODE 1\n");
    EXPECT_EQ(Ask("BARE:MODE?\n"), "1");
    Send("BARE:MODE 0\n");
    EXPECT_EQ(Ask("BARE:MODE?\n"), "0");
}

}  // namespace
