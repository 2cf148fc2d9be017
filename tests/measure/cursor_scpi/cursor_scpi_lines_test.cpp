// CURSor command lines on the whole instrument, each run as the job worker runs it: the
// position rows of every display, the refusals, the source rows, the measurement reply of the
// multi-scope display, and the value records read while a readout pass rebuilds them.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "core/state/sys_mutex.h"
#include "framework/draw/keo_draw.h"
#include "measure/cursor_page/cursor_items.h"
#include "support/instrument_rig.h"
#include "support/scpi_line_runner.h"

namespace {

namespace ci = cursor_item;

// Runs CURSor command lines through a ScpiLineRunner that holds the Cursor page's command table,
// on a complete instrument. Run gives the raw reply and Ask the same without its line end, so
// tests set a value with one and read it back with the other. Positions are checked twice where it
// matters: as the code a client sees and as the pixel kept in the drawing parameters. The display
// state has to be set before the commands, because the same command acts on different lines in the
// normal, multi-scope and XY displays.
class CursorScpiLinesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.startError.empty()) << rig.startError;
        rig.StartUp();
        runner.Register(task_id::kCursor, TaskForCursor::ScpiTable());
    }

    std::string Run(const std::string& line) { return runner.Run(line); }
    std::string Ask(const std::string& line)
    {
        std::string reply = runner.Run(line);
        // Only a closing line end is cut. A reply without one comes back as it is.
        if (reply.ends_with("\r\n"))
            reply.resize(reply.size() - 2);
        return reply;
    }
    CursorParams& Params() { return *rig.cursorDraw.GetCursorParams(); }
    uint32_t Item(int32_t itemId) const { return rig.cursor.Menu().GetValueLow(itemId); }
    // The mode goes into the state and also into the drawing parameters, and the layout is rebuilt
    // before the type command, which needs the XY display in place to set the XY type.
    void GoXy(int xyType)
    {
        rig.state.SetTimeBaseMode(1);
        rig.state.SetXYOn(1);
        Params().timeBaseMode = 1;
        rig.cursorDraw.InitLayout();
        Run(xyType == 1 ? "CURSor:TYPE AMPlitude" : "CURSor:TYPE TIME");
    }

    InstrumentRig rig;
    ScpiLineRunner runner;
};

// Horizontal positions are columns less 50, so 700 stops at column 749 and reads 699, and -5 stops
// at 0. Vertical codes run from 28 to 227 at two rows each. Lines the type does not have ignore
// the command and give a fixed reply: -50 for CURAX, 0 for CURBX and CURAY.
TEST_F(CursorScpiLinesTest, PositionsOfTheYtDisplayFollowTheType)
{
    struct Case {
        const char* type;
        const char* line;
        const char* query;
        const char* reply;
    };
    const Case cases[] = {
        {"TIME", "CURSor:CURAX 700", "CURSor:CURAX?", "699"},
        {"TIME", "CURSor:CURBX -5", "CURSor:CURBX?", "0"},
        {"TIME", "CURSor:CURAY 100", "CURSor:CURAY?", "0"},  // no horizontal lines: unchanged
        {"AMPlitude", "CURSor:CURAX 300", "CURSor:CURAX?", "-50"},
        {"AMPlitude", "CURSor:CURBX 300", "CURSor:CURBX?", "0"},
        {"AMPlitude", "CURSor:CURAY 27", "CURSor:CURAY?", "28"},
        {"AMPlitude", "CURSor:CURBY 400", "CURSor:CURBY?", "227"},
        {"SCReen", "CURSor:CURBX 10", "CURSor:CURBX?", "10"},
        {"SCReen", "CURSor:CURAY 128", "CURSor:CURAY?", "128"},
    };
    for (const Case& c : cases) {
        Run(std::string("CURSor:TYPE ") + c.type);
        EXPECT_EQ(Run(c.line), kScpiNoReply) << c.line;
        EXPECT_EQ(Ask(c.query), c.reply) << c.type << " " << c.line;
    }
    Run("CURSor:TYPE SCReen");
    EXPECT_EQ(Params().lines[0].yA, 233);  // row code 128
    EXPECT_EQ(Params().lines[0].screenYA, 233);
}

// Each bad line must leave the 300 set beforehand: text, a missing parameter, or digits that come
// after a letter.
TEST_F(CursorScpiLinesTest, ParametersThatAreNoWholeNumberChangeNothing)
{
    Run("CURSor:TYPE TIME");
    Run("CURSor:CURAX 300");
    for (const char* line : {"CURSor:CURAX abc", "CURSor:CURAX", "CURSor:CURAX x12"}) {
        Run(line);
        EXPECT_EQ(Ask("CURSor:CURAX?"), "300") << line;
    }
    Run("CURSor:CURAX 12abc");  // the digits count, as for the other pages' numbers
    EXPECT_EQ(Ask("CURSor:CURAX?"), "12");
}

TEST_F(CursorScpiLinesTest, PositionsOfTheMultiScopeDisplayUseTheCommandSource)
{
    rig.state.SetMultiScopeOn();
    Run("CURSor:TYPE TIME");
    // The position commands that follow act on the lines of the source chosen here. CH2 moves to
    // column 100 + 50 = 150, while CH1 keeps 250.
    Run("CURSor:SOURce CHANnel2");
    Run("CURSor:CURAX 100");
    EXPECT_EQ(Params().msLines[1].xA, 150);
    EXPECT_EQ(Params().msLines[0].xA, 250);
    EXPECT_EQ(Ask("CURSor:CURAX?"), "100");
    EXPECT_EQ(Ask("CURSor:CURAY?"), "0");
    Run("CURSor:TYPE AMPlitude");
    EXPECT_EQ(Ask("CURSor:TYPE?"), "AMPlitude");
    Run("CURSor:CURBY 128");
    EXPECT_EQ(Params().msLines[1].yB, 233);
    EXPECT_EQ(Ask("CURSor:CURBY?"), "128");
    EXPECT_EQ(Ask("CURSor:CURAX?"), "-50");
}

// The time and amplitude kinds keep separate lines. The refused CURAY leaves 153, and the
// amplitude kind, entered afterwards, still reads its own start values, 103 and 153.
TEST_F(CursorScpiLinesTest, PositionsOfTheXyDisplayByItsType)
{
    GoXy(0);
    Run("CURSor:CURAX 100");
    EXPECT_EQ(Params().xyTimeXA, 150);
    EXPECT_EQ(Ask("CURSor:CURAX?"), "100");
    Run("CURSor:CURAY 100");  // the time kind has no horizontal lines
    EXPECT_EQ(Ask("CURSor:CURAY?"), "153");

    GoXy(1);
    EXPECT_EQ(Ask("CURSor:CURAX?"), "103");
    EXPECT_EQ(Ask("CURSor:CURAY?"), "153");
    Run("CURSor:CURAX 500");  // clamped to code 227
    EXPECT_EQ(Ask("CURSor:CURAX?"), "227");
    Run("CURSor:CURBY 28");
    EXPECT_EQ(Ask("CURSor:CURBY?"), "28");
}

// A refused command gives no error reply, so each check reads the old value back. In the
// multi-scope display the unit query stays silent too, while the XY query answers with a star in
// each field.
TEST_F(CursorScpiLinesTest, RefusalsOfTheDisplays)
{
    rig.state.SetMultiScopeOn();
    EXPECT_EQ(Run("CURSor:XUNITs HZ"), kScpiNoReply);
    EXPECT_EQ(Params().xUnit, 0);
    EXPECT_EQ(Run("CURSor:XUNITs?"), kScpiNoReply);
    EXPECT_EQ(Ask("CURSor:XY?"), "*,*,*,*,*,*,*,*,*,*,*,*,*,*,*,*,*,*,*,*,*");
    rig.state.SetMultiScopeOff();

    GoXy(1);
    Run("CURSor:TYPE SCReen");
    EXPECT_EQ(Ask("CURSor:TYPE?"), "AMPlitude");
    Run("CURSor:SOURce MATH");
    EXPECT_EQ(Ask("CURSor:SOURce?"), "CHANnel1");
    Run("CURSor:SOURce CHANnel2");
    EXPECT_EQ(Item(ci::kSourceXy), 1u);
    EXPECT_EQ(Ask("CURSor:SOURce?"), "CHANnel2");
    // XY is switched off but the time-base mode stays, and in that state the source command must
    // not touch the XY source item.
    rig.state.SetXYOn(0);
    Run("CURSor:SOURce CHANnel1");
    EXPECT_EQ(Item(ci::kSourceXy), 1u);
}

TEST_F(CursorScpiLinesTest, AddingASourceKeepsTheOthers)
{
    Run("CURSor:TYPE TIME");
    Run("CURSor:SOURce CHANnel1");
    Run("CURSor:SOURce MATH");
    // SOURce adds to the selection. CH1 and MATH are source bits 0 and 3, 0x9, but option bits 0
    // and 2, 0x5. The masks let other sources be selected as well. The query names the last one
    // added.
    EXPECT_EQ(rig.cursor.GetSourceMask() & 0x9u, 0x9u);
    EXPECT_EQ(rig.cursor.Menu().GetValueHigh(ci::kSource) & 0x5u, 0x5u);
    EXPECT_EQ(Ask("CURSor:SOURce?"), "MATH");
}

TEST_F(CursorScpiLinesTest, AValueOfASourceWithoutReadoutIsNoValueAndIsNotAdded)
{
    Run("CURSor:TYPE TIME");
    // Bits 0 and 6 are on. Bit 6 is REFA, the same index that is read back at the end, so the
    // source is shown although it has no readout yet.
    rig.state.SetSourceOnMask(0x41);
    Run("CURSor:SOURce REFA");
    EXPECT_EQ(Ask("CURSor:AYValue?"), "*");
    // No reference was drawn yet: its times are 0, as clients know them; its values are none.
    EXPECT_EQ(Ask("CURSor:MEASure?"), "0.000000e+00,0.000000e+00,0.000000e+00,*,*,*,1");
    EXPECT_EQ(rig.cursorDraw.GetSourceTimeValues(6).validA, 1);  // still the unset record
}

TEST_F(CursorScpiLinesTest, TheMultiScopeMeasurementUsesTheScopeTimes)
{
    rig.state.SetMultiScopeOn();
    rig.state.SetSourceOnMask(0x3);
    Run("CURSor:TYPE TIME");
    Run("CURSor:SOURce CHANnel2");
    // Line A is put on the second scope's own trigger column, where time is zero. The trigger
    // position counts from the plot's left edge, hence the 50 added. The reply can start with zero
    // only if that scope's trigger is used.
    Params().msLines[1].xA = static_cast<uint16_t>(rig.horizontal.GetTrigPx(1) + 50);
    const std::string reply = Ask("CURSor:MEASure?");
    EXPECT_TRUE(reply.starts_with("0.000000e+00,")) << reply;
    EXPECT_TRUE(reply.ends_with(",1")) << reply;
}

TEST_F(CursorScpiLinesTest, QueriesReadTheRecordsWhileAPassRebuildsThem)
{
    Run("CURSor:TYPE TIME");
    Run("CURSor:SOURce CHANnel1");
    std::atomic<bool> stop{false};
    std::thread passes([&] {
        while (!stop.load()) {
            // The lock covers one whole overlay pass and is released between passes, so the
            // queries on the main thread get their turn. They are checked only for giving a reply,
            // as the values depend on timing.
            const std::lock_guard lock(_SysMutex());
            rig.cursor.DrawOverlay();
        }
    });
    for (int i = 0; i < 200; ++i) {
        EXPECT_FALSE(Ask("CURSor:MEASure?").empty());
        EXPECT_FALSE(Ask("CURSor:BYValue?").empty());
    }
    // The flag must be set before the join, or the drawing loop would never end.
    stop = true;
    passes.join();
}

}  // namespace
