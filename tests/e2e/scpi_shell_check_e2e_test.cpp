// Random SCPI lines full of shell metacharacters and long parameters never make scopeapp ask
// the board for a command outside the runner's own table.

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <array>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "e2e/scopeapp_fixture.h"

namespace {

constexpr int kLines = 3000;
constexpr int kDrainMs = 60000;

// Heads that take text on to the instrument, in long and short forms, with a few that match
// nothing; AUTO and *RST are left out, they only cost time here.
constexpr std::array<std::string_view, 18> kHeads{
    "FACTory:MIS:SN", "FACT:MIS:SN",   "TEST:MODe",       "TEST:MOD",         "CHANnel1:SCALe", "CHAN2:SCAL",
    "CHANnel1:OFFSet", "TRIGger:LEVel", "TRIG:LEV:LOW",    "TRIGger:POSition", "TIMebase1:POSition",
    "CHANnel2:POSition", "SYSTem:LOCK", "KEY:LOCK",        "SYSTem:ERRor",     "NOSUCH:HEAD",    "FACTory:MIS",
    "",
};

constexpr std::string_view kShellBytes = ";|&$`()<>'\"\\*?!~#{}[] \t\r";
constexpr std::string_view kInjections[] = {
    "; reboot",          "$(reboot)",           "`killall scopeapp`", "| sh -c 'id'", "&& rm -rf /",
    "\"; touch /tmp/x\"", "' ; echo pwned > f '", "../../../../etc/passwd", "%s%s%n", "\\x00",
};

std::string RandomParameter(std::mt19937& random)
{
    std::string text;
    switch (random() % 4) {
    case 0:
        text = kInjections[random() % std::size(kInjections)];
        break;
    case 1:
        // Long enough to pass every fixed buffer the text may meet.
        text.assign(1 + random() % 5000, static_cast<char>('A' + random() % 26));
        text.insert(random() % text.size(), kInjections[random() % std::size(kInjections)]);
        break;
    default:
        for (size_t i = 1 + random() % 40; i > 0; --i)
            text += random() % 2 ? kShellBytes[random() % kShellBytes.size()] : static_cast<char>(0x21 + random() % 94);
    }
    return random() % 3 == 0 ? "\"" + text + "\"" : text;
}

// One line: a head, maybe a query mark, maybe a parameter; no line end inside.
std::string RandomLine(std::mt19937& random)
{
    std::string line(kHeads[random() % kHeads.size()]);
    if (random() % 4 == 0)
        line += '?';
    if (random() % 8 != 0)
        line += ' ' + RandomParameter(random);
    std::erase(line, '\n');
    return line + '\n';
}

TEST(ScpiShellCheck, RandomLinesRunNoCommandOutsideTheRunnersTable)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    ASSERT_TRUE(scope.Start()) << scope.Stderr();
    ScpiTcpClient client = scope.ConnectScpi();
    ASSERT_TRUE(client.Connected());

    // Replies are read away at once, so the connection never waits on a full buffer of ours.
    std::thread drain([&client] { (void)client.Read(SIZE_MAX, kDrainMs); });
    std::mt19937 random(27);
    int sent = 0;
    while (sent < kLines && client.Send(RandomLine(random)))
        ++sent;
    // The instrument closes its side once every line before the end was handled.
    ::shutdown(client.Fd(), SHUT_WR);
    drain.join();
    ASSERT_EQ(sent, kLines);

    ScpiTcpClient after = scope.ConnectScpi();
    ASSERT_TRUE(after.Send("*OPC?\n"));
    EXPECT_EQ(after.ReadLine(kDrainMs), "1\r\n") << scope.Stderr();

    std::istringstream log(ReadWholeFile(scope.Root() / "sim" / "commands.log"));
    int lines = 0;
    for (std::string line; std::getline(log, line); ++lines) {
        const size_t first = line.find('\t');
        const size_t second = line.find('\t', first + 1);
        ASSERT_NE(second, std::string::npos) << line;
        const std::string disposition = line.substr(first + 1, second - first - 1);
        const std::string command = line.substr(second + 1);
        EXPECT_TRUE(disposition == "recorded" || disposition == "emulated" || disposition == "filesystem" ||
                    (disposition == "argv" && command.starts_with("insmod ")))
            << line;
    }
    EXPECT_GT(lines, 0) << "start-up asks for commands of its own";
}

}  // namespace
