// The decode display on scopeapp's screen: the bus line's cells stand over the edges of the CH1
// trace they decode, also after the trace moved while stopped, at the row the bus line's
// vertical position gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/scopeapp_fixture.h"
#include "e2e/shared_scopeapp_test.h"
#include "support/screen_pixels.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;

constexpr int kSettleMs = 20000;
// SBUS:VERTical:POSition -100 puts the bus row at 225 + 100.
constexpr int kBusRow = 325;
constexpr int kCellTopRow = kBusRow - 6;
constexpr int kCellBottomRow = kBusRow + 12;
constexpr int kSlant = 5;
constexpr int kTraceLeft = 50;
// The trigger's column while it stands at the screen's middle pixel.
constexpr int kTriggerColumn = kTraceLeft + 350;
// Right of this the soft-key column may cover the traces.
constexpr int kCheckedRight = 660;
constexpr int kFirstTraceRow = 33;
constexpr int kLastTraceRow = 432;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kAddressColour = 0xE4E864;

// Whether each column of the trace area shows CH1 near its high level, near its low level.
struct Levels {
    std::vector<bool> high;
    std::vector<bool> low;
};

Levels Ch1Levels(const RgbImage& screen)
{
    int top = kLastTraceRow;
    int bottom = kFirstTraceRow;
    for (int row = kFirstTraceRow; row <= kLastTraceRow; ++row)
        for (int col = kTraceLeft; col <= kCheckedRight; ++col)
            if (Ch1Coloured(screen.Pixel(static_cast<uint32_t>(row), static_cast<uint32_t>(col)))) {
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
    const int margin = std::max(2, (bottom - top) / 5);
    Levels levels{std::vector<bool>(kCheckedRight + 1), std::vector<bool>(kCheckedRight + 1)};
    for (int col = kTraceLeft; col <= kCheckedRight; ++col)
        for (int row = top; row <= bottom; ++row) {
            if (!Ch1Coloured(screen.Pixel(static_cast<uint32_t>(row), static_cast<uint32_t>(col))))
                continue;
            if (row <= top + margin)
                levels.high[static_cast<size_t>(col)] = true;
            if (row >= bottom - margin)
                levels.low[static_cast<size_t>(col)] = true;
        }
    return levels;
}

// Columns where CH1 leaves one level for the other: the column before shows only the level it
// leaves, this one reaches the other.
std::vector<int> Edges(const Levels& levels, bool rising)
{
    const std::vector<bool>& from = rising ? levels.low : levels.high;
    const std::vector<bool>& to = rising ? levels.high : levels.low;
    std::vector<int> edges;
    for (int col = kTraceLeft + 1; col <= kCheckedRight; ++col) {
        const auto before = static_cast<size_t>(col - 1);
        if (from[before] && !to[before] && to[static_cast<size_t>(col)])
            edges.push_back(col);
    }
    return edges;
}

// The first columns of the whole cells drawn in `colour`: a cell's top edge begins one slant
// right of its point. Cells cut by the left edge start at the edge and are left out.
std::vector<int> CellStarts(const RgbImage& screen, uint32_t colour)
{
    std::vector<int> starts;
    for (int col = kTraceLeft + kSlant + 1; col <= kCheckedRight; ++col) {
        const bool here = screen.Pixel(kCellTopRow, static_cast<uint32_t>(col)) == colour;
        const bool before = screen.Pixel(kCellTopRow, static_cast<uint32_t>(col - 1)) == colour;
        if (here && !before && screen.Pixel(kCellBottomRow, static_cast<uint32_t>(col)) == colour)
            starts.push_back(col - kSlant);
    }
    return starts;
}

// Cells that stand more than one column away from every edge.
std::vector<int> Misplaced(const std::vector<int>& cells, const std::vector<int>& edges)
{
    std::vector<int> misplaced;
    for (const int cell : cells)
        if (std::none_of(edges.begin(), edges.end(), [cell](int edge) { return std::abs(edge - cell) <= 1; }))
            misplaced.push_back(cell);
    return misplaced;
}

// Whether the cell the trigger starts (the first from the trigger's column on) stands `shift`
// columns along (within one) among `moved`. While stopped the decoder reads the record from the
// centre reference, so cells further out may come or go with the move.
bool TriggerCellCarried(const std::vector<int>& before, const std::vector<int>& moved, int shift)
{
    const auto triggered = std::find_if(before.begin(), before.end(), [](int cell) { return cell >= kTriggerColumn - 1; });
    return triggered != before.end() &&
           std::any_of(moved.begin(), moved.end(), [&](int now) { return std::abs(*triggered + shift - now) <= 1; });
}

std::string Columns(const std::vector<int>& columns)
{
    std::string text;
    for (const int column : columns)
        text += std::to_string(column) + " ";
    return text;
}



class BusDisplayE2eTest : public SharedScopeAppTest<BusDisplayE2eTest> {
public:
    static void Prepare(ScopeAppInstance& scope)
    {
        scope.WriteBoardJson(R"("fpga": {"log_writes": true}, "scpi_start_delay_ms": 500)");
    }

protected:
    void SetUp() override
    {
        SharedScopeAppTest::SetUp();
        Send("RUN");
    }

    static void Bus(const std::vector<std::string>& words)
    {
        std::vector<std::string> command = {"bus"};
        command.insert(command.end(), words.begin(), words.end());
        const ChildResult result = scope_->Simctl(command);
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }

    static RgbImage Screen() { return DumpScreen(scope_->Root(), scope_->WorkDir() / "screen.png"); }

    struct Placement {
        std::vector<int> cells;
        std::vector<int> edges;
        std::vector<int> misplaced;
    };

    // The cells of `colours` against CH1's edges, once at least `fewest` cells show and stand
    // on edges and, after a move, are `moved` (the cells before it carried along), or as the
    // last dump before the deadline showed them.
    static Placement PlacedCells(const std::vector<uint32_t>& colours, bool rising, size_t fewest,
                                 const std::function<bool(const std::vector<int>&)>& moved = {})
    {
        Placement placement;
        WaitUntil(
            [&] {
                const RgbImage screen = Screen();
                if (!screen.error.empty())
                    return false;
                placement.cells.clear();
                for (const uint32_t colour : colours) {
                    const std::vector<int> cells = CellStarts(screen, colour);
                    placement.cells.insert(placement.cells.end(), cells.begin(), cells.end());
                }
                std::sort(placement.cells.begin(), placement.cells.end());
                placement.edges = Edges(Ch1Levels(screen), rising);
                placement.misplaced = Misplaced(placement.cells, placement.edges);
                return placement.cells.size() >= fewest && placement.misplaced.empty() && (!moved || moved(placement.cells));
            },
            kSettleMs, 200);
        return placement;
    }

    static void ExpectPlaced(const Placement& placement, size_t fewest, const std::string& when)
    {
        EXPECT_GE(placement.cells.size(), fewest) << when;
        EXPECT_TRUE(placement.misplaced.empty())
            << when << ": cells " << Columns(placement.misplaced) << "away from the edges " << Columns(placement.edges);
    }
};

TEST_F(BusDisplayE2eTest, Rs232CellsStartOnTheStartBitEdgesRunningAndAfterAMoveWhileStopped)
{
    Bus({"uart", "ch1", "115200", "48 69 2C 22 0D 90"});
    for (const char* command :
         {"TIMebase:SCALe 100u", "SBUS:RS232:BAUDrate 115200", "SBUS:RS232:DATA:BIT 8", "SBUS:RS232:PARity NONE",
          "SBUS:RS232:STOP:BIT 1", "SBUS:RS232:POLarity POSitive", "SBUS:RS232:BITorder LSBFirst",
          "SBUS:RS232:SOURce CHANnel1", "SBUS:MODE RS232", "SBUS:BASE HEX", "SBUS:EVENt OFF",
          "SBUS:VERTical:POSition -100", "SBUS:DISPlay ON"})
        Send(command);
    // 2 us a column: a character of 86.8 us is a cell of 43 columns; the burst after the
    // trigger shows whole.
    const Placement running = PlacedCells({kWhite}, false, 6);
    ExpectPlaced(running, 6, "running");

    // TRIGger:POSition sets the trigger level; the trigger pixel moves with TIMebase:POSition.
    Send("STOP");
    Send("TIMebase:POSition 150");
    const auto carried = [&running](const std::vector<int>& cells) {
        return cells != running.cells && TriggerCellCarried(running.cells, cells, -200);
    };
    const Placement moved = PlacedCells({kWhite}, false, 6, carried);
    ExpectPlaced(moved, 6, "stopped, trigger at pixel 150");
    EXPECT_TRUE(carried(moved.cells)) << "cells " << Columns(moved.cells) << "did not move with the trigger";
    Send("TIMebase:POSition 350");
}

TEST_F(BusDisplayE2eTest, I2cByteCellsStartOnTheirFirstClockEdge)
{
    Bus({"i2c", "ch1", "ch2", "100000", "W50 10 AB; R50 5A!"});
    for (const char* command :
         {"TIMebase:SCALe 50u", "SBUS:I2C:CLOCk:SOURce CHANnel1",
          "SBUS:I2C:DATA:SOURce CHANnel2", "SBUS:I2C:ASIZe 7", "SBUS:MODE I2C", "SBUS:BASE HEX", "SBUS:EVENt OFF",
          "SBUS:VERTical:POSition -100", "SBUS:DISPlay ON"})
        Send(command);
    // 1 us a column: clock edges 10 columns apart, a byte's cell of 7 clock periods; the
    // transfer after the trigger shows its address and two data bytes.
    const Placement running = PlacedCells({kWhite, kAddressColour}, true, 3);
    ExpectPlaced(running, 3, "running");

    Send("STOP");
    Send("TIMebase:POSition 200");
    const auto carried = [&running](const std::vector<int>& cells) {
        return cells != running.cells && TriggerCellCarried(running.cells, cells, -150);
    };
    const Placement moved = PlacedCells({kWhite, kAddressColour}, true, 3, carried);
    ExpectPlaced(moved, 3, "stopped, trigger at pixel 200");
    EXPECT_TRUE(carried(moved.cells)) << "cells " << Columns(moved.cells) << "did not move with the trigger";
    Send("TIMebase:POSition 350");
}

}  // namespace
