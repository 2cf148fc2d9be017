/*
 * Runs LanConfig and the text getters built on it against a simulated board. A fresh temporary
 * root holds the interfaces file, the route table and the MAC address file, and a simulated runner
 * logs commands instead of a real shell. A test fills the record or the files, calls a LanConfig
 * step, then checks the file on disk, the record, the console or the command log. Tests share no
 * state, since each one builds its own root. The last test leaves LanConfig aside and puts the
 * command strings themselves through the runner.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/store/param_store.h"
#include "platform/board_path.h"
#include "platform/sim/devices/sim_command_runner.h"
#include "platform/sim/devices/sim_eeprom.h"
#include "platform/sim/devices/sim_net_if.h"
#include "remote/network/lan_config.h"
#include "remote/network/lan_identity_texts.h"
#include "remote/network/outside_commands.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The stored item that GetLanModeText follows: 1 gives DHCP, while a freshly made store gives
// STATIC.
constexpr uint16_t kIpTypeParam = 274;

// One line of the command log. The time stays -1 when its field holds no number, because
// from_chars leaves its target alone on failure.
struct LoggedCommand {
    int64_t ms = -1;
    std::string disposition;
    std::string text;
};

// Cuts each line at its first two tabs, so a tab inside the command itself stays in the text. Each
// line must hold both tabs. A log that doesn't exist gives an empty list.
std::vector<LoggedCommand> CommandLog(const fs::path& root)
{
    std::vector<LoggedCommand> commands;
    std::ifstream log(root / "sim" / "commands.log");
    for (std::string line; std::getline(log, line);) {
        LoggedCommand command;
        const size_t first = line.find('\t');
        const size_t second = line.find('\t', first + 1);
        std::from_chars(line.data(), line.data() + first, command.ms);
        // The length leaves out both tabs: in "7\tab\tls" they stand at 1 and 4, so 4 - 1 - 1 = 2
        // characters, "ab", are taken.
        command.disposition = line.substr(first + 1, second - first - 1);
        command.text = line.substr(second + 1);
        commands.push_back(command);
    }
    return commands;
}

// A file that can't be opened gives an empty string, so a comparison with the expected text fails
// instead of the test stopping here.
std::string ReadText(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Maps the board's absolute paths to places below root. The tests write to the same places
// directly, for example root / "etc/network/interfaces".
LanFiles FilesUnder(const fs::path& root)
{
    const auto at = [&](const char* path) { return BoardPathFor(BoardKind::Simulated, root, path); };
    return {at("/etc/network/interfaces"), at("/proc/net/route"), at("/sys/class/net/eth0/address")};
}

// Makes the folders first, then the network files inside them. It hands root back so that LanRig
// can call it from a member initializer.
fs::path PreparedRoot(const fs::path& root, const SimLanConfig& lan)
{
    fs::create_directories(root / "sim");
    fs::create_directories(root / "etc/network");
    std::string error;
    EXPECT_TRUE(EnsureSimNetworkFiles(root, lan, "10.1.0.1", error)) << error;
    return root;
}

fs::path BlankSettingsImage(const fs::path& folder)
{
    const fs::path image = folder / "i2c.dat";
    // The stream is a temporary that closes at the end of this statement, so all 65536 zero bytes
    // are written before the store gets the path.
    std::ofstream(image, std::ios::binary) << std::string(65536, '\0');
    return image;
}

// A simulated board's network side on a fresh root; pauses run on the real clock so the
// command log's times show them.
struct LanRig {
    // The body runs after all members are built, so the bus opens on a finished store.
    LanRig() { params.OpenBus(); }

    // Members are built from top to bottom and the initializers use the ones above: root needs dir
    // and lanSettings, the runner and the EEPROM need root, and lan needs nearly all of them. Keep
    // this order when adding a member.
    TempDir dir;
    SimLanConfig lanSettings;
    fs::path root = PreparedRoot(dir.Path() / "simroot", lanSettings);
    SimCommandRunner runner{root, "10.1.0.1"};
    SimNetIf netIf{lanSettings};
    MonotonicClock clock;
    SimEeprom eeprom{root / "sim" / "eeprom.bin", SimEepromFault::None};
    ParamStore params{eeprom, BlankSettingsImage(dir.Path()).string()};
    LanConfig lan{FilesUnder(root), runner, netIf, clock, params};
};

TEST(LanConfig, StaticSetUpWritesTheFileRestartsWithPausesAndReadsBack)
{
    LanRig rig;
    rig.lan.Record() = {{10, 1, 2, 3}, {255, 255, 0, 0}, {10, 1, 0, 1}, {}};
    rig.lan.WriteStaticInterfaces();
    // The whole text is compared, so the order of the blocks and the extra lo and eth1 entries
    // count too.
    EXPECT_EQ(ReadText(rig.root / "etc/network/interfaces"),
              "auto eth0\nauto lo\niface lo inet loopback\niface eth0 inet static\naddress 10.1.2.3\nnetmask "
              "255.255.0.0\ngateway 10.1.0.1\niface eth1 inet dhcp\n");
    const std::vector<LoggedCommand> commands = CommandLog(rig.root);
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].text, "/etc/init.d/networking restart");
    EXPECT_EQ(commands[1].text, "killall -9 webserver");
    EXPECT_EQ(commands[2].text, "./WebServer/webserver &");
    // Only the lower bound is checked, so a slow machine can't make the test fail.
    EXPECT_GE(commands[1].ms - commands[0].ms, 50);
    EXPECT_GE(commands[2].ms - commands[1].ms, 50);

    // A second LanConfig starts with its own record, so the addresses below can only have come
    // from the file that the first one wrote.
    LanConfig fresh{FilesUnder(rig.root), rig.runner, rig.netIf, rig.clock, rig.params};
    fresh.ReadStaticInterfaces();
    EXPECT_EQ(fresh.Record().ip, (Ipv4Octets{10, 1, 2, 3}));
    EXPECT_EQ(fresh.Record().netmask, (Ipv4Octets{255, 255, 0, 0}));
    EXPECT_EQ(fresh.Record().gateway, (Ipv4Octets{10, 1, 0, 1}));
}

TEST(LanConfig, StaticNetmaskIsForcedToBeginWith255AndEndWith0InTheFileAndTheRecord)
{
    LanRig rig;
    // Both ends are wrong on purpose: the first octet has to go from 0 to 255 and the last from
    // 255 to 0, while the middle two stay as they are.
    rig.lan.Record().netmask = {0, 255, 255, 255};
    rig.lan.WriteStaticInterfaces();
    EXPECT_EQ(rig.lan.Record().netmask, (Ipv4Octets{255, 255, 255, 0}));
    EXPECT_NE(ReadText(rig.root / "etc/network/interfaces").find("netmask 255.255.255.0\n"), std::string::npos);
}

TEST(LanConfig, DhcpSetUpWritesTheFileAndAsksForALeaseHalfASecondLater)
{
    LanRig rig;
    // Taken before the call, so the difference covers writing the file as well as the pause. It is
    // compared with logged times, so both must come from the same clock.
    const int64_t before = MonotonicMilliseconds();
    rig.lan.WriteDhcpInterfaces();
    EXPECT_EQ(ReadText(rig.root / "etc/network/interfaces"), "auto eth0\niface eth0 inet dhcp\n");
    const std::vector<LoggedCommand> commands = CommandLog(rig.root);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].text, "udhcpc --now -i eth0 -t 1");
    EXPECT_GE(commands[0].ms - before, 500);
}

TEST(LanConfig, AnInterfacesFileThatCannotBeReplacedStaysWholeAndTheRestartStillRuns)
{
    LanRig rig;
    const std::string old = "auto eth0\niface eth0 inet dhcp\n";
    std::ofstream(rig.root / "etc/network/interfaces") << old;
    // A folder where the new file's temporary would go: the write fails even for root.
    fs::create_directories(rig.root / "etc/network/interfaces.tmp");
    testing::internal::CaptureStdout();
    rig.lan.WriteStaticInterfaces();
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ReadText(rig.root / "etc/network/interfaces"), old);
    EXPECT_NE(console.find("network configuration not written"), std::string::npos) << console;
    // The same three commands as after a successful write: restart, kill and start of the web
    // server.
    EXPECT_EQ(CommandLog(rig.root).size(), 3u);
}

TEST(LanConfig, DhcpStateIsTheKernelsAddressTheRoutesGatewayAndTheMac)
{
    LanRig rig;
    // The hook answers DHCP although the rig's fresh store would give STATIC, so its answer
    // decides here.
    rig.lan.SetDhcpChoiceHook([] { return 1; });
    EXPECT_EQ(rig.lan.ReadLanStateToRecord(), 0);
    EXPECT_EQ(rig.lan.Record().ip, (Ipv4Octets{192, 168, 1, 77}));
    EXPECT_EQ(rig.lan.Record().netmask, (Ipv4Octets{255, 255, 255, 0}));
    // The gateway lies outside the 192.168.1.x network of the address, which shows that the two
    // come from different sources.
    EXPECT_EQ(rig.lan.Record().gateway, (Ipv4Octets{10, 1, 0, 1}));
    EXPECT_EQ(rig.lan.Record().mac, (MacOctets{0x02, 0x53, 0x43, 0x00, 0x00, 0x01}));
    EXPECT_EQ(GetIpText(rig.lan), "192.168.1.77");
    EXPECT_EQ(GetGatewayText(rig.lan), "10.1.0.1");
    EXPECT_EQ(GetMacText(rig.lan), "02-53-43-00-00-01");
    EXPECT_EQ(GetLanModeText(rig.lan), "DHCP");

    rig.netIf.SetLease(false);
    rig.lan.ReadLanStateToRecord();
    EXPECT_EQ(rig.lan.Record().ip, (Ipv4Octets{0, 0, 0, 0}));
    EXPECT_EQ(GetIpText(rig.lan), "0.0.0.0");
}

TEST(LanConfig, StaticStateComesFromTheFileAndTheChoiceFromTheStoredItem)
{
    LanRig rig;
    // Written directly rather than through WriteStaticInterfaces, so the record knows nothing of
    // these addresses and the getters have to fetch them from the file.
    std::ofstream(rig.root / "etc/network/interfaces") << StaticInterfacesText({{10, 1, 2, 3}, {255, 255, 0, 0}, {10, 1, 0, 1}, {}});
    EXPECT_EQ(GetLanModeText(rig.lan), "STATIC");
    EXPECT_EQ(GetIpText(rig.lan), "10.1.2.3");
    EXPECT_EQ(GetMaskText(rig.lan), "255.255.0.0");

    rig.params.PutU8(kIpTypeParam, 1);
    EXPECT_EQ(GetLanModeText(rig.lan), "DHCP");
    // The edit state takes its type from the stored item, which was set to 1 just above.
    rig.lan.ResetLanEditState();
    EXPECT_EQ(rig.lan.EditState().type, 1);
    EXPECT_EQ(rig.lan.EditState().ipCursor, 3);
}

TEST(LanConfig, AnUnreadableMacGivesAnEmptyTextAndKeepsTheRecord)
{
    LanRig rig;
    // A recognisable value, so that a failed read that cleared or partly filled the record would
    // show.
    rig.lan.Record().mac = {1, 2, 3, 4, 5, 6};
    std::ofstream(rig.root / "sys/class/net/eth0/address") << "aa-bb-cc-dd-ee-ff\n";
    testing::internal::CaptureStdout();
    EXPECT_EQ(GetMacText(rig.lan), "");
    // The file has dashes where colons are expected, so the parser counts 0 colons and reports
    // first; the line from its caller follows.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "colon_pos_vec.size = 0\nGetNetMac2 error!\n");
    EXPECT_EQ(rig.lan.Record().mac, (MacOctets{1, 2, 3, 4, 5, 6}));
}

TEST(LanConfig, TheScpiSettingsMapFillsTheFieldsOfItsKinds)
{
    LanRig rig;
    // No entry for the netmask, so that field has to stay at zeros while the other two are filled.
    rig.lan.ScpiSettings().byKind = {{LanSettingKind::Ip, {1, 2, 3, 4}}, {LanSettingKind::Gateway, {1, 2, 3, 1}}};
    rig.lan.ApplyLanSettingsMap();
    EXPECT_EQ(rig.lan.ScpiSettings().ip, (Ipv4Octets{1, 2, 3, 4}));
    EXPECT_EQ(rig.lan.ScpiSettings().netmask, (Ipv4Octets{0, 0, 0, 0}));
    EXPECT_EQ(rig.lan.ScpiSettings().gateway, (Ipv4Octets{1, 2, 3, 1}));
}

TEST(OutsideCommands, EveryCommandIsKnownToTheSimulatedBoard)
{
    const TempDir dir;
    SimCommandRunner runner(dir.Path(), "10.1.0.1");
    for (const char* command :
         {outside_command::kNetworkingRestartAtStart, outside_command::kNetworkingRestart,
          outside_command::kDhcpClientOnce, outside_command::kWebServerKill, outside_command::kWebServerStop,
          outside_command::kWebServerStart, outside_command::kReverseProxyStop,
          outside_command::kReverseProxyStartAtBoot, outside_command::kReverseProxyRestart})
        runner.RunShell(command);
    EXPECT_EQ(runner.ReadLine(outside_command::kDefaultGatewayPipeline), "10.1.0.1");
    for (const LoggedCommand& logged : CommandLog(dir.Path()))
        EXPECT_NE(logged.disposition, "unknown") << logged.text;
    // Nine commands run in the loop plus the one ReadLine. The count also keeps the loop above
    // from passing on an empty log.
    EXPECT_EQ(CommandLog(dir.Path()).size(), 10u);
}

}  // namespace
