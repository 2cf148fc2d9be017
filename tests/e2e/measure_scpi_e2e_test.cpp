// The MEASure and DVM commands on scopeapp over TCP: item values of a 500 kHz square from 0 to
// 3 V without noise or edges on CH1 and the same square 200 ns later on CH2, the DATA? line,
// the two-source items, the freshness of each source's bank, refusals and the DVM readings.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e/scopeapp_fixture.h"
#include "e2e/shared_scopeapp_test.h"

namespace {

using namespace std::chrono_literals;

// Set commands answer nothing, so a pause stands in for the reply. One second also outlasts the
// 500 ms for which a bank stays fresh, so the next query sees values taken after the change.
constexpr auto kSettle = 1s;
constexpr int kReplyMs = 5000;
constexpr int kNoReplyMs = 2000;
// The DATA? line is put together from 23 fields here, 11 two-source fields and 2 closing ones, and
// each field ends in a comma. The values follow from the signal: the RMS of a square at 0 and 3 V
// for equal times is sqrt(9 / 2) = 2.12132, and the area of one 2 us period is 1.5 V * 2 us =
// 3e-6.
constexpr char kDataWithoutPairs[] =
    "3.000000e+00,0.000000e+00,3.000000e+00,1.500000e+00,0.000000e+00,3.000000e+00,3.000000e+00,1.500000e+00,"
    "1.500000e+00,2.121320e+00,2.121320e+00,2.100000e-05,3.000000e-06,0.000000e+00,0.000000e+00,2.000000e-06,"
    "5.000000e+05,2.000000e-09,2.000000e-09,1.000000e-06,1.000000e-06,5.000000e+01,5.000000e+01,";
// These follow from the 0.2 us shift, the 1 us half period and the 2 us period: 0.2 / 2 * 360 = 36
// degrees, 0.2 - 1 = -0.8 us, 0.2 - 2 = -1.8 us, and six periods plus the shift give 12.2 us.
constexpr char kPairFields[] =
    "2.000000e-07,2.000000e-07,3.600000e+01,2.000000e-07,-8.000000e-07,-8.000000e-07,-1.800000e-06,1.120000e-05,"
    "1.220000e-05,1.120000e-05,1.020000e-05,";
constexpr char kDataTail[] = "6.000000e+00,1.500000e+00,\r\n";

class MeasureScpiE2eTest : public SharedScopeAppTest<MeasureScpiE2eTest> {
public:
    // At 500 kHz a period is 2 us, so -0.09 degrees is 0.5 ns and -36.09 degrees is 200.5 ns.
    // Change both phases together, or the 200 ns between the channels that the expected values
    // rest on is lost.
    static void Prepare(ScopeAppInstance& scope)
    {
        // Both edges half a nanosecond after the whole one the trigger fires on: no sample falls on
        // an edge, where a rounding of the signal's phase would decide its side from frame to frame.
        scope.WriteBoardJson(R"("fpga": {"acquisition": {"noise_codes": 0}}, "signals": {"ch1": {"shape": "square",)"
                             R"( "frequency": 500000, "amplitude": 3.0, "offset": 1.5, "edge_ns": 0,)"
                             R"( "phase_deg": -0.09}, "ch2": {"shape": "square", "frequency": 500000, "amplitude": 3.0,)"
                             R"( "offset": 1.5, "edge_ns": 0, "phase_deg": -36.09}})");
    }

    static void SetUpTestSuite()
    {
        SharedScopeAppTest::SetUpTestSuite();
        // Without a connection identity_ stays empty, which ExpectNoReply later turns into a
        // failure.
        if (!client_ || !client_->Connected())
            return;
        // The level sits halfway between the square's 0 and 3 V.
        Set("TRIGger:LEVel 1.5");
        client_->Send("*IDN?\n");
        identity_ = client_->ReadLine(kReplyMs);
    }

protected:
    static void Set(const std::string& command)
    {
        // The assertion leaves only this helper; the calling test goes on after a failed send.
        ASSERT_TRUE(client_->Send(command + "\n")) << command;
        std::this_thread::sleep_for(kSettle);
    }
    static void Expect(const std::string& query, const std::string& expected)
    {
        SharedScopeAppTest::Expect(query, expected, kReplyMs);
    }
    // Silence alone would also come from a dead connection, so *IDN? must still answer afterwards
    // with the line kept at set-up. That answer also shows that no late reply to the refused line
    // is waiting in the stream.
    static void ExpectNoReply(const std::string& line)
    {
        ASSERT_TRUE(client_->Send(line + "\n"));
        EXPECT_EQ(client_->ReadFor(kNoReplyMs), "") << line;
        ASSERT_TRUE(identity_.ends_with("\r\n"));
        Expect("*IDN?", identity_);
    }

    inline static std::string identity_;
};

TEST_F(MeasureScpiE2eTest, SingleSourceItemsOfTheSquare)
{
    Set("MEASure:SOURce CHANnel1");
    Expect("MEASure:SOURce?", "CHANnel1\r\n");
    Set("MEASure:SLAVe:SOURce CHAN2");
    Expect("MEASure:SLAVe:SOURce?", "CHANnel2\r\n");
    // CH2 is not displayed in this test, so its VPP answers "*", as MATH does.
    const std::pair<const char*, const char*> cases[] = {
        {"MEASure:VPP?", "3.000000e+00\r\n"},         {"MEASure:VMIDdle?", "1.500000e+00\r\n"},
        {"MEASure:VAVerage? CYCLe", "1.500000e+00\r\n"}, {"MEASure:VRMS? CYCLe,CHAN1", "2.121320e+00\r\n"},
        {"MEASure:AREa? DISPlay,CHANnel1", "2.100000e-05\r\n"}, {"MEASure:AREa? CHAN1", "2.100000e-05\r\n"},
        {"MEASure:ACRMs?", "1.500000e+00\r\n"},       {"MEASure:PERiod?", "2.000000e-06\r\n"},
        {"MEASure:RISetime?", "2.000000e-09\r\n"},    {"MEASure:PDUTy?", "5.000000e+01\r\n"},
        {"MEASure:PULSes?", "6.000000e+00\r\n"},      {"MEASure:VPP? CHANnel2", "*\r\n"},
        {"MEASure:VPP? MATH", "*\r\n"},
    };
    for (const auto& [query, reply] : cases)
        Expect(query, reply);
    // With CH2 off, the 11 two-source fields become "*" but keep their places, so the line has the
    // same number of fields as with both channels on.
    Expect("MEASure:DATA?", std::string(kDataWithoutPairs) + "*,*,*,*,*,*,*,*,*,*,*," + kDataTail);
}

TEST_F(MeasureScpiE2eTest, RefusedLinesAnswerNothing)
{
    for (const char* line : {"MEASure:PDELay? CHANnel1", "MEASure:PDELay? CHANnel1XXXXXXXX,CHANnel2",
                             "MEASure:STATistic:ITEM? CURRent,VPP"})
        ExpectNoReply(line);
}

TEST_F(MeasureScpiE2eTest, TwoSourceItemsWithEachSourceFreshOnItsOwn)
{
    Set("CHANnel2:DISPlay ON");
    Expect("MEASure:VPP? CHANnel1", "3.000000e+00\r\n");
    Expect("MEASure:VPP? CHANnel2", "3.000000e+00\r\n");
    Expect("MEASure:PDELay? CHANnel1,CHANnel2", "2.000000e-07\r\n");
    Expect("MEASure:NDELay? CHANnel1,CHANnel2", "2.000000e-07\r\n");
    // Swapping the sources flips the sign, as 36 and -36 degrees show, and a source measured
    // against itself gives zero.
    const std::pair<const char*, const char*> cases[] = {
        {"MEASure:PHASe?", "3.600000e+01\r\n"},           {"MEASure:FRF?", "-8.000000e-07\r\n"},
        {"MEASure:FFF?", "-1.800000e-06\r\n"},            {"MEASure:LRR?", "1.220000e-05\r\n"},
        {"MEASure:LRF?", "1.120000e-05\r\n"},             {"MEASure:LFF?", "1.020000e-05\r\n"},
        {"MEASure:PDELay? CHANnel2,CHANnel1", "-2.000000e-07\r\n"},
        {"MEASure:PHASe? CHAN2,CHAN1", "-3.600000e+01\r\n"}, {"MEASure:PDELay? CHANnel1,CHANnel1", "0.000000e+00\r\n"},
    };
    for (const auto& [query, reply] : cases)
        Expect(query, reply);
    Expect("MEASure:DATA?", std::string(kDataWithoutPairs) + kPairFields + kDataTail);
    // The suite shares one scopeapp, and the single-source test expects "*" for CH2, so the
    // display goes off again.
    Set("CHANnel2:DISPlay OFF");
}

TEST_F(MeasureScpiE2eTest, TheDvmReadsEachMode)
{
    Set("DVM:ENABle ON");
    Set("DVM:SOURCe CHANnel1");
    // The RMS with DC is sqrt(1.5^2 + 1.5^2) = 2.121, from a mean of 1.5 V and a swing of 1.5 V
    // around it; without the mean, 1.5 is left.
    const std::pair<const char*, const char*> modes[] = {
        {"DC", "1.500E+00\r\n"}, {"DCRMs", "2.121E+00\r\n"}, {"ACRMs", "1.500E+00\r\n"}};
    for (const auto& [mode, reading] : modes) {
        Set(std::string("DVM:MODE ") + mode);
        Expect("DVM:CURRent?", reading);
    }
    // The mode is the last one the loop set, so this line depends on the order of the table.
    Expect("DVM:MODE?", "ACRMs\r\n");
    Expect("DVM:ENABle?", "1\r\n");
    Set("DVM:ENABle OFF");
    Expect("DVM:CURRent?", "*\r\n");
}

}  // namespace
