/*
 * Drives the panel's power controller port (ttymxc4) and auxiliary port (ttymxc0) through
 * pseudo-terminals, with the test playing the device at the other end. Power tests compare whole
 * text lines in both directions, while the auxiliary tests check that raw bytes pass unchanged and
 * that a read has a size limit.
 */
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "core/panel/front_panel.h"
#include "support/pty_ports.h"
#include "support/temp_dir.h"

namespace {

class FrontPanelAuxTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(ports_.Error(), ""); }

    // The controller's line has arrived before the program polls for it.
    int PollAfter(const std::string& line)
    {
        EXPECT_TRUE(ports_.Send("ttymxc4", line));
        // Waiting for the full length keeps PowerPoll from seeing half a line.
        EXPECT_EQ(ports_.AwaitInput("ttymxc4", static_cast<int>(line.size())), static_cast<int>(line.size()));
        return panel_.PowerPoll();
    }

    // Members are built in declaration order, and the ports and the panel both use this
    // directory's path.
    TempDir dir_;
    PtyPorts ports_{dir_.Path(), {"ttymxc4", "ttymxc0"}};
    ManualClock clock_;
    FrontPanel panel_{clock_, [root = dir_.Path()](std::string_view path) {
                          return BoardPathFor(BoardKind::Simulated, root, path);
                      }};
};

TEST_F(FrontPanelAuxTest, PowerCommandsAreWholeLines)
{
    struct Case {
        int n;
        std::string line;
    };
    const Case cases[] = {
        {0, "PW_ON\n"},
        {1, "PW_OFF <0>\n"},
        {2, "PW_ALLWAYS_ON\n"},
        {3, "PW_ALLWAYS_CLOSED\n"},
        {4, "PW_RESTORE_LAST_STATE\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(panel_.SendPowerCommand(c.n), static_cast<int>(c.line.size())) << c.n;
        EXPECT_EQ(ports_.Receive("ttymxc4", c.line.size()), c.line) << c.n;
    }
    EXPECT_EQ(panel_.SendPowerCommand(5), -1);
    EXPECT_EQ(panel_.SendPowerCommand(-1), -1);
    // The two refused numbers must have written nothing within 50 ms.
    EXPECT_EQ(ports_.Receive("ttymxc4", 1, 50), "");
}

TEST_F(FrontPanelAuxTest, PowerPollAnswersTheController)
{
    EXPECT_EQ(panel_.PowerPoll(), -1) << "nothing has arrived";
    EXPECT_EQ(PollAfter("PW_OFF\n"), 1);
    // The bytes before "PW" are skipped and the PW_ON after the first newline is ignored, so the
    // result is that of PW_OFF.
    EXPECT_EQ(PollAfter("\x01zzPW_OFF\nPW_ON\n"), 1) << "the line starts at \"PW\" and ends at the newline";

    EXPECT_EQ(PollAfter("PW_ON\n"), -1);
    // Twelve bytes are two copies of the six-byte line.
    EXPECT_EQ(ports_.Receive("ttymxc4", 12), "PW_ON\nPW_ON\n");

    EXPECT_EQ(PollAfter("HELLO\n"), -1);
    EXPECT_EQ(ports_.Receive("ttymxc4", 1, 50), "") << "only PW_ON is answered";
}

TEST_F(FrontPanelAuxTest, PollingDiscardsWhatElseWaits)
{
    EXPECT_EQ(PollAfter("PW_OFF\n" + std::string(40, 'x')), 1);
    // The 40 filler bytes behind the 7-byte line must have gone with the same poll.
    EXPECT_EQ(ports_.AwaitInput("ttymxc4", 1, 0), 0);
    EXPECT_EQ(panel_.PowerPoll(), -1);
}

TEST_F(FrontPanelAuxTest, AuxiliaryPortPassesBytesThrough)
{
    const std::array<uint8_t, 4> bytes = {0x00, 0x5A, 0x0A, 0xFF};
    EXPECT_EQ(panel_.AuxWrite(bytes), 0);
    // The explicit length is needed because the first byte is zero and would end a C string.
    EXPECT_EQ(ports_.Receive("ttymxc0", 4), std::string("\x00\x5A\x0A\xFF", 4));
    EXPECT_EQ(panel_.AuxWrite({}), -1);
    EXPECT_EQ(panel_.AuxRead({}), -1);

    std::array<uint8_t, 300> buffer{};
    ASSERT_TRUE(ports_.Send("ttymxc0", std::string(250, 'a')));
    ASSERT_EQ(ports_.AwaitInput("ttymxc0", 250), 250);
    EXPECT_EQ(panel_.AuxRead(buffer), 0);
    // With 250 bytes waiting, indexes 0 to 199 are filled and index 200 keeps its initial zero.
    EXPECT_EQ(buffer[199], 'a');
    EXPECT_EQ(buffer[200], 0) << "at most 200 bytes a read";
}

}  // namespace
