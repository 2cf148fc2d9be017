// TriggerApply: the trigger menu into the trigger record of the system state, then the
// registers through the trigger control. Everything is read and packed first, the record is
// stored under the page lock alone, and the trigger control runs after it, since the lock is
// not recursive and the trigger control takes it itself.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "acquisition/horizontal/xsystem.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/bus_trigger_record_layout.h"
#include "core/state/function_flags.h"
#include "core/state/sys_run_state.h"
#include "trigger/page/trigger_page.h"
#include "trigger/program/bus_patterns.h"
#include "trigger/program/trigger_ticks.h"

namespace {

namespace item = trigger_item;
namespace type = trigger_type;

// Turns the trigger menu into two kinds of data: a set of optional fields for the current trigger
// type, and packed byte records for up to two serial buses. TriggerApply fills the fields in one
// switch, and BusRecordOf builds one record for the bus being triggered on and one for the bus
// being decoded, so decoding has its settings even under an edge trigger. A field left empty keeps
// its former value in the system state. After the store, MultiScope also updates one acquisition
// slot, and the run ends either in a timebase step or in the trigger control.
constexpr int kDeepTimebaseIndex = 25;
constexpr int kDontCareCode = 2;
constexpr double kBitTimeScale = 1e8;
constexpr int kCanBusKind = 3;
constexpr int kLinBusKind = 4;

using Record = std::array<uint8_t, bus_record::kSize>;

// Collects what one trigger type needs, so that the locked part of TriggerApply only has to store.
// An empty member means the type does not use that setting, which is different from a value of 0.
struct TriggerFields {
    std::optional<int> source;
    std::optional<uint16_t> slope;
    std::optional<uint16_t> when;
    std::optional<uint16_t> windowPos;
    std::optional<uint16_t> setupHoldSel;
    std::optional<std::array<uint16_t, 3>> video;
    std::optional<uint32_t> edgeCount;
    // Lower and upper limit in ticks. Types with a single time put it first and set the second to
    // 0.
    std::optional<std::pair<uint64_t, uint64_t>> times;
    std::optional<std::pair<uint16_t, uint16_t>> sources;
    std::optional<std::pair<uint16_t, uint16_t>> edges;
    // Indexed by channel. Only the channel a type selects gets a code, and the other one keeps its
    // stored code.
    std::array<std::optional<int32_t>, 2> patternCodes;
    // Not optional: it is written on every apply, so a type that does not choose a level puts it
    // back to 1.
    int levelSel = 1;
};

template <LeScalar T>
void Put(Record& record, LeField<T> field, T value)
{
    Store(std::span<uint8_t>(record), field, value);
}

template <typename T>
void PutU16(Record& record, LeField<T> field, int value)
{
    // The int from the menu is cut to the field's own type, so bits above its width are lost.
    Put(record, field, static_cast<T>(value));
}

void PutBytes(Record& record, LeFieldArray<uint8_t> field, std::span<const uint8_t> bytes)
{
    // Stops at the shorter of field and source, so neither is overrun. Bytes of the field that are
    // not reached keep the zero the record started with.
    for (size_t i = 0; i < field.count && i < bytes.size(); ++i)
        Put(record, field.At(i), bytes[i]);
}

// Don't care is kept as 1 in a copied state array.
template <size_t N>
std::array<uint8_t, N> CopiedStates(const std::array<uint8_t, N>& states)
{
    std::array<uint8_t, N> copy{};
    for (size_t i = 0; i < N; ++i)
        copy[i] = states[i] == 0 ? 0 : 1;
    return copy;
}

// A rate of 0 gives 0 instead of a division by zero. At 9600 baud the bit time is 1e8 / 9600,
// about 10416.67, and a sample rate of 1e6 gives about 104.17 samples per bit.
float PerBaud(double numerator, uint32_t baud) { return baud == 0 ? 0.0f : static_cast<float>(numerator / baud); }

// The record of bus 0..4 from the menu and the bus patterns.
Record BusRecordOf(const TaskForTrigger& page, const BusPatternStates& patterns, int bus, double sampleRate)
{
    // Starts as zeros, so fields a bus does not write are 0. A bus number outside 0 to 4, such as
    // the -1 for a trigger that is no bus, returns the record entirely zero.
    Record record{};
    const auto value = [&page](int32_t id) { return page.ItemValue(id); };
    // Reads the item's low part as unsigned, for rates and counts that go into 32-bit fields or
    // calculations; the other lambda serves the small option values.
    const auto u32 = [&page](int32_t id) { return static_cast<uint32_t>(page.Menu().GetValueLow(id)); };
    switch (bus) {
    case 0: {
        namespace f = bus_record::rs232;
        // The option and the custom rate are resolved once, so the bit time, the samples per bit
        // and the baud field all come from the same rate.
        const uint32_t baud = Rs232Baud(u32(item::kRs232Baud), u32(item::kRs232SpecialBps));
        PutU16(record, f::kSource, value(item::kRs232Source));
        Put(record, f::kBitTime, PerBaud(kBitTimeScale, baud));
        PutU16(record, f::kPolarity, value(item::kRs232Polarity));
        PutU16(record, f::kWidthCode, value(item::kRs232DataWide));
        PutU16(record, f::kBitOrder, value(item::kRs232BitSeq));
        PutU16(record, f::kStopBits, value(item::kRs232StopBit));
        PutU16(record, f::kParity, value(item::kRs232Parity));
        PutU16(record, f::kWhen, value(item::kRs232When));
        PutU16(record, f::kData, value(item::kRs232Data));
        Put(record, f::kSamplesPerBit, PerBaud(sampleRate, baud));
        Put(record, f::kBaud, baud);
        break;
    }
    case 1: {
        namespace f = bus_record::i2c;
        PutU16(record, f::kClockSource, value(item::kI2cScl));
        PutU16(record, f::kDataSource, value(item::kI2cSda));
        PutU16(record, f::kDirection, value(item::kI2cDirection));
        PutU16(record, f::kWhen, value(item::kI2cWhen));
        PutU16(record, f::kAddressMode, value(item::kI2cAddrMode));
        // The address from the menu item and the one from the bus patterns go into separate
        // fields, which is why setters have to keep the two in step.
        PutU16(record, f::kAddressItem, value(item::kI2cAddrHex));
        PutU16(record, f::kReservedItem, value(item::kI2cReserved));
        PutU16(record, f::kDataBytes, value(item::kI2cDataBytes));
        Put(record, f::kAddress, patterns.i2cAddress);
        PutBytes(record, f::kData, patterns.i2cData);
        break;
    }
    case 2: {
        namespace f = bus_record::spi;
        const uint32_t width = u32(item::kSpiBitWide);
        const uint32_t words = u32(item::kSpiDataLen);
        // For SPI a stored 1 means most significant bit first. The value and mask packing both
        // depend on it.
        const bool msbFirst = value(item::kSpiBitSeq) == 1;
        // The item holds the bits of a double in seconds, so it is cast by bits and not converted.
        const auto idle = std::bit_cast<double>(page.Menu().GetItemValue(item::kSpiIdleTime));
        PutU16(record, f::kClockSource, value(item::kSpiSclk));
        PutU16(record, f::kDataSource, value(item::kSpiData));
        PutU16(record, f::kReservedItem, value(item::kSpiReserved));
        PutU16(record, f::kClockEdge, value(item::kSpiClockEdge));
        PutU16(record, f::kDataPolarity, value(item::kSpiDataPolarity));
        PutU16(record, f::kMisoPolarity, value(item::kSpiMisoPolarity));
        PutU16(record, f::kBitOrder, value(item::kSpiBitSeq));
        PutU16(record, f::kWidth, static_cast<int>(width));
        PutU16(record, f::kWhen, value(item::kSpiWhen));
        // The ticks are counted in 64 bits and limited to the largest 32-bit value, since plain
        // narrowing would turn a long idle time into a short one.
        Put(record, f::kIdleTicks, static_cast<uint32_t>(std::min<uint64_t>(SecondsToTicks(idle, kTickSeconds), UINT32_MAX)));
        Put(record, f::kWords, words);
        // Value and mask words are packed with the same width, word count and bit order, so bit n
        // of a mask word belongs to bit n of the value word with the same index.
        const auto values = PackSpiPatternValue(patterns.spiBits, width, words, msbFirst);
        const auto masks = PackSpiPatternMask(patterns.spiBits, width, words, msbFirst);
        for (size_t i = 0; i < values.size(); ++i) {
            Put(record, f::kValueWords.At(i), values[i]);
            Put(record, f::kMaskWords.At(i), masks[i]);
        }
        break;
    }
    case kCanBusKind: {
        namespace f = bus_record::can;
        const uint32_t baud = CanBaud(u32(item::kCanBaud), u32(item::kCanSpecialBps));
        PutU16(record, f::kSource, value(item::kCanSource));
        PutU16(record, f::kSourceType, value(item::kCanSourceType));
        PutU16(record, f::kWhen, value(item::kCanWhen));
        PutU16(record, f::kFormat, value(item::kCanFormat));
        Put(record, f::kBaud, baud);
        Put(record, f::kSamplesPerBit, PerBaud(sampleRate, baud));
        Put(record, f::kBitTime, PerBaud(kBitTimeScale, baud));
        PutU16(record, f::kDirection, value(item::kCanDirection));
        PutU16(record, f::kBytes, value(item::kCanBytes));
        PutBytes(record, f::kIdStates, CopiedStates(patterns.canId));
        PutBytes(record, f::kDataStates, CopiedStates(patterns.canData));
        std::array<uint8_t, 4> idValue{};
        std::array<uint8_t, 4> idMask{};
        // Gets the original states and not the copies written above, because only the originals
        // still tell don't care from 1 when the mask is made.
        PackBitStates(patterns.canId, idValue, idMask);
        PutBytes(record, f::kIdValue, idValue);
        PutBytes(record, f::kIdMask, idMask);
        std::array<uint8_t, 8> dataValues{};
        std::array<uint8_t, 8> dataMasks{};
        PackBitStates(patterns.canData, dataValues, dataMasks);
        PutBytes(record, f::kDataValues, dataValues);
        PutBytes(record, f::kDataMasks, dataMasks);
        break;
    }
    case kLinBusKind: {
        namespace f = bus_record::lin;
        const uint32_t baud = LinBaud(u32(item::kLinBaud), u32(item::kLinSpecialBps));
        PutU16(record, f::kSource, value(item::kLinSource));
        PutU16(record, f::kPolarityType, value(item::kLinPolarityType));
        PutU16(record, f::kVersion, value(item::kLinVersion));
        // The flag is the reverse of the menu item: item 0 stores 1, and another value stores 0.
        PutU16(record, f::kIdParityFlag, value(item::kLinIdParity) == 0 ? 1 : 0);
        Put(record, f::kBaud, baud);
        Put(record, f::kSamplesPerBit, PerBaud(sampleRate, baud));
        Put(record, f::kBitTime, PerBaud(kBitTimeScale, baud));
        PutU16(record, f::kDataLeng, value(item::kLinDataLeng));
        PutU16(record, f::kDataLengValue, value(item::kLinDataLengValue));
        PutU16(record, f::kWhen, value(item::kLinWhen));
        PutU16(record, f::kBytes, value(item::kLinBytes));
        PutU16(record, f::kErrorKind, value(item::kLinErrorKind));
        PutBytes(record, f::kIdStates, CopiedStates(patterns.linId));
        PutBytes(record, f::kDataStates, CopiedStates(patterns.linData));
        std::array<uint8_t, 1> idValue{};
        // The LIN identifier fits one byte, so value and mask are arrays of one element whose only
        // byte is stored directly.
        std::array<uint8_t, 1> idMask{};
        PackBitStates(patterns.linId, idValue, idMask);
        Put(record, f::kIdValue, idValue[0]);
        Put(record, f::kIdMask, idMask[0]);
        std::array<uint8_t, 8> dataValues{};
        std::array<uint8_t, 8> dataMasks{};
        PackBitStates(patterns.linData, dataValues, dataMasks);
        PutBytes(record, f::kDataValues, dataValues);
        PutBytes(record, f::kDataMasks, dataMasks);
        break;
    }
    // Covers -1 and unknown buses; the zero record is returned as it is.
    default:
        break;
    }
    return record;
}

// Time items carry the bit pattern of a double, so reading them as integers would give meaningless
// numbers.
double Seconds(const MenuModel& menu, int32_t itemId) { return std::bit_cast<double>(menu.GetItemValue(itemId)); }

uint64_t Ticks4(const MenuModel& menu, int32_t itemId) { return SecondsToTicks(Seconds(menu, itemId), kTickSeconds); }

}  // namespace

// Returns the result of the trigger control, or that of the timebase step when the roll display
// cuts the run short. The caller must not hold the menu lock, which is taken inside and is not
// recursive.
int TaskForTrigger::TriggerApply()
{
    SysRunState& state = services_.state;
    TriggerCtrl& trigger = services_.trigger;
    services_.bus.ClearWriteQueue();
    const int typeValue = GetTriggerType();
    // Worked out for every type, but used only by those that copy `limits` and by the pulse slot
    // in MultiScope.
    const WhenTicks when = WhenLimitTicks(Seconds(Menu(), item::kLowLimit), Seconds(Menu(), item::kUppLimit), typeValue);
    const int decodeBus = ItemValue(item::kDecodeType);
    // CAN and LIN triggers force kinds 3 and 4; with every other type the kind follows the decode
    // bus.
    const int busKind = typeValue == type::kCan ? kCanBusKind : typeValue == type::kLin ? kLinBusKind : decodeBus;
    const auto v = [this](int32_t id) { return static_cast<uint16_t>(ItemValue(id)); };

    TriggerFields f;
    const std::pair<uint64_t, uint64_t> limits{when.lower, when.upper};
    switch (typeValue) {
    case type::kPulse:
        f.source = v(item::kPulseSource);
        f.when = v(item::kWhenSel);
        f.times = limits;
        f.slope = v(item::kPulsePolarity);
        break;
    case type::kVideo:
        f.source = v(item::kVideoSource);
        f.video = std::array<uint16_t, 3>{v(item::kVideoStandard), v(item::kVideoSync), v(item::kVideoLine)};
        break;
    case type::kSlope: {
        f.source = v(item::kSlopeSource);
        f.slope = v(item::kSlopePolarity);
        f.when = v(item::kWhenSel);
        f.times = limits;
        const int threshold = v(item::kSlopeThreshold);
        // Thresholds 0 and 1 pass through and higher ones become 2, so a threshold of 3 selects
        // level 2.
        f.levelSel = threshold <= 1 ? threshold : 2;
        break;
    }
    case type::kRunt:
        f.source = v(item::kRuntSource);
        f.slope = v(item::kRuntPolarity);
        f.when = v(item::kWhenSel);
        f.times = limits;
        f.levelSel = v(item::kRuntLevel);
        break;
    case type::kWindow:
        f.source = v(item::kWindowSource);
        f.slope = v(item::kWindowSlope);
        f.windowPos = v(item::kWindowPosition);
        f.times = std::pair<uint64_t, uint64_t>{Ticks4(Menu(), item::kWindowTime), 0};
        f.levelSel = v(item::kWindowLevel);
        break;
    case type::kDelay:
        f.sources = std::pair<uint16_t, uint16_t>{v(item::kDelaySource1), v(item::kDelaySource2)};
        f.edges = std::pair<uint16_t, uint16_t>{v(item::kDelayEdge1), v(item::kDelayEdge2)};
        // The delay type has an edge for each of its two sources, so the common slope is set to 0
        // instead of keeping that of an earlier type.
        f.slope = 0;
        f.when = v(item::kWhenSel);
        f.times = limits;
        break;
    case type::kTimeOut:
        f.source = v(item::kTimeOutSource);
        f.slope = v(item::kTimeOutSlope);
        f.times = std::pair<uint64_t, uint64_t>{Ticks4(Menu(), item::kTimeOutTime), 0};
        break;
    case type::kDuration: {
        // Reduced to 0 or 1 because it is used as a shift count and an array index below.
        const int ch = v(item::kDurationSource) == 0 ? 0 : 1;
        f.source = ch;
        const bool on = (state.GetSourceOnMask() & (1u << ch)) != 0;
        // Each channel has three bits in the pattern, channel 0 the lowest. A pattern of 17 is
        // binary 010 001: channel 0 gets code 1 and channel 1 gets 2. A channel that is switched
        // off gets don't care whatever its bits say.
        f.patternCodes[static_cast<size_t>(ch)] =
            on ? static_cast<int32_t>((durationPattern_ >> (3 * ch)) & 7u) : kDontCareCode;
        f.when = v(item::kWhenSel);
        f.times = limits;
        break;
    }
    case type::kSetupHold: {
        const uint16_t data = v(item::kSetupHoldDataSource);
        f.sources = std::pair<uint16_t, uint16_t>{data, v(item::kSetupHoldClockSource)};
        // The code array has two entries, so a data source above 1 stores no code.
        if (data <= 1)
            f.patternCodes[data] = v(item::kSetupHoldCode);
        f.slope = v(item::kSetupHoldEdge);
        f.setupHoldSel = v(item::kSetupHoldSelect);
        f.times = std::pair<uint64_t, uint64_t>{Ticks4(Menu(), item::kSetupHoldTime), 0};
        break;
    }
    case type::kNthEdge:
        f.source = v(item::kNthEdgeSource);
        f.slope = v(item::kNthEdgeSlope);
        f.times = std::pair<uint64_t, uint64_t>{Ticks4(Menu(), item::kNthEdgeIdle), 0};
        // Keeps the low 16 bits, so a count of 65537 would be stored as 1.
        f.edgeCount = static_cast<uint32_t>(Menu().GetValueLow(item::kNthEdgeCount) & 0xFFFF);
        break;
    case type::kPattern: {
        const uint16_t ch = v(item::kPatternSource) == 0 ? 0 : 1;
        f.source = ch;
        f.patternCodes[ch] = v(item::kPatternCode);
        break;
    }
    case type::kRs232:
    case type::kI2c:
    case type::kSpi:
    case type::kCan:
    case type::kLin:
        // The bus types share one case: the type's row names the item holding its source, and the
        // rest of their settings travel in the bus record.
        f.source = v(TypeRow(typeValue).source);
        break;
    default:
        f.source = v(item::kEdgeSource);
        f.slope = v(item::kEdgeSlope);
        break;
    }

    const double sampleRate = services_.horizontal.GetSampleRate(0);
    // The bus types are consecutive, so the distance from the first one is the bus number; other
    // types give -1.
    const int typeBus = typeValue >= type::kFirstBus && typeValue < type::kCount ? typeValue - type::kFirstBus : -1;
    // Record 0 belongs to the trigger's bus and record 1 to the decode bus. The array `buses`
    // below has to keep this order, as the two are matched by index.
    const std::array<Record, 2> records{BusRecordOf(*this, busPatterns_, typeBus, sampleRate),
                                        BusRecordOf(*this, busPatterns_, decodeBus, sampleRate)};
    state.SetDecodeBusKind(static_cast<uint8_t>(busKind));
    {
        SemLockGuard lock(*Owner().menuLock);
        state.SetTrigLevelSel(f.levelSel);
        state.SetTrigType(static_cast<int16_t>(typeValue));
        if (f.source)
            state.SetTrigSource(*f.source);
        if (f.slope)
            state.SetTrigSlope(*f.slope);
        if (f.when)
            state.SetTrigWhen(*f.when);
        if (f.windowPos)
            state.SetTrigWindowPos(*f.windowPos);
        if (f.setupHoldSel)
            state.SetTrigSetupHoldSel(*f.setupHoldSel);
        if (f.video)
            state.SetTrigVideo((*f.video)[0], (*f.video)[1], (*f.video)[2]);
        if (f.edgeCount)
            state.SetTrigNthEdgeCount(*f.edgeCount);
        if (f.times)
            state.SetTrigTimes(f.times->first, f.times->second);
        if (f.sources)
            state.SetTrigSources(f.sources->first, f.sources->second);
        if (f.edges)
            state.SetTrigEdges(f.edges->first, f.edges->second);
        // Writes only channels that were given a code, and a code of 0 counts as given because the
        // optional is tested, not the number.
        for (int ch = 0; ch < 2; ++ch)
            if (const auto code = f.patternCodes[static_cast<size_t>(ch)])
                state.SetTrigPatternCode(ch, *code);
        const std::array<int, 2> buses{typeBus, decodeBus};
        // A bus without a record area yields an empty span and is skipped. When trigger and
        // decoding use the same bus, both passes write a record built from the same settings.
        for (size_t i = 0; i < buses.size(); ++i)
            if (const std::span<uint8_t> target = state.BusTriggerRecord(buses[i]); !target.empty())
                std::copy(records[i].begin(), records[i].end(), target.begin());
    }
    if (IsMultiScope()) {
        // Delay and setup-hold have two sources and leave the single one empty, so the currently
        // selected acquisition slot is used for them.
        const int slot = f.source.value_or(trigger.GetAcqSelect());
        if (typeValue == type::kPulse)
            trigger.SetAcqPulse(slot, v(item::kPulsePolarity), v(item::kWhenSel), when.lower, when.upper);
        else
            trigger.SetAcqEdge(slot, v(item::kEdgeSlope));
    }
    // Both conditions are needed: the roll function is active and the roll mode is 0. The timebase
    // step then ends the run and the trigger control is not called.
    const bool rollDisplay = state.GetRollMode() == 0 && (state.GetFuncActive() & function_flag::kRoll) != 0;
    if (rollDisplay)
        return services_.horizontal.StepTimebase(0, 0);
    // Applies from index 26 on, 25 not included. The step's result is dropped here, since the
    // trigger control still runs and supplies the return value.
    if (services_.horizontal.GetTimebaseIndex(0) > kDeepTimebaseIndex)
        services_.horizontal.StepTimebase(0, 0);
    return trigger.Apply();
}
