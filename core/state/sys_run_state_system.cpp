// Measurement, math, FFT, storage, utility and system fields of the system state.

#include <array>
#include <cmath>
#include <cstdio>

#include "core/state/source_ids.h"
#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"
#include "core/util/rtc_clock.h"

namespace sf = state_field;

namespace {

constexpr int kMathTypeMax = 4;
constexpr int kCymometerSlots = 6;
// Indexed by the unitIndex given to SetCymometerValue; an index of 4 or more prints no unit.
constexpr std::array<const char*, 4> kCymometerUnits{"Hz", "kHz", "MHz", "GHz"};
constexpr char kNoReading[] = "----";

// Slot bits of the source on-mask; slots 4 and 5 count as shown whatever the mask holds.
bool IsCymometerSlotShown(uint16_t onMask, int slot)
{
    // The & binds tighter than the ||, so the mask is tested only for slots 0 to 3. With a mask of
    // 0x0005, slots 0 and 2 count as shown and slots 1 and 3 do not.
    return slot >= 4 || (onMask >> slot) & 1u;
}

// The whole part of the shown value taken as an unsigned 16-bit number (modulo 65536), which
// chooses the digits after the point.
uint16_t WholePart16(double shown)
{
    // Converting an infinity or NaN to an integer is undefined behaviour. 65535 lies above 999, so
    // CymometerFormat then gives no format and the text ends up empty.
    if (!std::isfinite(shown))
        return UINT16_MAX;
    // fmod keeps the sign of its first argument, so a negative remainder is moved up into range:
    // -1.5 truncates to -1 and becomes 65535, while 65541.5 becomes 5.
    double wrapped = std::fmod(std::trunc(shown), 65536.0);
    if (wrapped < 0)
        wrapped += 65536.0;
    return static_cast<uint16_t>(wrapped);
}

const char* CymometerFormat(uint16_t wholePart)
{
    // Each extra whole digit costs one decimal, so six digits are printed: 9.5 gives 9.50000, 12.5
    // gives 12.5000 and 999.5 gives 999.500. From 1000 up there is no format.
    if (wholePart <= 9)
        return "%3.5f%s";
    if (wholePart <= 99)
        return "%3.4f%s";
    if (wholePart <= 999)
        return "%3.3f%s";
    return nullptr;
}

}  // namespace

void SysRunState::SetMeasMasterSrc(uint16_t source) { Put(sf::kMeasMasterSrc, source); }

int SysRunState::SetFftSource(int source)
{
    if (!IsChannel(source))
        return -1;
    Put(sf::kFftWords.At(1), static_cast<uint16_t>(source));
    return 0;
}

int SysRunState::SetFftVertUnit(int unit)
{
    if (unit < 0 || unit > 1)
        return -1;
    Put(sf::kFftWords.At(3), static_cast<uint16_t>(unit));
    return 0;
}

FftSettings SysRunState::GetFftSettings() const
{
    // The braces follow the word order of the field: 0 the input request, 1 the source, 2 the
    // display mode, 3 the vertical unit.
    return {Get(sf::kFftWords.At(0)), Get(sf::kFftWords.At(1)), Get(sf::kFftWords.At(2)),
            Get(sf::kFftWords.At(3))};
}

void SysRunState::RequestFftInput() { Put<uint16_t>(sf::kFftWords.At(0), 1); }
void SysRunState::ClearFftInputRequest() { Put<uint16_t>(sf::kFftWords.At(0), 0); }
int SysRunState::SetFftDisplayMode(int mode)
{
    constexpr int kLastFftDisplayMode = 4;
    if (mode < 0 || mode > kLastFftDisplayMode)
        return -1;
    Put(sf::kFftWords.At(2), static_cast<uint16_t>(mode));
    return 0;
}

int16_t SysRunState::GetFftDisplayMode() const
{
    return static_cast<int16_t>(Get(sf::kFftWords.At(2)));
}

int SysRunState::SetMathLabel(const char* text)
{
    if (!text)
        return -1;
    Store(Bytes(), sf::kMathLabel, std::string_view(text));
    return 0;
}

int SysRunState::SetMathType(int type)
{
    if (type < 0 || type > kMathTypeMax)
        return -1;
    Put(sf::kMathType, static_cast<int16_t>(type));
    // Success returns the type itself, not 0 as in the FFT setters, so callers must test for a
    // negative result.
    return type;
}
int16_t SysRunState::GetMathType() const { return Get(sf::kMathType); }
void SysRunState::SetMathExprFlag(uint8_t flag) { Put(sf::kMathExprFlag, flag); }
uint8_t SysRunState::GetMathExprFlag() const { return Get(sf::kMathExprFlag); }

void SysRunState::SetMathScaleText(const char* text)
{
    // A null pointer leaves the earlier text in place.
    if (text)
        mathScaleText_ = text;
}

int SysRunState::SetCymometerValue(int slot, double raw, double shown, uint8_t unitIndex)
{
    if (slot < 0 || slot >= kCymometerSlots)
        return -1;
    const auto index = static_cast<size_t>(slot);
    // The raw value is stored before the text is chosen, so GetCymometerValue returns it even when
    // the slot shows dashes.
    Put(sf::kCymometerValues.At(index), raw);
    const TextField text = sf::kCymometerTexts.At(index);
    if (shown == 0.0 || !IsCymometerSlotShown(GetSourceOnMask(), slot)) {
        Store(Bytes(), text, kNoReading);
        return 0;
    }
    const char* format = CymometerFormat(WholePart16(shown));
    const char* unit = unitIndex < kCymometerUnits.size() ? kCymometerUnits[unitIndex] : "";
    // Zero-filled, so without a format the stored text is empty. For a shown value of 12.5 and
    // unit 1 the result is 12.5000kHz; snprintf cuts anything longer than 19 characters.
    std::array<char, 20> formatted{};
    if (format)
        std::snprintf(formatted.data(), formatted.size(), format, shown, unit);
    Store(Bytes(), text, formatted.data());
    return 0;
}

double SysRunState::GetCymometerValue(int slot) const
{
    if (slot < 0 || slot >= kCymometerSlots)
        return 0.0;
    return Get(sf::kCymometerValues.At(static_cast<size_t>(slot)));
}

std::string_view SysRunState::GetCymometerText(int slot) const
{
    if (slot < 0 || slot >= kCymometerSlots)
        return {};
    return Load(Bytes(), sf::kCymometerTexts.At(static_cast<size_t>(slot)));
}

void SysRunState::SetPrtScMode(int16_t mode) { Put(sf::kPrtScMode, mode); }
int16_t SysRunState::GetPrtScMode() const { return Get(sf::kPrtScMode); }
void SysRunState::SetPicFormat(uint8_t format) { Put(sf::kPicFormat, format); }
uint8_t SysRunState::GetPicFormat() const { return Get(sf::kPicFormat); }
void SysRunState::SetVideoBusy() { Put<int16_t>(sf::kVideoBusy, 1); }
void SysRunState::ClearVideoBusy() { Put<int16_t>(sf::kVideoBusy, 0); }
int16_t SysRunState::GetVideoBusy() const { return Get(sf::kVideoBusy); }
void SysRunState::SetBootRecall(uint8_t choice) { Put(sf::kBootRecall, choice); }
uint8_t SysRunState::GetBootRecall() const { return Get(sf::kBootRecall); }
void SysRunState::SetOutputSel(int16_t sel) { Put(sf::kOutputSel, sel); }
int16_t SysRunState::GetOutputSel() const { return Get(sf::kOutputSel); }
void SysRunState::SetOutputSelChanged(uint8_t changed) { Put(sf::kOutputSelChanged, changed); }
uint8_t SysRunState::GetOutputSelChanged() const { return Get(sf::kOutputSelChanged); }

uint16_t SysRunState::SetAutoSetOption(uint16_t bits)
{
    // The operands are promoted to int, so the result is cast back to 16 bits. Options 0x0005 with
    // bits 0x0002 become 0x0007.
    Put(sf::kAutoSetOptions, static_cast<uint16_t>(GetAutoSetOptions() | bits));
    return GetAutoSetOptions();
}
uint16_t SysRunState::ClearAutoSetOption(uint16_t bits)
{
    // As an int, ~bits also has its upper bits set; the cast drops them. Clearing 0x0002 from
    // 0x0007 leaves 0x0005.
    Put(sf::kAutoSetOptions, static_cast<uint16_t>(GetAutoSetOptions() & ~bits));
    return GetAutoSetOptions();
}
uint16_t SysRunState::GetAutoSetOptions() const { return Get(sf::kAutoSetOptions); }

uint64_t SysRunState::SetFuncActive(uint64_t bits)
{
    Put(sf::kFuncActive, GetFuncActive() | bits);
    return GetFuncActive();
}
uint64_t SysRunState::ClearFuncActive(uint64_t bits)
{
    Put(sf::kFuncActive, GetFuncActive() & ~bits);
    return GetFuncActive();
}
uint64_t SysRunState::GetFuncActive() const { return Get(sf::kFuncActive); }

void SysRunState::SetLanguageIndex(int16_t index) { Put(sf::kLanguageIndex, index); }

// The stored parameter wins: whatever SetLanguageIndex put in the field is replaced here by the
// checked index. Without a parameter store the field is left alone and 0 is returned.
int16_t SysRunState::GetLanguageIndex()
{
    if (!paramStore_)
        return 0;
    const int16_t index = CheckedLanguageIndex();
    Put(sf::kLanguageIndex, index);
    return index;
}

int16_t SysRunState::CheckedLanguageIndex()
{
    // Needs paramStore_ to be set, which GetLanguageIndex checks first. GetU8 also gives 0 when
    // the read fails, so a failed read selects index 0 and writes nothing. With 5 languages a
    // stored 7 is rewritten as 0.
    const uint8_t stored = paramStore_->GetU8(kLanguageParamId);
    if (stored < LanguageCount(LanguageList()))
        return stored;
    // Without a language file every index is out of range: rewriting a stored 0 on every
    // call would only wear the EEPROM.
    if (stored != 0)
        paramStore_->PutU8(kLanguageParamId, 0);
    return 0;
}

// Only exactly 1 counts as present; 2 or -1 stores 0.
void SysRunState::SetUDiskPresent(int present) { Put<int16_t>(sf::kUDiskPresent, present == 1); }
int16_t SysRunState::GetUDiskPresent() const { return Get(sf::kUDiskPresent); }
void SysRunState::SetNetLinkUp(int up) { Put<int16_t>(sf::kNetLinkUp, up == 1); }
int16_t SysRunState::GetNetLinkUp() const { return Get(sf::kNetLinkUp); }
void SysRunState::SetCurrTemp(float celsius) { Put(sf::kCurrTemp, celsius); }
float SysRunState::GetCurrTemp() const { return Get(sf::kCurrTemp); }
void SysRunState::SetMakerBrand(uint8_t brand) { Put(sf::kMakerBrand, brand); }
uint8_t SysRunState::IsMakerBrand() const { return Get(sf::kMakerBrand); }

int SysRunState::StampClock()
{
    // A single Now call supplies all six fields, so they belong to one reading. Without a clock a
    // default RtcDateTime is stamped instead.
    const RtcDateTime now = rtc_ ? rtc_->Now() : RtcDateTime{};
    const std::array<uint16_t, 6> fields{now.year, now.month, now.day,
                                         now.hour, now.minute, now.second};
    for (size_t i = 0; i < fields.size(); ++i)
        Put<uint32_t>(sf::kClockStamp.At(i), fields[i]);
    return 0;
}
