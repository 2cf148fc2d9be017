// Stopping holds the picture that was on the screen, and a time/div change while stopped
// re-scales it about the centre: scopeapp driven through simctl's panel and its SCPI port,
// CH1's square and CH2's sine read back from screen dumps. One instance serves the suite.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/state/time_base_table.h"
#include "e2e/scopeapp_fixture.h"
#include "e2e/screen_traces.h"
#include "e2e/shared_scopeapp_test.h"
#include "support/screen_pixels.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;

constexpr int kAutoSetIndex = 20;  // 500 us/div, where AUTOSET puts the 1 kHz signals
// AUTOSET steps through many acquisitions; on a loaded two-core machine the whole search has
// been seen to outlast 15 s.
constexpr int kAutoSetMs = 40000;
// A screen that should show something gets this long to show it.
constexpr int kScreenMs = 6000;
constexpr int kReplyMs = 2000;
constexpr double kSquareHz = 1000.0;
constexpr double kEdgeTolerance = 2.0;
constexpr double kSineTolerance = 3.0;
constexpr double kStretchTolerance = 3.0;
constexpr double kPeriodTolerance = 2.0;
// Rows the sine's middle must leave its marker row by before a crossing counts: a code or two
// of noise on a slow stretch of the wave is none.
constexpr double kSineHysteresis = 4.0;
constexpr double kColumnsPerDiv = 50.0;
constexpr auto kLatchPassMs = 500ms;

enum class Via { Panel, Scpi };

struct Case {
    int index;  // of the time/div table
    // CH2's sine: a whole multiple of the square's 1 kHz, so that every triggered frame shows
    // it alike, with crossings that are steep at the time base.
    double sineHz;
    Via via;
};

double SecondsPerDiv(int index) { return kTimePerDivSeconds[static_cast<size_t>(index)]; }
double PeriodColumns(double hz, int index) { return kColumnsPerDiv / (hz * SecondsPerDiv(index)); }

// The 7K record the test chooses keeps 10 points a column at every time base.
long RecordIntervalNs(int index) { return std::lround(SecondsPerDiv(index) / kColumnsPerDiv / 10 * 1e9); }

// What the checks read from one screen dump.
struct Picture {
    std::vector<Crossing> edges;  // CH1's square
    std::vector<Crossing> sine;   // CH2 through its marker row
    std::string error;
};

Picture Read(const RgbImage& screen)
{
    Picture picture;
    if (!screen.error.empty()) {
        picture.error = screen.error;
        return picture;
    }
    const double marker = MarkerRow(screen, Ch2Coloured);
    if (marker < 0) {
        picture.error = "no CH2 marker";
        return picture;
    }
    picture.edges = SquareEdges(ReadTrace(screen, Ch1Coloured));
    picture.sine = RowCrossings(ReadTrace(screen, Ch2Coloured), marker, kSineHysteresis);
    return picture;
}

// Both traces of `after` are those of `before` moved from the centre by `ratio`.
std::string Compare(const Picture& before, const Picture& after, double edgeTolerance, double sineTolerance,
                    double ratio)
{
    if (!after.error.empty())
        return after.error;
    const std::string edges = CompareCrossings(before.edges, after.edges, edgeTolerance, ratio);
    const std::string sine = CompareCrossings(before.sine, after.sine, sineTolerance, ratio);
    std::ostringstream problem;
    if (!edges.empty())
        problem << "CH1 edges: " << edges;
    if (!sine.empty())
        problem << " CH2 sine: " << sine;
    return problem.str();
}

// Every spacing within the tolerance of `columns`, and at least one of them.
std::string Spacings(const std::vector<Crossing>& crossings, double columns)
{
    const std::vector<double> spacings = UpwardSpacings(crossings);
    const bool right = !spacings.empty() && std::ranges::all_of(spacings, [&](double spacing) {
        return std::abs(spacing - columns) <= kPeriodTolerance;
    });
    if (right)
        return {};
    std::ostringstream text;
    text << "periods of";
    for (const double spacing : spacings)
        text << ' ' << spacing;
    text << " columns, not " << columns << ";";
    return text.str();
}

// A live picture at the shown time base: triggered on the square's rising edge, the sine's
// period, and the square's where a whole one fits on the screen.
std::string LiveProblem(const Picture& live, const Case& c)
{
    if (!live.error.empty())
        return live.error;
    std::ostringstream problem;
    problem << Spacings(live.sine, PeriodColumns(c.sineHz, c.index));
    const double squarePeriod = PeriodColumns(kSquareHz, c.index);
    if (squarePeriod < kGridColumns / 2.0)
        problem << Spacings(live.edges, squarePeriod);
    const bool triggered = std::ranges::any_of(live.edges, [](const Crossing& edge) {
        return edge.upward && std::abs(edge.column - kGridCentre) <= kEdgeTolerance;
    });
    if (!triggered)
        problem << " no rising CH1 edge at the trigger";
    return problem.str();
}

class StoppedDisplayE2eTest : public SharedScopeAppTest<StoppedDisplayE2eTest> {
public:
    // Probes at 1X; both inputs as the board starts: CH1 the 1 kHz square, CH2 the sine.
    static void Prepare(ScopeAppInstance& scope)
    {
        scope.WriteBoardJson("");
    }

protected:
    static void Simctl(const std::vector<std::string>& words)
    {
        const ChildResult result = scope_->Simctl(words);
        EXPECT_EQ(result.exitCode, 0) << result.err;
    }
    static void TurnTimebase(int detents) { Simctl({"panel", "turn", "TB", std::to_string(detents)}); }
    // The sample interval of the frame in the board's memory; -1 when the board gives none.
    static long MemoryFrameIntervalNs()
    {
        const std::string state = scope_->Simctl({"fpga", "state"}).out;
        const std::string key = "\nts_ns ";
        const size_t at = state.find(key);
        return at == std::string::npos ? -1 : std::atol(state.c_str() + at + key.size());
    }

    // Turns the time/div knob a detent at a time, each one acquired before the next.
    static void RunningTimebaseTo(int& index, int target)
    {
        while (index != target) {
            const int detent = index > target ? 1 : -1;
            TurnTimebase(detent);
            index -= detent;
            const long wanted = RecordIntervalNs(index);
            ASSERT_TRUE(WaitUntil([&] { return MemoryFrameIntervalNs() == wanted; }, kScreenMs))
                << "no frame at time/div index " << index;
        }
    }

    // The RUN/STOP key, pressed or sent as its SCPI row, and the wait until the LED says so.
    static void RunStop(Via via, bool stop)
    {
        if (via == Via::Panel)
            Simctl({"panel", "press", "RUNSTOP"});
        else
            ASSERT_TRUE(client_->Send(stop ? "STOP\n" : "RUN\n"));
        const std::string led = stop ? "2\r\n" : "1\r\n";
        std::string reply;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScreenMs);
        do {
            reply = client_->Ask("KEY:RS:LED?\n", led.size(), kReplyMs);
            if (reply == led)
                return;
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < deadline);
        FAIL() << "RUN/STOP LED " << reply;
    }

    // Dumps the screen until `problem` finds none in it, or the time is up; the last picture
    // and what was wrong with it.
    template <typename Check>
    static Picture ScreenWhere(Check problem, std::string& wrong, int withinMs = kScreenMs)
    {
        Picture picture;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(withinMs);
        do {
            picture = Read(DumpScreen(scope_->Root(), scope_->WorkDir() / "screen.png"));
            wrong = problem(picture);
            if (wrong.empty())
                break;
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return picture;
    }

    // One row of the table, from a running instrument at `c`'s time base back to one.
    static void CheckStoppedPicture(const Case& c)
    {
        // A time/div change while running first re-scales the old frame on the screen; the
        // picture to hold is one acquired at the new time base.
        std::string wrong;
        const auto live = [&](const Picture& p) {
            const bool acquired = MemoryFrameIntervalNs() == RecordIntervalNs(c.index);
            return LiveProblem(p, c) + (acquired ? "" : " no frame at the time base yet");
        };
        ScreenWhere(live, wrong);
        ASSERT_EQ(wrong, "") << "running";
        // The acquired settings follow a new time base a main-loop pass after its first frame;
        // a stop inside that pass is a fault of its own, not this table's.
        std::this_thread::sleep_for(kLatchPassMs);
        const Picture running = ScreenWhere(live, wrong);
        ASSERT_EQ(wrong, "") << "running";
        ASSERT_GE(running.sine.size(), 3u);

        RunStop(c.via, true);
        const Picture stopped = ScreenWhere(
            [&](const Picture& p) { return Compare(running, p, kEdgeTolerance, kSineTolerance, 1.0); }, wrong);
        EXPECT_EQ(wrong, "") << "stopped";

        TurnTimebase(1);
        const double ratio = SecondsPerDiv(c.index) / SecondsPerDiv(c.index - 1);
        ScreenWhere([&](const Picture& p) { return Compare(stopped, p, kStretchTolerance, kStretchTolerance, ratio); },
                    wrong);
        EXPECT_EQ(wrong, "") << "one detent faster while stopped";

        TurnTimebase(-1);
        ScreenWhere([&](const Picture& p) { return Compare(stopped, p, kEdgeTolerance, kSineTolerance, 1.0); }, wrong);
        EXPECT_EQ(wrong, "") << "turned back";

        RunStop(c.via, false);
        ScreenWhere([&](const Picture& p) { return LiveProblem(p, c); }, wrong);
        EXPECT_EQ(wrong, "") << "running again";
    }
};

TEST_F(StoppedDisplayE2eTest, StoppingHoldsThePictureAndATimeBaseChangeReScalesIt)
{
    // The soft-key column, which by default never hides by itself, covers the right of the
    // graticule; the menu key hides it, so the traces are read across the whole width.
    Simctl({"panel", "press", "KEY_MENU"});
    Simctl({"panel", "press", "AUTOSET"});
    std::string wrong;
    const Case autoSet{kAutoSetIndex, kSquareHz, Via::Panel};
    ScreenWhere([&](const Picture& p) { return Spacings(p.sine, PeriodColumns(autoSet.sineHz, autoSet.index)); },
                wrong, kAutoSetMs);
    ASSERT_EQ(wrong, "") << "after AUTOSET";
    // AUTOSET leaves the trigger level at the square's foot, where noise triggers too; the
    // level's own set-up puts it on the edge, so that every frame shows the same picture.
    ASSERT_TRUE(client_->Send("TRIGger:LEVel:ASETup\n"));
    ScreenWhere([&](const Picture& p) { return LiveProblem(p, autoSet); }, wrong, kAutoSetMs);
    ASSERT_EQ(wrong, "") << "triggered on the square's edge";
    // The level's set-up gives the Acquire page back the depth it found, automatic.
    ASSERT_TRUE(client_->Send("ACQuire:MEMory:DEPTh 7K\n"));

    const Case cases[] = {
        {20, 1000.0, Via::Panel},    // 500 us/div
        {17, 5000.0, Via::Panel},    // 50 us/div
        {12, 250000.0, Via::Panel},  // 1 us/div
        {23, 1000.0, Via::Panel},    // 5 ms/div
        {17, 5000.0, Via::Scpi},
        {20, 1000.0, Via::Scpi},
    };
    int index = kAutoSetIndex;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << SecondsPerDiv(c.index) << " s/div through "
                                          << (c.via == Via::Panel ? "the panel" : "SCPI"));
        Simctl({"signal", "ch2", "sine", std::to_string(static_cast<int>(c.sineHz)), "2.0", "0"});
        RunningTimebaseTo(index, c.index);
        CheckStoppedPicture(c);
    }
}

}  // namespace
