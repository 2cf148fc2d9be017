// The "SBUS" commands: the RS232, I2C and SPI settings, the decode display and the bus keys.
// Setters store into the bus items as their menus would and end like the trigger setters;
// the display rows only ask for a redraw.

#include <algorithm>
#include <bit>
#include <cstdio>

#include "core/panel/front_panel.h"
#include "core/state/sys_run_state.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/scpi/page_key_commands.h"
#include "framework/scpi/scpi_parameters.h"
#include "trigger/page/sbus_bit_strings.h"
#include "trigger/page/sbus_scpi.h"
#include "trigger/page/trigger_scpi_limits.h"
#include "trigger/page/trigger_scpi_rows.h"
#include "trigger/program/bus_patterns.h"

namespace {

using namespace trigger_scpi;
namespace item = trigger_item;
namespace type = trigger_type;

// Carries out the serial-bus and bus-key commands by reading and writing the Trigger page's menu
// items. The row table at the end ties command texts to handlers. A setter gets its page, reads
// its parameter and returns without storing anything when either is missing or unusable; otherwise
// it stores item values, often as an option index, and passes the change on through the trigger
// tail or a redraw. The queries read the same items in any mode and undo whatever offset or
// inversion the setter applied, so a setter and its query have to change together.
constexpr uint16_t kKeyBus = 59;
constexpr uint32_t kBusLedBit = 1u << 11;
constexpr int32_t kInvalidPrompt = 74;
constexpr uint32_t kCustomBaudOption = 14;
constexpr uint32_t kResetCustomBaud = 1200;
constexpr int32_t kLowestBaud = 1;
constexpr int32_t kHighestBaud = 25'000'000;
// The data-bits item holds the bits minus this number, so 8 data bits are stored as 3. The setter
// subtracts it and the count query adds it back.
constexpr int kFewestRs232Bits = 5;
constexpr int kMostRs232Bits = 8;
constexpr int kMostI2cBytes = 5;
constexpr int kNarrowestSpiWord = 4;
constexpr int kWidestSpiWord = 32;
constexpr int kMostFrameWords = 32;
constexpr uint32_t kMostAddress = 1023;
// Both idle limits are in seconds, so the shortest is 80 ns.
constexpr double kShortestIdle = 80e-9;
constexpr double kLongestIdle = 1.0;
constexpr size_t kPatternEntries = 128;
constexpr size_t kRs232DataBits = 8;
// Indexed by the address mode item: mode 0 has 7 address bits, mode 1 has 10.
constexpr std::array<size_t, 2> kAddressWidths{7, 10};

// In the keyword tables the capitals mark the short form, as is usual in SCPI. Some setters store
// the row position found by FindKeyword and others the row's value found by FindKeywordValue, so
// position and value have to stay equal: "READ" is row 1 and has value 1. Inserting a row in the
// middle would shift the meaning of stored items.
constexpr ScpiKeywordRow kChannelKeys[] = {{"CHANnel1", 0}, {"CHANnel2", 1}, {"", -1}};
constexpr ScpiKeywordRow kBitOrderKeys[] = {{"MSBFirst", 0}, {"LSBFirst", 1}, {"", -1}};
constexpr ScpiKeywordRow kNegPosKeys[] = {{"NEGative", 0}, {"POSitive", 1}, {"", -1}};
constexpr ScpiKeywordRow kParityKeys[] = {{"NONE", 0}, {"ODD", 1}, {"EVEN", 2}, {"", -1}};
constexpr ScpiKeywordRow kRs232WhenKeys[] = {{"BEGFrame", 0}, {"ERRFrame", 1}, {"ECCError", 2}, {"DATA", 3}, {"", -1}};
constexpr ScpiKeywordRow kDirectionKeys[] = {{"WRITE", 0}, {"READ", 1}, {"ANY", 2}, {"", -1}};
constexpr ScpiKeywordRow kI2cWhenKeys[] = {{"STARt", 0}, {"RESTart", 1}, {"STOP", 2},  {"LOSS", 3},
                                           {"ADDRess", 4}, {"DATA", 5},  {"ADATA", 6}, {"", -1}};
constexpr ScpiKeywordRow kSpiQualifierKeys[] = {{"IDLE", 0}, {"IDLEDATA", 1}, {"CS", 2}, {"CSDATA", 3}, {"", -1}};
constexpr ScpiKeywordRow kBaseKeys[] = {{"HEX", 0}, {"DEC", 1}, {"BINary", 2}, {"ASCII", 3}, {"", -1}};
constexpr ScpiKeywordRow kBusModeKeys[] = {{"RS232", 0}, {"I2C", 1}, {"SPI", 2}, {"", -1}};
// These two are row positions in kDirectionKeys and kBaseKeys, compared with what FindKeyword
// returns, so they have to move with the "ANY" and "ASCII" rows.
constexpr int kAnyDirection = 2;
constexpr int kAsciiBase = 3;

// A setter's page: refused in MultiScope and without a parameter.
std::optional<Page> SetterPage(const char* parameter)
{
    // The null test comes first, which lets the setters that only go on with a page hand the
    // parameter to their parser without a test of their own.
    if (parameter == nullptr)
        return std::nullopt;
    return PageFor(kMs);
}

// Takes an int, so it serves indexes and counts only. A double has to go through SetItemValue as a
// bit pattern, as OnSpiIdleTime does, or its fraction would be lost.
void Store(const Page& p, int32_t itemId, int value) { p.menu.SetItemValue(itemId, static_cast<MenuValue>(value)); }

void RequestRedraw(const Page& p) { p.services.state.RequestRedraw(); }

// Text that does not parse reads as 0. Setters that clamp then take their lower limit, while those
// that test the number first, such as OnRs232StopBits, ignore the command.
int Integer(const char* parameter) { return ParseScpiInteger(parameter).value_or(0); }

// Refusals of a bit string: prompt 74 for an "X" among the bits used.
bool Accepted(const Page& p, BitStringResult result)
{
    // Only an invalid run brings up the prompt; a refused one, such as I2C data longer than 40
    // characters, is dropped silently. In both cases the caller has to return before storing.
    if (result == BitStringResult::kInvalid)
        p.services.prompts.Show(kInvalidPrompt);
    return result == BitStringResult::kStored;
}

// The item is a template argument because a command row takes a plain function pointer, so the
// item cannot be passed at run time. Each channel item gets its own instance.
template <int32_t Item>
void OnChannel(const uint16_t[2], const char* parameter)
{
    OnSetList<Item, kChannelKeys, kRunHandler, kMs>(nullptr, parameter);
}

template <int32_t Item>
void OnChannelQuery(const uint16_t[2], const char*)
{
    // Every value other than 0 is answered as channel 2, so the reply is one of the two words
    // whatever the item holds.
    if (const std::optional<Page> p = PageFor(kAnyMode))
        ReplyWord(Value(*p, Item) == 0 ? "CHANnel1" : "CHANnel2");
}

// These pointer constants let the row table name an item and its keyword table in one entry. The
// setter is refused in MultiScope through kMs and ends through kRunHandler.
template <int32_t Item, const ScpiKeywordRow* Keys>
constexpr ScpiHandler kSet = &OnSetList<Item, Keys, kRunHandler, kMs>;
template <int32_t Item, const ScpiKeywordRow* Keys>
constexpr ScpiHandler kQuery = &OnListQuery<Item, Keys>;

// "%d" of an item plus an offset.
template <int32_t Item, int Offset>
void OnCountQuery(const uint16_t[2], const char*)
{
    // The offset turns a stored index back into the number the user sent: a stop-bit item of 0
    // with offset 1 answers 1. Items that already hold the plain number use offset 0.
    if (const std::optional<Page> p = PageFor(kAnyMode))
        ReplyInteger(Value(*p, Item) + Offset);
}

void OnBaud(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = SetterPage(parameter);
    if (!p)
        return;
    const int baud = Integer(parameter);
    // The sign is tested before the cast, since a negative number would otherwise become a huge
    // unsigned rate.
    const std::optional<uint32_t> preset = baud > 0 ? Rs232RateIndex(static_cast<uint32_t>(baud)) : std::nullopt;
    // Two items describe the rate. A rate found by Rs232RateIndex stores its index and puts the
    // custom rate back to 1200; another rate selects option 14 and is kept, clamped, in the custom
    // item. So 30000000, if it is no preset, is stored as option 14 with 25000000.
    Store(*p, item::kRs232Baud, static_cast<int>(preset.value_or(kCustomBaudOption)));
    Store(*p, item::kRs232SpecialBps,
          preset ? static_cast<int>(kResetCustomBaud) : std::clamp(baud, kLowestBaud, kHighestBaud));
    TrigScpiApplyTail(p->page, item::kRs232Baud);
}

void OnBaudQuery(const uint16_t[2], const char*)
{
    // Rs232Baud resolves the option and the custom rate into one number, the same call BusRecordOf
    // uses, so the reply matches the rate put into the trigger record.
    if (const std::optional<Page> p = PageFor(kAnyMode))
        ReplyInteger(static_cast<int>(Rs232Baud(p->menu.GetValueLow(item::kRs232Baud), p->menu.GetValueLow(item::kRs232SpecialBps))));
}

void OnRs232Data(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = SetterPage(parameter);
    // The parameter is tested again here because the run is read before the page is checked, and a
    // string_view must not be built from a null pointer.
    const std::optional<std::string> run = parameter ? ReadBitRun(parameter, false) : std::nullopt;
    if (!p || !run)
        return;
    // Only the last 8 characters count and shorter runs are padded with zeros: "101" gives 5, and
    // the nine characters "110000011" give 10000011, which is 131.
    const BitValue<uint32_t> byte = BitRunValue(*run, kRs232DataBits);
    if (!Accepted(*p, byte.result))
        return;
    Store(*p, item::kRs232Data, static_cast<int>(byte.value));
    TrigScpiApplyTail(p->page, item::kRs232Data);
}

void OnRs232DataQuery(const uint16_t[2], const char*)
{
    // Answers 8 digits even when fewer were sent, so a value set as "101" reads back as
    // "00000101".
    if (const std::optional<Page> p = PageFor(kAnyMode))
        ReplyWord(BinaryDigits(static_cast<uint32_t>(Value(*p, item::kRs232Data)), kRs232DataBits));
}

void OnRs232DataBits(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = SetterPage(parameter);
    const int bits = parameter ? Integer(parameter) : 0;
    // Fewer than five data bits have no option.
    if (!p || bits < kFewestRs232Bits)
        return;
    // More than eight bits are taken as eight. The accepted range 5 to 8 becomes option 0 to 3, so
    // 6 is stored as 1 and 12 as 3.
    Store(*p, item::kRs232DataWide, std::min(bits, kMostRs232Bits) - kFewestRs232Bits);
    TrigScpiApplyTail(p->page, item::kRs232DataWide);
}

void OnRs232StopBits(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = SetterPage(parameter);
    const int bits = parameter ? Integer(parameter) : 0;
    // Other counts are ignored rather than clamped; the two accepted ones become option 0 and 1.
    if (!p || (bits != 1 && bits != 2))
        return;
    Store(*p, item::kRs232StopBit, bits - 1);
    TrigScpiApplyTail(p->page, kNoItem);
}

size_t AddressWidth(const Page& p)
{
    const int mode = Value(p, item::kI2cAddrMode);
    // A mode outside the table gives width 0 instead of an index past the array; the test for a
    // negative mode has to come before the cast to size_t.
    return mode >= 0 && mode < static_cast<int>(kAddressWidths.size()) ? kAddressWidths[static_cast<size_t>(mode)] : 0;
}

void OnI2cAddress(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = SetterPage(parameter);
    const std::optional<std::string> run = parameter ? ReadBitRun(parameter, true) : std::nullopt;
    if (!p || !run)
        return;
    // The width follows the current address mode, so the address size has to be set before the
    // address. In 7-bit mode "1010000" gives 80, and of a longer run only the last seven
    // characters are used.
    const BitValue<uint32_t> address = BitRunValue(*run, AddressWidth(*p));
    if (!Accepted(*p, address.result))
        return;
    const auto stored = static_cast<uint16_t>(std::min(address.value, kMostAddress));
    // The address is kept twice, in the menu item and through the page's SetI2cAddress. The
    // trigger record has a field for the item and another for the address in the bus patterns, so
    // updating one alone could let them differ.
    Store(*p, item::kI2cAddrHex, stored);
    p->page.SetI2cAddress(stored);
    TrigScpiApplyTail(p->page, item::kI2cAddrMode);
}

void OnI2cAddressQuery(const uint16_t[2], const char*)
{
    // The digit count follows the mode at the time of the query: an address of 80 reads "1010000"
    // with 7 bits and "0001010000" with 10.
    if (const std::optional<Page> p = PageFor(kAnyMode))
        ReplyWord(BinaryDigits(static_cast<uint32_t>(Value(*p, item::kI2cAddrHex)), AddressWidth(*p)));
}

void OnI2cData(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = SetterPage(parameter);
    const std::optional<std::string> run = parameter ? ReadBitRun(parameter, true) : std::nullopt;
    if (!p || !run)
        return;
    // The byte count comes from the page, so the data length should be set before the data. It
    // must not exceed 5, the size of the array copied from below.
    const size_t count = p->page.I2cDataCount();
    const BitValue<std::array<uint8_t, 5>> data = I2cDataValue(*run, count);
    if (!Accepted(*p, data.result))
        return;
    std::array<uint8_t, kI2cDataBytes>& bytes = p->page.BusPatterns().i2cData;
    // Copies only the bytes in use and leaves those behind them as they were. With a count of 2,
    // the run "100000001" is padded to 16 bits and gives the bytes 1 and 1.
    std::copy_n(data.value.begin(), count, bytes.begin());
    TrigScpiApplyTail(p->page, item::kI2cDataBytes);
}

void OnI2cDataQuery(const uint16_t[2], const char*)
{
    const std::optional<Page> p = PageFor(kAnyMode);
    if (!p)
        return;
    std::string digits;
    // Joins 8 digits for each byte in use, byte 0 first, so a count of 2 answers 16 digits with
    // the leading zeros kept.
    for (size_t i = 0; i < p->page.I2cDataCount(); ++i)
        digits += BinaryDigits(p->page.BusPatterns().i2cData[i], 8);
    ReplyWord(digits);
}

void OnI2cAddressSize(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = SetterPage(parameter);
    const int size = parameter ? Integer(parameter) : 0;
    // The size is matched exactly, so 8 or 9 changes nothing instead of being rounded to a
    // neighbour.
    if (!p || (size != 7 && size != 10))
        return;
    Store(*p, item::kI2cAddrMode, size == 10 ? 1 : 0);
    TrigScpiApplyTail(p->page, item::kI2cAddrMode);
}

void OnI2cAddressSizeQuery(const uint16_t[2], const char*)
{
    if (const std::optional<Page> p = PageFor(kAnyMode))
        ReplyInteger(Value(*p, item::kI2cAddrMode) != 0 ? 10 : 7);
}

void OnI2cDirection(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = SetterPage(parameter);
    const int position = scpi::FindKeyword(kDirectionKeys, parameter);
    // "ANY" is in the table, which the query shares, but the setter ignores it like an unknown
    // word. Only WRITE (0) and READ (1) are stored.
    if (!p || position < 0 || position == kAnyDirection)
        return;
    Store(*p, item::kI2cDirection, position);
    TrigScpiApplyTail(p->page, item::kI2cDirection);
}

void OnI2cDataLength(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = SetterPage(parameter);
    const int count = parameter ? Integer(parameter) : 0;
    if (!p || count <= 0)
        return;
    // The item holds the count minus one: 1 to 5 bytes become 0 to 4, and 9 is taken as 5 and
    // stored as 4. Zero and negative counts were turned away above.
    Store(*p, item::kI2cDataBytes, std::min(count, kMostI2cBytes) - 1);
    TrigScpiApplyTail(p->page, item::kI2cDataBytes);
}

void OnSpiClockSource(const uint16_t[2], const char* parameter)
{
    // Ends through kTailOnly where the other channel setters use kRunHandler, which is why it does
    // not go through OnChannel.
    OnSetList<item::kSpiSclk, kChannelKeys, kTailOnly, kMs>(nullptr, parameter);
}

void OnSpiBitOrder(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = SetterPage(parameter);
    const std::optional<int16_t> order = FindKeywordValue(kBitOrderKeys, parameter);
    if (!p || !order)
        return;
    // The SPI item runs opposite to the keyword values: "MSBFirst" has value 0 but is stored as 1,
    // which BusRecordOf tests for when it packs the pattern. The RS232 bit order shares the
    // keyword table and has no such inversion.
    Store(*p, item::kSpiBitSeq, *order == 0 ? 1 : 0);
    TrigScpiApplyTail(p->page, item::kSpiBitSeq);
}

void OnSpiBitOrderQuery(const uint16_t[2], const char*)
{
    if (const std::optional<Page> p = PageFor(kAnyMode))
        ReplyWord(Value(*p, item::kSpiBitSeq) == 0 ? "LSBFirst" : "MSBFirst");
}

void OnSpiWidth(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = SetterPage(parameter);
    if (!p)
        return;
    // The width is clamped to 4 to 32 bits, so 40 becomes 32.
    Store(*p, item::kSpiBitWide, std::clamp(Integer(parameter), kNarrowestSpiWord, kWidestSpiWord));
    // Goes back to one word because a count chosen for a narrow word may not fit a wide one: 32
    // words of 4 bits fill the 128 pattern entries, while 32 words of 32 bits would need 1024.
    Store(*p, item::kSpiDataLen, 1);
    TrigScpiApplyTail(p->page, item::kSpiBitWide);
}

void OnSpiIdleTime(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = SetterPage(parameter);
    if (!p)
        return;
    const double seconds = std::clamp(ReadTriggerSeconds(parameter), kShortestIdle, kLongestIdle);
    // Stores the bits of the double, not a converted number, so whoever reads the item has to use
    // bit_cast back to double. BusRecordOf does this before turning the time into ticks.
    p->menu.SetItemValue(item::kSpiIdleTime, std::bit_cast<MenuValue>(seconds));
    TrigScpiApplyTail(p->page, kNoItem);
}

void OnSpiIdleTimeQuery(const uint16_t[2], const char*)
{
    // The format pads to 13 characters on the right, so 1 us reads "1.000000e-06" followed by one
    // space.
    if (const std::optional<Page> p = PageFor(kAnyMode))
        ReplyNumber("%-13.6e", std::bit_cast<double>(p->menu.GetItemValue(item::kSpiIdleTime)));
}

void OnSpiQualifier(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = SetterPage(parameter);
    const std::optional<int16_t> qualifier = FindKeywordValue(kSpiQualifierKeys, parameter);
    if (!p || !qualifier)
        return;
    // Four keywords share two stored values: "IDLE" is 0, and the other three are 1. "CSDATA"
    // therefore reads back as "IDLEDATA".
    Store(*p, item::kSpiWhen, *qualifier == 0 ? 0 : 1);
    TrigScpiApplyTail(p->page, item::kSpiWhen);
}

void OnSpiQualifierQuery(const uint16_t[2], const char*)
{
    if (const std::optional<Page> p = PageFor(kAnyMode))
        ReplyWord(Value(*p, item::kSpiWhen) == 0 ? "IDLE" : "IDLEDATA");
}

void OnSpiFrameLength(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = SetterPage(parameter);
    // While the page has the length item disabled, the command is dropped as the menu would not
    // allow the change either.
    if (!p || p->page.IsItemDisabled(item::kSpiDataLen))
        return;
    // The count is first brought into 1 to 32 and then cut to what the page allows at the moment.
    // With a page limit of 16, a request for 40 goes to 32 and then to 16.
    const int words = std::min(std::clamp(Integer(parameter), 1, kMostFrameWords), p->page.MostSpiWords());
    Store(*p, item::kSpiDataLen, words);
    TrigScpiApplyTail(p->page, item::kSpiDataLen);
}

size_t SpiPatternLength(const Page& p)
{
    // Words times bits per word, modulo 256 and then at most 128: 4 words of 8 bits give 32
    // entries, and 20 words of 8 bits give 160, cut to 128. The cap keeps the loop in
    // OnSpiDataQuery inside the pattern array.
    const auto total = static_cast<size_t>(Value(p, item::kSpiDataLen) * Value(p, item::kSpiBitWide)) % 256;
    return std::min(total, kPatternEntries);
}

void OnSpiData(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = SetterPage(parameter);
    const std::optional<std::string> run = parameter ? ReadBitRun(parameter, true) : std::nullopt;
    if (!p || !run || p->page.IsItemDisabled(item::kSpiDataText))
        return;
    // The pattern has to be in place before TakeSpiPattern, which gets no argument. The current
    // width and word count fix where the run is right-aligned, so both should be set before the
    // data.
    p->page.BusPatterns().spiBits = SpiPatternValue(*run, SpiPatternLength(*p));
    p->page.TakeSpiPattern();
    TrigScpiApplyTail(p->page, kNoItem);
}

void OnSpiDataQuery(const uint16_t[2], const char*)
{
    const std::optional<Page> p = PageFor(kAnyMode);
    if (!p || p->page.IsItemDisabled(item::kSpiDataText))
        return;
    std::string entries;
    const auto& bits = p->page.BusPatterns().spiBits;
    for (size_t i = 0; i < SpiPatternLength(*p); ++i)
        entries += bits[i] == 0 ? '0' : bits[i] == 1 ? '1' : 'X';
    ReplyWord(entries);
}

void OnDisplay(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = SetterPage(parameter);
    const std::optional<int16_t> on = FindKeywordValue(kScpiOnOffKeywords, parameter);
    if (!p || !on)
        return;
    // The refusal is asked for before anything is stored, so a refused command leaves the bus
    // state and the LEDs untouched. A negative answer means there is no objection.
    const int32_t prompt = p->page.DisplayRefusalPrompt(true);
    if (prompt >= 0) {
        p->services.prompts.Show(prompt);
        return;
    }
    // The item is written before OnBusState and the LED update so that both run with the new state
    // in place; the redraw is asked for last.
    Store(*p, item::kBusState, *on);
    p->page.OnBusState({menu_key::kApply, 1, 0});
    p->services.panel.UpdateLeds(menu_key::kApply);
    RequestRedraw(*p);
}

void OnBase(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = SetterPage(parameter);
    const int position = scpi::FindKeyword(kBaseKeys, parameter);
    // "ASCII" is taken only while the decoded bus is RS232; for another bus the command is ignored
    // and the former base stays.
    if (!p || position < 0 || (position == kAsciiBase && p->page.DecodedBusType() != type::kRs232))
        return;
    Store(*p, item::kDisType, position);
    RequestRedraw(*p);
}

void OnEvent(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = SetterPage(parameter);
    const std::optional<int16_t> on = FindKeywordValue(kScpiOnOffKeywords, parameter);
    if (!p || !on)
        return;
    // Only the table's visibility item changes here, so a redraw is enough and the trigger tail is
    // not run.
    Store(*p, item::kEventTable, *on);
    RequestRedraw(*p);
}

void OnVerticalPosition(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = SetterPage(parameter);
    if (!p)
        return;
    // No range is applied here; the number goes to the page as parsed, and text that is no number
    // arrives as 0.
    p->page.SetVerPos(Integer(parameter));
    RequestRedraw(*p);
}

void OnVerticalPositionQuery(const uint16_t[2], const char*)
{
    if (const std::optional<Page> p = PageFor(kAnyMode))
        ReplyInteger(p->page.VerPos());
}

void OnBusMode(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = SetterPage(parameter);
    const int position = scpi::FindKeyword(kBusModeKeys, parameter);
    if (!p || position < 0)
        return;
    // The trigger type is set first, using the table's own spelling instead of the user's text, so
    // a short form works too. The decode type follows, and DecodeBusSelect runs after it is
    // stored. The row position doubles as the bus number in BusRecordOf: 0 RS232, 1 I2C, 2 SPI.
    TrigScpiType(nullptr, kBusModeKeys[position].text);
    Store(*p, item::kDecodeType, position);
    p->page.DecodeBusSelect({menu_key::kApply, 1, 0});
    RequestRedraw(*p);
}

void OnBusKey(const uint16_t[2], const char*)
{
    // Needs no parameter, so it asks for the page directly. Pressing the key is refused in
    // MultiScope, while its lock and LED commands work in any mode.
    if (const std::optional<Page> p = PageFor(kMs))
        PostPageKey(p->services.panel, kKeyBus);
}

void OnBusKeyLock(const uint16_t[2], const char* parameter)
{
    if (const std::optional<Page> p = PageFor(kAnyMode))
        SetPageKeyLock(p->services.panel, kKeyBus, parameter);
}

void OnBusKeyLockQuery(const uint16_t[2], const char*)
{
    if (const std::optional<Page> p = PageFor(kAnyMode))
        ReplyPageKeyLock(p->services.panel, kKeyBus);
}

void OnBusLed(const uint16_t[2], const char*)
{
    if (const std::optional<Page> p = PageFor(kAnyMode))
        ReplyInteger((p->services.panel.GetLedBits() & kBusLedBit) != 0 ? 1 : 0);
}

// A command and its query are separate rows, the query having the "?" in its text. The
// "KEY:DECode" and "KEY:BUS" rows share handlers and act on the same key.
constexpr ScpiCommandRow kSerialBusRows[] = {
    {0, "SBUS:RS232:BAUDrate", OnBaud},
    {0, "SBUS:RS232:BAUDrate?", OnBaudQuery},
    {0, "SBUS:RS232:BITorder", kSet<item::kRs232BitSeq, kBitOrderKeys>},
    {0, "SBUS:RS232:BITorder?", kQuery<item::kRs232BitSeq, kBitOrderKeys>},
    {0, "SBUS:RS232:SOURce", &OnChannel<item::kRs232Source>},
    {0, "SBUS:RS232:SOURce?", &OnChannelQuery<item::kRs232Source>},
    {0, "SBUS:RS232:POLarity", kSet<item::kRs232Polarity, kNegPosKeys>},
    {0, "SBUS:RS232:POLarity?", kQuery<item::kRs232Polarity, kNegPosKeys>},
    {0, "SBUS:RS232:PARity", kSet<item::kRs232Parity, kParityKeys>},
    {0, "SBUS:RS232:PARity?", kQuery<item::kRs232Parity, kParityKeys>},
    {0, "SBUS:RS232:DATA", OnRs232Data},
    {0, "SBUS:RS232:DATA?", OnRs232DataQuery},
    {0, "SBUS:RS232:DATA:BIT", OnRs232DataBits},
    {0, "SBUS:RS232:DATA:BIT?", &OnCountQuery<item::kRs232DataWide, kFewestRs232Bits>},
    {0, "SBUS:RS232:STOP:BIT", OnRs232StopBits},
    {0, "SBUS:RS232:STOP:BIT?", &OnCountQuery<item::kRs232StopBit, 1>},
    {0, "SBUS:RS232:QUALifier", kSet<item::kRs232When, kRs232WhenKeys>},
    {0, "SBUS:RS232:QUALifier?", kQuery<item::kRs232When, kRs232WhenKeys>},
    {0, "SBUS:I2C:CLOCk:SOURce", &OnChannel<item::kI2cScl>},
    {0, "SBUS:I2C:CLOCk:SOURce?", &OnChannelQuery<item::kI2cScl>},
    {0, "SBUS:I2C:DATA", OnI2cData},
    {0, "SBUS:I2C:DATA?", OnI2cDataQuery},
    {0, "SBUS:I2C:DATA:SOURce", &OnChannel<item::kI2cSda>},
    {0, "SBUS:I2C:DATA:SOURce?", &OnChannelQuery<item::kI2cSda>},
    {0, "SBUS:I2C:ASIZe", OnI2cAddressSize},
    {0, "SBUS:I2C:ASIZe?", OnI2cAddressSizeQuery},
    {0, "SBUS:I2C:ADIRection", OnI2cDirection},
    {0, "SBUS:I2C:ADIRection?", kQuery<item::kI2cDirection, kDirectionKeys>},
    {0, "SBUS:I2C:ADDRess", OnI2cAddress},
    {0, "SBUS:I2C:ADDRess?", OnI2cAddressQuery},
    {0, "SBUS:I2C:QUALifier", kSet<item::kI2cWhen, kI2cWhenKeys>},
    {0, "SBUS:I2C:QUALifier?", kQuery<item::kI2cWhen, kI2cWhenKeys>},
    {0, "SBUS:I2C:DATA:LEN", OnI2cDataLength},
    {0, "SBUS:I2C:DATA:LEN?", &OnCountQuery<item::kI2cDataBytes, 1>},
    {0, "SBUS:SPI:CLOCk:SOURce", OnSpiClockSource},
    {0, "SBUS:SPI:CLOCk:SOURce?", &OnChannelQuery<item::kSpiSclk>},
    {0, "SBUS:SPI:MOSI:SOURce", &OnChannel<item::kSpiData>},
    {0, "SBUS:SPI:MOSI:SOURce?", &OnChannelQuery<item::kSpiData>},
    {0, "SBUS:SPI:BITorder", OnSpiBitOrder},
    {0, "SBUS:SPI:BITorder?", OnSpiBitOrderQuery},
    {0, "SBUS:SPI:CLOCk:POLarity", kSet<item::kSpiClockEdge, kNegPosKeys>},
    {0, "SBUS:SPI:CLOCk:POLarity?", kQuery<item::kSpiClockEdge, kNegPosKeys>},
    {0, "SBUS:SPI:MISO:POLarity", kSet<item::kSpiMisoPolarity, kNegPosKeys>},
    {0, "SBUS:SPI:MISO:POLarity?", kQuery<item::kSpiMisoPolarity, kNegPosKeys>},
    {0, "SBUS:SPI:MOSI:POLarity", kSet<item::kSpiDataPolarity, kNegPosKeys>},
    {0, "SBUS:SPI:MOSI:POLarity?", kQuery<item::kSpiDataPolarity, kNegPosKeys>},
    {0, "SBUS:SPI:WIDTh", OnSpiWidth},
    {0, "SBUS:SPI:WIDTh?", &OnCountQuery<item::kSpiBitWide, 0>},
    {0, "SBUS:SPI:TRIGger:TIMeout", OnSpiIdleTime},
    {0, "SBUS:SPI:TRIGger:TIMeout?", OnSpiIdleTimeQuery},
    {0, "SBUS:SPI:QUALifier", OnSpiQualifier},
    {0, "SBUS:SPI:QUALifier?", OnSpiQualifierQuery},
    {0, "SBUS:SPI:FRAMelen", OnSpiFrameLength},
    {0, "SBUS:SPI:FRAMelen?", &OnCountQuery<item::kSpiDataLen, 0>},
    {0, "SBUS:SPI:DATA", OnSpiData},
    {0, "SBUS:SPI:DATA?", OnSpiDataQuery},
    {0, "SBUS:DISPlay", OnDisplay},
    {0, "SBUS:DISPlay?", &OnCountQuery<item::kBusState, 0>},
    {0, "SBUS:BASE", OnBase},
    {0, "SBUS:BASE?", kQuery<item::kDisType, kBaseKeys>},
    {0, "SBUS:EVENt", OnEvent},
    {0, "SBUS:EVENt?", &OnCountQuery<item::kEventTable, 0>},
    {0, "SBUS:VERTical:POSition", OnVerticalPosition},
    {0, "SBUS:VERTical:POSition?", OnVerticalPositionQuery},
    {0, "SBUS:TRIGger:COUPling", TrigScpiCoupling},
    {0, "SBUS:TRIGger:COUPling?", TrigScpiCouplingQuery},
    {0, "SBUS:TRIGger:SWEep", TrigScpiSweep},
    {0, "SBUS:TRIGger:SWEep?", TrigScpiSweepQuery},
    {0, "SBUS:DATA?", SerialBusDataQuery},
    {0, "SBUS:TRIGger:MODE", TrigScpiType},
    {0, "SBUS:TRIGger:MODE?", TrigScpiTypeQuery},
    {0, "SBUS:MODE", OnBusMode},
    {0, "SBUS:MODE?", kQuery<item::kDecodeType, kBusModeKeys>},
    {0, "KEY:DECode", OnBusKey},
    {0, "KEY:DECode:LOCK", OnBusKeyLock},
    {0, "KEY:DECode:LOCK?", OnBusKeyLockQuery},
    {0, "KEY:BUS", OnBusKey},
    {0, "KEY:BUS:LOCK", OnBusKeyLock},
    {0, "KEY:BUS:LOCK?", OnBusKeyLockQuery},
    {0, "KEY:BUS:LED?", OnBusLed},
};
// The count is published in the header, so adding or removing a row without changing it there
// stops the build.
static_assert(std::size(kSerialBusRows) == kSerialBusRowCount);

}  // namespace

// The table has static storage, so the span stays valid for the whole run of the program.
std::span<const ScpiCommandRow> SerialBusRows() { return kSerialBusRows; }
