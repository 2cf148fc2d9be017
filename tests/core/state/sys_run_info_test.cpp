/*
 * Checks the run-information record as raw bytes. One table writes through SysRunState setters or
 * directly through field descriptors and compares the whole record with the expected bytes; a
 * second table places bytes and reads them back through getters. The remaining tests use records
 * of their own to fix how scaled values and texts are stored and that a snapshot copies
 * everything. The two tables share the fixture's state_ and the record info_ behind it, so info_
 * is cleared before each case.
 */
#include "core/state/sys_run_info.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/state/sys_run_info_layout.h"
#include "sys_run_state_fixture.h"

namespace {

namespace sf = state_field;

// A run of bytes expected from `offset` onwards, in memory order, so a 16-bit 0x0102 is written as
// {2, 1}.
struct Region {
    size_t offset;
    ByteVector bytes;
};

// One write together with its full effect on a zeroed record. A case lists two regions when the
// call touches separate places, as SetCymometerValue does at 1104 and 1308.
struct LayoutCase {
    std::string name;
    // Setter cases use the first argument and direct stores the second. Both reach the same
    // record, so a single comparison serves both kinds.
    std::function<void(SysRunState&, _SysRunInfo&)> write;
    std::vector<Region> expected;  // every other byte of the record stays zero
};

// Builds the write for a case that stores a field directly instead of calling a setter. The lambda
// copies `field` and `value`, because it runs only when the table is walked, after this call has
// returned. Callers name T explicitly: with a plain literal such as -2, deduction would find int
// for the value and int16_t for the field and fail to compile.
template <LeScalar T>
std::function<void(SysRunState&, _SysRunInfo&)> StoreField(LeField<T> field, T value)
{
    return [=](SysRunState&, _SysRunInfo& info) { Store(info.bytes, field, value); };
}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid for the loop that walks it.
const std::vector<LayoutCase>& LayoutCases()
{
    using S = SysRunState;
    // Offsets and bytes are plain numbers, so a field constant that shifts fails here instead of
    // moving the expectation along with it. Some values are not stored as passed: ShowHoldTrace(5)
    // sets bit 5, 1 << 5 = 0x20; SetTrigSource(3) stores 5; SetRunStatus(1, 0x0102) puts 2, 1 at
    // offset 2 and again at offset 0. Negative integers are two's complement, so -4 becomes FC FF.
    // Floating-point values appear as their IEEE 754 bytes: 25.5f is 0x41CC0000, stored as 0, 0,
    // CC, 41.
    static const std::vector<LayoutCase> cases{
        {"SetRunStatus", [](S& s, auto&) { s.SetRunStatus(1, 0x0102); }, {{0, {2, 1, 2, 1}}}},
        {"ShowHoldTrace", [](S& s, auto&) { s.ShowHoldTrace(5); }, {{4, {0x20, 0}}}},
        {"SetFKnobActive", [](S& s, auto&) { s.SetFKnobActive(1); }, {{10, {1, 0}}}},
        {"SetNaviStopLed", [](S& s, auto&) { s.SetNaviStopLed(1); }, {{12, {1, 0}}}},
        {"SetNaviArrowLeds", [](S& s, auto&) { s.SetNaviArrowLeds(1); }, {{14, {1, 0}}}},
        {"SetNaviLedMask", [](S& s, auto&) { s.SetNaviLedMask(0xE0001234); },
         {{16, {0x34, 0x12, 0, 0xE0}}}},
        {"SetMathSourceBits", [](S& s, auto&) { s.SetMathSourceBits(0x0102); }, {{20, {2, 1}}}},
        {"channel order", StoreField<int16_t>(sf::kChannelOrder, -2), {{26, {0xFE, 0xFF}}}},
        {"SetActiveCh", [](S& s, auto&) { s.SetActiveCh(0x0107); }, {{28, {7, 1}}}},
        {"SetAcqMode", [](S& s, auto&) { s.SetAcqMode(3); }, {{34, {3, 0}}}},
        {"SetMemDepth", [](S& s, auto&) { s.SetMemDepth(6); }, {{36, {6, 0}}}},
        {"SetAvgCount", [](S& s, auto&) { s.SetAvgCount(12); }, {{38, {12, 0}}}},
        {"SetWaveType", [](S& s, auto&) { s.SetWaveType(2); }, {{40, {2, 0}}}},
        {"SetCursorOn", [](S& s, auto&) { s.SetCursorOn(1); }, {{46, {1, 0}}}},
        {"SetTimeBaseMode", [](S& s, auto&) { s.SetTimeBaseMode(0x0201); }, {{52, {1, 2}}}},
        {"SetXYOn", [](S& s, auto&) { s.SetXYOn(1); }, {{54, {1}}}},
        {"first source", StoreField<uint16_t>(sf::kTrigFirstSource, 0x0102), {{76, {2, 1}}}},
        {"second source", StoreField<uint16_t>(sf::kTrigSecondSource, 0x0304), {{78, {4, 3}}}},
        {"first edge", StoreField<uint16_t>(sf::kTrigFirstEdge, 0x0506), {{80, {6, 5}}}},
        {"SetTrigSource", [](S& s, auto&) { s.SetTrigSource(3); }, {{82, {5, 0}}}},
        {"second edge", StoreField<uint16_t>(sf::kTrigSecondEdge, 0x0708), {{84, {8, 7}}}},
        {"slope", StoreField<uint16_t>(sf::kTrigSlope, 0x090A), {{86, {0x0A, 9}}}},
        {"when", StoreField<uint16_t>(sf::kTrigWhen, 0x0B0C), {{88, {0x0C, 0x0B}}}},
        {"window position", StoreField<uint16_t>(sf::kTrigWindowPos, 0x0D0E), {{90, {0x0E, 0x0D}}}},
        {"setup/hold", StoreField<uint16_t>(sf::kTrigSetupHoldSel, 0x0F10), {{92, {0x10, 0x0F}}}},
        {"video line", StoreField<uint16_t>(sf::kTrigVideo.At(2), 0x1112), {{98, {0x12, 0x11}}}},
        {"Nth edge", StoreField<uint32_t>(sf::kTrigNthEdgeCount, 0x01020304), {{100, {4, 3, 2, 1}}}},
        {"time lower", StoreField<uint64_t>(sf::kTrigTimeLower, 0x0102030405060708),
         {{104, {8, 7, 6, 5, 4, 3, 2, 1}}}},
        {"time upper", StoreField<uint64_t>(sf::kTrigTimeUpper, 0x1112131415161718),
         {{112, {0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11}}}},
        {"MultiScope acquisition", StoreField<uint16_t>(sf::kMultiScopeAcqSel, 1), {{120, {1, 0}}}},
        {"SetTrigPatternCode", [](S& s, auto&) { s.SetTrigPatternCode(1, 0x01020304); },
         {{136, {4, 3, 2, 1}}}},
        {"SetTrigLevelSel", [](S& s, auto&) { s.SetTrigLevelSel(2); }, {{158, {2, 0}}}},
        {"SetTrigLevelActive", [](S& s, auto&) { s.SetTrigLevelActive(); }, {{164, {1, 0}}}},
        {"MultiScope slot 1 upper limit",
         [](S&, _SysRunInfo& info) {
             // Slot 1 begins one slot size after the start of the slot array.
             const size_t slot = sf::kMultiScopeTrigSlots.offset + sf::kMultiScopeTrigSlotSize;
             // The limit's offset counts from the start of its slot, so the two have to be added;
             // the sum must come to 204. The explicit uint32_t fixes the write at four bytes.
             StoreLe<uint32_t>(info.bytes, slot + multiscope_trig_field::kUpperLimit.offset,
                               0x0A0B0C0D);
         },
         {{204, {0x0D, 0x0C, 0x0B, 0x0A}}}},
        {"CH2 level difference volts", StoreField<double>(sf::kTrigLevelVolts.At(5), 1.0),
         {{248, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}}}},
        {"CH1 level 1 volts split",
         [](S&, _SysRunInfo& info) {
             // A split value keeps its number and its code side by side. 2.5 is
             // 0x4004000000000000, so the double at 272 ends with 4, 0x40 at 278 and 279, and the
             // code 0x0102 follows at 280 as 2, 1.
             Store(info.bytes, sf::kTrigLevelVoltsScaled.At(1), ScaledValue{2.5, 0x0102});
         },
         {{272, {0, 0, 0, 0, 0, 0, 4, 0x40, 2, 1}}}},
        {"second slew rate", StoreField<double>(sf::kTrigSlewRates.At(1), -2.0),
         {{360, {0, 0, 0, 0, 0, 0, 0, 0xC0}}}},
        {"SetSavedTrigLevelCodes", [](S& s, auto&) { s.SetSavedTrigLevelCodes(0x0304); },
         {{452, {4, 3, 4, 3}}}},
        {"SetMathType", [](S& s, auto&) { s.SetMathType(4); }, {{886, {4, 0}}}},
        {"SetMathExprFlag", [](S& s, auto&) { s.SetMathExprFlag(1); }, {{888, {1}}}},
        {"SetMathLabel", [](S& s, auto&) { s.SetMathLabel("AB"); }, {{889, {'A', 'B'}}}},
        {"SetMeasMasterSrc", [](S& s, auto&) { s.SetMeasMasterSrc(2); }, {{990, {2, 0}}}},
        {"ToggleMenuShown", [](S& s, auto&) { s.ToggleMenuShown(); }, {{994, {1, 0}}}},
        {"SetMenuTimeout", [](S& s, auto&) { s.SetMenuTimeout(3); }, {{996, {3, 0}}}},
        {"SetMultiScopeOn", [](S& s, auto&) { s.SetMultiScopeOn(); }, {{998, {1, 0}}}},
        {"SetSplitScreen", [](S& s, auto&) { s.SetSplitScreen(1); }, {{1000, {1, 0}}}},
        {"SetUiBusy", [](S& s, auto&) { s.SetUiBusy(); }, {{1002, {1, 0}}}},
        {"RequestRedraw", [](S& s, auto&) { s.RequestRedraw(); }, {{1004, {1, 0}}}},
        {"SetLanguageIndex", [](S& s, auto&) { s.SetLanguageIndex(0x0102); }, {{1008, {2, 1}}}},
        {"SetMenuTransparent", [](S& s, auto&) { s.SetMenuTransparent(1); }, {{1010, {1, 0}}}},
        {"SetUDiskPresent", [](S& s, auto&) { s.SetUDiskPresent(1); }, {{1012, {1, 0}}}},
        {"SetNetLinkUp", [](S& s, auto&) { s.SetNetLinkUp(1); }, {{1014, {1, 0}}}},
        {"SetBacklight", [](S& s, auto&) { s.SetBacklight(100); }, {{1016, {100, 0}}}},
        {"SetActiveRecordSel", [](S& s, auto&) { s.SetActiveRecordSel(1); }, {{1020, {1, 0}}}},
        {"RequestReg122Pulse", [](S& s, auto&) { s.RequestReg122Pulse(); }, {{1022, {1, 0}}}},
        {"SetSettledFlag", [](S& s, auto&) { s.SetSettledFlag(); },
         {{1024, {1, 0, 0, 0, 1, 0, 0, 0}}}},
        {"SetPrtScMode", [](S& s, auto&) { s.SetPrtScMode(3); }, {{1032, {3, 0}}}},
        {"SetAutoSetOption", [](S& s, auto&) { s.SetAutoSetOption(0x0A); }, {{1034, {0x0A, 0}}}},
        {"SetPicFormat", [](S& s, auto&) { s.SetPicFormat(2); }, {{1036, {2}}}},
        {"SetFuncActive", [](S& s, auto&) { s.SetFuncActive(0x0102030405060708); },
         {{1040, {8, 7, 6, 5, 4, 3, 2, 1}}}},
        {"SetOemBrand", [](S& s, auto&) { s.SetOemBrand(1); }, {{1048, {1, 0}}}},
        {"SetCymometerOn", [](S& s, auto&) { s.SetCymometerOn(1); }, {{1056, {1, 0}}}},
        {"SetCymometerValue", [](S& s, auto&) { s.SetCymometerValue(5, 2.0, 0.0, 0); },
         {{1104, {0, 0, 0, 0, 0, 0, 0, 0x40}}, {1308, {'-', '-', '-', '-'}}}},
        {"RequestFftInput", [](S& s, auto&) { s.RequestFftInput(); }, {{1352, {1, 0}}}},
        {"SetFftSource", [](S& s, auto&) { s.SetFftSource(1); }, {{1354, {1, 0}}}},
        {"SetFftVertUnit", [](S& s, auto&) { s.SetFftVertUnit(1); }, {{1358, {1, 0}}}},
        {"SetFftDisplayMode", [](S& s, auto&) { s.SetFftDisplayMode(4); }, {{1356, {4, 0}}}},
        {"SetSourceWindow", [](S& s, auto&) { s.SetSourceWindow(10, 0x0102, 0x0304); },
         {{2352, {2, 1, 4, 3}}}},
        {"SetTempFunc", [](S& s, auto&) { s.SetTempFunc(1); }, {{2458, {1, 0}}}},
        {"SetPrintfKEO", [](S& s, auto&) { s.SetPrintfKEO(1); }, {{2462, {1, 0}}}},
        {"SetAdcPhaseParams", [](S& s, auto&) { s.SetAdcPhaseParams(1, 2, 3, -4); },
         {{2470, {1, 0, 2, 0, 3, 0, 0xFC, 0xFF}}}},
        {"SetDebugMsg", [](S& s, auto&) { s.SetDebugMsg(1); }, {{2480, {1, 0}}}},
        {"SetCurrTemp", [](S& s, auto&) { s.SetCurrTemp(25.5f); }, {{2488, {0, 0, 0xCC, 0x41}}}},
        {"SetMakerBrand", [](S& s, auto&) { s.SetMakerBrand(1); }, {{2492, {1}}}},
        {"SetPfMaskShown", [](S& s, auto&) { s.SetPfMaskShown(1); }, {{2497, {1}}}},
        {"SetVideoBusy", [](S& s, auto&) { s.SetVideoBusy(); }, {{2498, {1, 0}}}},
        {"SetRecFrameCount", [](S& s, auto&) { s.SetRecFrameCount(0x01020304); },
         {{2500, {4, 3, 2, 1}}}},
        {"SetFactoryMode", [](S& s, auto&) { s.SetFactoryMode(2); }, {{2506, {2, 0}}}},
        {"SetNaviOn", [](S& s, auto&) { s.SetNaviOn(1); }, {{3312, {1}}}},
        {"SetDecodeBusKind", [](S& s, auto&) { s.SetDecodeBusKind(4); }, {{3313, {4}}}},
        {"SetBusDisplay", [](S& s, auto&) { s.SetBusDisplay(1); }, {{3314, {1}}}},
        {"SetHoriSetting", [](S& s, auto&) { s.SetHoriSetting(20); }, {{3316, {20, 0}}}},
        {"SetBootRecall", [](S& s, auto&) { s.SetBootRecall(1); }, {{3322, {1}}}},
        {"SetFftSplitScreen", [](S& s, auto&) { s.SetFftSplitScreen(1); }, {{3323, {1}}}},
        {"SetLastRefSource", [](S& s, auto&) { s.SetLastRefSource(255); }, {{3324, {255}}}},
        {"SetKeyTestMode", [](S& s, auto&) { s.SetKeyTestMode(1); }, {{3325, {1}}}},
        {"SetLedTestMode", [](S& s, auto&) { s.SetLedTestMode(1); }, {{3326, {1}}}},
        {"SetScreenTestMode", [](S& s, auto&) { s.SetScreenTestMode(1); }, {{3327, {1}}}},
        {"SetOutputSel", [](S& s, auto&) { s.SetOutputSel(2); }, {{3328, {2, 0}}}},
        {"SetOutputSelChanged", [](S& s, auto&) { s.SetOutputSelChanged(1); }, {{3330, {1}}}},
        {"SetAwaitFreshFrame", [](S& s, auto&) { s.SetAwaitFreshFrame(1); }, {{3331, {1}}}},
        {"SetFreshFrameReady", [](S& s, auto&) { s.SetFreshFrameReady(1); }, {{3332, {1}}}},
        {"SetRollMode", [](S& s, auto&) { s.SetRollMode(1); }, {{3336, {1}}}},
    };
    return cases;
}

// Comparing the whole record, not just the field, makes a write that is too wide or lands in a
// second place fail as well.
TEST_F(SysRunStateTest, EachFieldIsWrittenLittleEndianAtItsOffsetAndNowhereElse)
{
    for (const LayoutCase& c : LayoutCases()) {
        SCOPED_TRACE(c.name);
        *info_ = _SysRunInfo{};
        // The write must start from zeros: ToggleMenuShown, for example, gives 1 only because the
        // flag was 0 before.
        c.write(state_, *info_);
        _SysRunInfo expected{};
        // Regions are laid over a zeroed record, so a byte that no region names is expected to be
        // 0.
        for (const Region& region : c.expected)
            PutBytes(expected, region.offset, region.bytes);
        EXPECT_EQ(info_->bytes, expected.bytes) << "differs at " << DifferingOffsets(*info_, expected);
    }
}

// The reverse of a layout case: bytes are put in place by hand and a getter has to make the number
// out of them. Results pass through double, which holds the integers and the floating-point value
// of this table exactly, so one type is enough.
struct GetterCase {
    std::string name;
    size_t offset;
    ByteVector bytes;
    std::function<double(SysRunState&)> read;
    double expected;
};

TEST_F(SysRunStateTest, GettersReadTheirOffsets)
{
    using S = SysRunState;
    // The bytes are chosen to show width and sign. FF FF read as -1 proves that the run status is
    // signed, and 09 01 read as 0x109 proves that the mask takes in its second byte. 100000.0 is
    // 0x40F86A0000000000, hence the closing 6A, F8, 40. Getters with an index are given one
    // element each, which fixes where that element lies.
    const std::vector<GetterCase> cases{
        {"GetRunStatus(1)", 2, {0xFF, 0xFF}, [](S& s) { return s.GetRunStatus(1); }, -1},
        {"GetSourceOnMask", 4, {0x09, 0x01}, [](S& s) { return s.GetSourceOnMask(); }, 0x109},
        {"GetAcqOnMask", 6, {3, 0}, [](S& s) { return s.GetAcqOnMask(); }, 3},
        {"GetChOnCount", 22, {2, 0}, [](S& s) { return s.GetChOnCount(); }, 2},
        {"GetAcqChOnCount", 24, {1, 0}, [](S& s) { return s.GetAcqChOnCount(); }, 1},
        {"GetIndependentMode", 44, {5, 0}, [](S& s) { return s.GetIndependentMode(); }, 5},
        {"GetDisplayFormat", 50, {1, 0}, [](S& s) { return s.GetDisplayFormat(); }, 1},
        {"GetGridType", 56, {3, 0}, [](S& s) { return s.GetGridType(); }, 3},
        {"GetTrigType", 74, {12, 0}, [](S& s) { return s.GetTrigType(); }, 12},
        {"GetTrigSweep", 150, {2, 0}, [](S& s) { return s.GetTrigSweep(); }, 2},
        {"GetTrigCoupling", 152, {3, 0}, [](S& s) { return s.GetTrigCoupling(); }, 3},
        {"GetZoomMode", 882, {1, 0}, [](S& s) { return s.GetZoomMode(); }, 1},
        {"GetFftDisplayMode", 1356, {2, 0}, [](S& s) { return s.GetFftDisplayMode(); }, 2},
        {"GetAcqTimebaseIndex(0)", 5018, {19, 0}, [](S& s) { return s.GetAcqTimebaseIndex(0); }, 19},
        {"GetTimebaseIndex(1)", 6436, {21, 0}, [](S& s) { return s.GetTimebaseIndex(1); }, 21},
        {"GetAutoDepthPoints(1)", 6696, {0, 0, 0, 0, 0, 0x6A, 0xF8, 0x40},
         [](S& s) { return s.GetAutoDepthPoints(1); }, 100000.0},
    };
    for (const GetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        *info_ = _SysRunInfo{};
        // Only the bytes of this case are set, so a getter that reads from another offset would
        // see zeros, which differ from each expected value in the table.
        PutBytes(*info_, c.offset, c.bytes);
        EXPECT_EQ(c.read(state_), c.expected);
    }
}

TEST(SysRunInfoFields, AScaledValueTakesSixteenBytesWithZeroPadding)
{
    _SysRunInfo info;
    // A non-zero background makes two things visible: padding that was not cleared, and a write
    // that runs past the sixteen bytes.
    info.bytes.fill(0xEE);
    Store(info.bytes, ScaledValueField{256}, ScaledValue{-1.5, 0x0203});
    // Seventeen bytes are read, one more than the value takes. -1.5 is 0xBFF8000000000000, so the
    // double ends with F8, BF; then come the code 0x0203 as 3, 2, six zero bytes of padding, and
    // the untouched EE.
    EXPECT_EQ(BytesAt(info, 256, 17),
              (ByteVector{0, 0, 0, 0, 0, 0, 0xF8, 0xBF, 3, 2, 0, 0, 0, 0, 0, 0, 0xEE}));
    const ScaledValue back = Load(info.bytes, ScaledValueField{256});
    EXPECT_EQ(back.value, -1.5);
    EXPECT_EQ(back.code, 0x0203);
}

TEST(SysRunInfoFields, ATextIsClearedCutAndTerminatedInsideItsField)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    // The field size of 10 includes the terminator, so at most nine characters survive:
    // "0123456789" is cut to "012345678".
    const std::vector<Case> cases{{"", ""}, {"abc", "abc"}, {"0123456789", "012345678"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        _SysRunInfo info;
        // With 'x' everywhere, old text left behind after a short or empty string would show up in
        // the comparison.
        info.bytes.fill('x');
        Store(info.bytes, TextField{100, 10}, c.text);
        EXPECT_EQ(Load(info.bytes, TextField{100, 10}), c.expected);
        // The rest of the field must be zeroed, not merely terminated: "abc" is followed by seven
        // zero bytes.
        ByteVector field(10, 0);
        std::copy(c.expected.begin(), c.expected.end(), field.begin());
        EXPECT_EQ(BytesAt(info, 100, 10), field);
        // Byte 110 is the first one after the field, where an overlong text would spill over.
        EXPECT_EQ(info.bytes[110], 'x');
    }
}

TEST(SysRunInfoFields, ASnapshotHoldsEveryByteOfTheRecord)
{
    auto info = std::make_unique<_SysRunInfo>();
    // Since 7 is odd, the pattern repeats only after 256 bytes. Neighbouring bytes therefore
    // differ, and a copy shifted by fewer than 256 positions cannot compare equal.
    for (size_t i = 0; i < kRunInfoSize; ++i)
        info->bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    auto copy = std::make_unique<std::array<uint8_t, kRunInfoSize>>();
    SnapshotRunInfo(*info, *copy);
    EXPECT_EQ(*copy, info->bytes);
}

}  // namespace
