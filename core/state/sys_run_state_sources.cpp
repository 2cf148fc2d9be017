// Sources, screen windows and the trigger fields of the system state.

#include <array>

#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"

namespace sf = state_field;

namespace {

// Keeps the source masks, screen windows and trigger settings as fields of the state block.
// Callers write through the setters and others read the same fields back; nothing here programs
// the hardware or asks for a redraw. An index from the caller is checked before it selects a bit,
// cell, table entry or record. A bad one yields -1, an empty span or, for the trigger source, code
// 0. Masks, counts and paired values are stored as given and are not checked against each other.
constexpr int kFftMaxHoldBit = 4;
constexpr int kFftMinHoldBit = 5;
constexpr int kTrigLevelSelMax = 2;
// Trigger source code stored for each source index of the trigger page.
constexpr std::array<int16_t, 7> kTrigSourceCodeByIndex{0, 1, 4, 5, 4, 5, 0};

// Guards the shifts below and keeps the hold trace calls from switching any other source on or
// off.
bool IsHoldTraceBit(int bit) { return bit == kFftMaxHoldBit || bit == kFftMinHoldBit; }

}  // namespace

uint16_t SysRunState::GetSourceOnMask() const { return Get(sf::kSourceOnMask); }
uint16_t SysRunState::GetAcqOnMask() const { return Get(sf::kAcqOnMask); }
void SysRunState::SetSourceOnMask(uint16_t mask) { Put(sf::kSourceOnMask, mask); }
void SysRunState::SetAcqOnMask(uint16_t mask) { Put(sf::kAcqOnMask, mask); }

// Changes the source mask alone and leaves the acquisition mask as it is. Bit 4 sets 0x10, so a
// mask of 0x01 becomes 0x11; showing a trace twice changes nothing more.
int SysRunState::ShowHoldTrace(int bit)
{
    if (!IsHoldTraceBit(bit))
        return -1;
    Put(sf::kSourceOnMask, static_cast<uint16_t>(GetSourceOnMask() | (1u << bit)));
    return 0;
}

int SysRunState::HideHoldTrace(int bit)
{
    if (!IsHoldTraceBit(bit))
        return -1;
    // Clears the one bit and keeps the others: hiding bit 4 turns 0x31 into 0x21.
    Put(sf::kSourceOnMask, static_cast<uint16_t>(GetSourceOnMask() & ~(1u << bit)));
    return 0;
}

// Adds bits to the mask instead of replacing it: 0x1 followed by 0x2 leaves 0x3. To store an exact
// mask, clear the unwanted bits with ClearMathSourceBits as well.
void SysRunState::SetMathSourceBits(uint16_t bits)
{
    Put(sf::kMathSourceMask, static_cast<uint16_t>(GetMathSourceBits() | bits));
}
void SysRunState::ClearMathSourceBits(uint16_t bits)
{
    Put(sf::kMathSourceMask, static_cast<uint16_t>(GetMathSourceBits() & ~bits));
}
uint16_t SysRunState::GetMathSourceBits() const { return Get(sf::kMathSourceMask); }

int16_t SysRunState::GetChOnCount() const { return Get(sf::kChOnCount); }
int16_t SysRunState::GetAcqChOnCount() const { return Get(sf::kAcqChOnCount); }
// The counts are not derived from the on masks, so whoever changes a mask has to update the
// matching count too.
void SysRunState::SetChOnCount(int16_t count) { Put(sf::kChOnCount, count); }
void SysRunState::SetAcqChOnCount(int16_t count) { Put(sf::kAcqChOnCount, count); }
void SysRunState::SetActiveCh(int16_t source) { Put(sf::kActiveCh, source); }
int16_t SysRunState::GetActiveCh() const { return Get(sf::kActiveCh); }

// Stores both values or neither. The limits are tested while the numbers are still int, because
// 40000 cast to 16 bits would turn negative. The value passed as centre lands in the window top
// field, and GetSourceWindow returns it from there as centre.
int SysRunState::SetSourceWindow(int source, int centre, int height)
{
    if (source < 0 || source >= static_cast<int>(kSourceCount) || centre < 0 || height < 0 ||
        centre > INT16_MAX || height > INT16_MAX)
        return -1;
    Put(sf::kSourceWindowTop.At(static_cast<size_t>(source)), static_cast<int16_t>(centre));
    Put(sf::kSourceWindowHeight.At(static_cast<size_t>(source)), static_cast<int16_t>(height));
    return 0;
}

int SysRunState::GetSourceWindow(int source, int16_t* centre, int16_t* height) const
{
    // On failure neither output is written, so the caller's variables keep what they held.
    if (source < 0 || source >= static_cast<int>(kSourceCount) || !centre || !height)
        return -1;
    *centre = Get(sf::kSourceWindowTop.At(static_cast<size_t>(source)));
    *height = Get(sf::kSourceWindowHeight.At(static_cast<size_t>(source)));
    return 0;
}

void SysRunState::SetPfMaskShown(uint8_t shown) { Put(sf::kPfMaskShown, shown); }
uint8_t SysRunState::GetPfMaskShown() const { return Get(sf::kPfMaskShown); }
void SysRunState::SetLastRefSource(uint8_t source) { Put(sf::kLastRefSource, source); }
uint8_t SysRunState::GetLastRefSource() const { return Get(sf::kLastRefSource); }

int16_t SysRunState::GetTrigSweep() const { return Get(sf::kTrigSweep); }
int16_t SysRunState::GetTrigCoupling() const { return Get(sf::kTrigCoupling); }
int16_t SysRunState::GetTrigType() const { return Get(sf::kTrigType); }

// Returns the stored code, so a code of -1 cannot be told from a refused channel by the result.
int SysRunState::SetTrigPatternCode(int ch, int32_t code)
{
    if (ch < 0 || ch > 1)
        return -1;
    Put(sf::kTrigPatternCode.At(static_cast<size_t>(ch)), code);
    return code;
}

// Here too -1 may be a stored code as well as the answer for a channel other than 0 or 1.
int32_t SysRunState::GetTrigPatternCode(int ch) const
{
    if (ch < 0 || ch > 1)
        return -1;
    return Get(sf::kTrigPatternCode.At(static_cast<size_t>(ch)));
}

void SysRunState::SetTrigLevelActive() { Put<int16_t>(sf::kTrigLevelActive, 1); }
int16_t SysRunState::GetTrigLevelActive() const { return Get(sf::kTrigLevelActive); }
void SysRunState::ClearTrigLevelActive() { Put<int16_t>(sf::kTrigLevelActive, 0); }

// Takes 0, 1 or 2 and returns the value stored; for anything else the earlier selection stays.
int SysRunState::SetTrigLevelSel(int sel)
{
    if (sel < 0 || sel > kTrigLevelSelMax)
        return -1;
    Put(sf::kTrigLevelSel, static_cast<int16_t>(sel));
    return sel;
}
int16_t SysRunState::GetTrigLevelSel() const { return Get(sf::kTrigLevelSel); }

// Translates a page index into a source code: index 3 stores 5, and so does index 5. Several
// indexes share a code, so the index cannot be recovered from the field. An index outside the
// table stores 0 rather than keeping the old code.
void SysRunState::SetTrigSource(int index)
{
    const bool known = index >= 0 && index < static_cast<int>(kTrigSourceCodeByIndex.size());
    Put(sf::kTrigSourceCode, known ? kTrigSourceCodeByIndex[static_cast<size_t>(index)] : int16_t{0});
}

// Once the hook is wired its answer wins, and a code stored by SetTrigSource does not show up here
// unless the hook reports it as well.
int16_t SysRunState::GetTrigSource() const
{
    return hooks_.getTrigSource ? hooks_.getTrigSource() : Get(sf::kTrigSourceCode);
}

void SysRunState::SetTrigType(int16_t type) { Put(sf::kTrigType, type); }
void SysRunState::SetTrigSweep(int16_t sweep) { Put(sf::kTrigSweep, sweep); }
void SysRunState::SetTrigCoupling(int16_t coupling) { Put(sf::kTrigCoupling, coupling); }

void SysRunState::SetTrigSources(uint16_t first, uint16_t second)
{
    Put(sf::kTrigFirstSource, first);
    Put(sf::kTrigSecondSource, second);
}

void SysRunState::SetTrigEdges(uint16_t first, uint16_t second)
{
    Put(sf::kTrigFirstEdge, first);
    Put(sf::kTrigSecondEdge, second);
}

void SysRunState::SetTrigSlope(uint16_t slope) { Put(sf::kTrigSlope, slope); }
void SysRunState::SetTrigWhen(uint16_t when) { Put(sf::kTrigWhen, when); }
void SysRunState::SetTrigWindowPos(uint16_t position) { Put(sf::kTrigWindowPos, position); }
void SysRunState::SetTrigSetupHoldSel(uint16_t selector) { Put(sf::kTrigSetupHoldSel, selector); }

void SysRunState::SetTrigVideo(uint16_t standard, uint16_t sync, uint16_t line)
{
    Put(sf::kTrigVideo.At(0), standard);
    Put(sf::kTrigVideo.At(1), sync);
    Put(sf::kTrigVideo.At(2), line);
}

void SysRunState::SetTrigNthEdgeCount(uint32_t count) { Put(sf::kTrigNthEdgeCount, count); }

// Stores the limits in the order given, without a check that the lower one is really the smaller.
void SysRunState::SetTrigTimes(uint64_t lower, uint64_t upper)
{
    Put(sf::kTrigTimeLower, lower);
    Put(sf::kTrigTimeUpper, upper);
}

// Gives a writable view into the state block, not a copy, so writes through it take effect at once
// and it must not outlive this object. Record n starts n record sizes after the first. Test for an
// empty span before using it, since a bus number out of range gives one.
std::span<uint8_t> SysRunState::BusTriggerRecord(int bus)
{
    if (bus < 0 || bus >= static_cast<int>(sf::kBusTriggerRecords.size / sf::kBusTriggerRecordSize))
        return {};
    return Bytes().subspan(sf::kBusTriggerRecords.offset + static_cast<size_t>(bus) * sf::kBusTriggerRecordSize,
                           sf::kBusTriggerRecordSize);
}

// Dropping const is harmless because the other overload just works out a range; the result turns
// read-only again on return.
std::span<const uint8_t> SysRunState::BusTriggerRecord(int bus) const
{
    return const_cast<SysRunState*>(this)->BusTriggerRecord(bus);
}

void SysRunState::SetTrigViewSel(uint8_t sel) { Put(sf::kTrigViewSel, sel); }
uint8_t SysRunState::GetTrigViewSel() const { return Get(sf::kTrigViewSel); }
void SysRunState::SetBusDisplay(uint8_t on) { Put(sf::kBusDisplay, on); }
uint8_t SysRunState::GetBusDisplay() const { return Get(sf::kBusDisplay); }

// Writes one code to both cells, which lie in the level array at the first reference source and
// the one after it.
void SysRunState::SetSavedTrigLevelCodes(int16_t code)
{
    Put(sf::kEffectiveLevelCells.At(sf::kFirstRefSource), code);
    Put(sf::kEffectiveLevelCells.At(sf::kFirstRefSource + 1), code);
}

// Returns the first reference's cell and then the next one. They are equal right after
// SetSavedTrigLevelCodes but are read separately, so a later write to one cell shows.
std::array<int16_t, 2> SysRunState::GetSavedTrigLevelCodes() const
{
    return {Get(sf::kEffectiveLevelCells.At(sf::kFirstRefSource)),
            Get(sf::kEffectiveLevelCells.At(sf::kFirstRefSource + 1))};
}
