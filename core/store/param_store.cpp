/*
 * Routes typed settings to one of two stores by their id: single EEPROM bytes, or slots of an
 * image held in memory and saved to a file. Values travel as 64-bit patterns, and a ParamLayout
 * says how many bytes count and in which order. The public methods take mutex_ and then call the
 * Locked helpers, which pick the store. The mutex is not recursive, so code already holding it
 * must call those helpers and not the public methods.
 */
#include "core/store/param_store.h"

#include <cstdio>

#include "platform/i2c_eeprom.h"

// How a type is laid out in each store.
struct ParamLayout {
    int bytes;             // EEPROM ids the value takes
    bool eepromHighFirst;  // integers go most significant byte first, floats least first
    int imageBytes;        // bytes at the start of an image slot; a u8 takes 16 bits there
};

namespace {

constexpr uint16_t kFileIdBase = 0x8000;
constexpr unsigned kLastEepromId = 511;

constexpr ParamLayout kU8{1, true, 2};
constexpr ParamLayout kI16{2, true, 2};
constexpr ParamLayout kU32{4, true, 4};
constexpr ParamLayout kF32{4, false, 4};
constexpr ParamLayout kF64{8, false, 8};

struct EepromCell {
    uint8_t bank;
    uint8_t offset;
};

// Bank 0x51 starts at id 256 with offset 1, so id 511 wraps to offset 0.
EepromCell EepromCellOf(unsigned id)
{
    if (id < 256)
        return {kEepromLowBank, static_cast<uint8_t>(id)};
    // Id 256 gives offset 1, id 300 gives 45 and id 510 gives 255.
    return {kEepromHighBank, static_cast<uint8_t>((id - 255) & 0xFF)};
}

bool IsImageId(uint16_t id) { return id >= kFileIdBase; }

// Where byte k of a value (the one at id + k) sits in the value.
int EepromShift(const ParamLayout& layout, int k)
{
    // For the i16 0x1234 the shifts are 8 then 0, so 0x12 goes to id and 0x34 to id + 1. A float
    // starts with shift 0, its lowest byte.
    return layout.eepromHighFirst ? 8 * (layout.bytes - 1 - k) : 8 * k;
}

// A value running past the last id is refused whole rather than stored in part.
bool FitsInEeprom(uint16_t id, const ParamLayout& layout)
{
    // A four-byte value fits at id 508, whose last byte is 511, but not at 509. Ids from 512 up to
    // 0x7FFF are refused here too.
    return id + static_cast<unsigned>(layout.bytes) - 1 <= kLastEepromId;
}

}  // namespace

ParamStore::ParamStore(I2cEeprom& eeprom, std::string imagePath)
    : eeprom_(eeprom), image_(std::move(imagePath))
{
    std::lock_guard lock(mutex_);
    image_.Load();
    // The result is not used: the store is built even when the bus cannot be opened, and OpenBus
    // can try again later.
    OpenBusLocked();
}

int ParamStore::OpenBus()
{
    std::lock_guard lock(mutex_);
    return OpenBusLocked();
}

int ParamStore::OpenBusLocked()
{
    if (eeprom_.IsOpen())
        return 0;
    if (!eeprom_.Open()) {
        std::printf("Open %s failed\n", kEepromBusDevice);
        return -1;
    }
    std::printf("Open %s Success.\n", kEepromBusDevice);
    return 0;
}

bool ParamStore::PutEeprom(uint16_t id, const ParamLayout& layout, uint64_t value)
{
    // Tested before the first byte goes out, so a refused value changes nothing in the EEPROM.
    if (!FitsInEeprom(id, layout) || !eeprom_.IsOpen())
        return false;
    for (int k = 0; k < layout.bytes; ++k) {
        const EepromCell cell = EepromCellOf(id + static_cast<unsigned>(k));
        // A failed byte is recorded and the loop goes on to the next. The true returned below
        // therefore means that the write was attempted, not that each byte arrived; TransferFailed
        // tells of failures.
        if (!eeprom_.WriteByte(cell.bank, cell.offset, static_cast<uint8_t>(value >> EepromShift(layout, k))))
            transferFailed_ = true;
    }
    return true;
}

std::optional<uint64_t> ParamStore::GetEeprom(uint16_t id, const ParamLayout& layout)
{
    if (!FitsInEeprom(id, layout) || !eeprom_.IsOpen())
        return std::nullopt;
    uint64_t value = 0;
    for (int k = 0; k < layout.bytes; ++k) {
        const EepromCell cell = EepromCellOf(id + static_cast<unsigned>(k));
        uint8_t byte = 0;
        // One unread byte spoils the whole value, so nothing is returned rather than a partly
        // filled number.
        if (!eeprom_.ReadByte(cell.bank, cell.offset, byte)) {
            transferFailed_ = true;
            return std::nullopt;
        }
        value |= uint64_t{byte} << EepromShift(layout, k);
    }
    return value;
}

bool ParamStore::PutImage(uint16_t id, const ParamLayout& layout, uint64_t value)
{
    // PutLocked sends only ids from 0x8000 up here, so the subtraction cannot go below zero; id
    // 0x8003 is slot 3.
    const size_t slot = id - kFileIdBase;
    // A negative status covers both an image file that could not be opened and a short one, so
    // neither is written over by a put.
    if (slot >= kSettingsSlotCount || image_.Status() < 0)
        return false;
    image_.WriteSlot(slot, layout.imageBytes, value);
    image_.Save();
    return true;
}

std::optional<uint64_t> ParamStore::GetImage(uint16_t id, const ParamLayout& layout) const
{
    const size_t slot = id - kFileIdBase;
    if (slot >= kSettingsSlotCount || image_.Status() < 0)
        return std::nullopt;
    return image_.ReadSlot(slot, layout.imageBytes);
}

bool ParamStore::PutLocked(uint16_t id, const ParamLayout& layout, uint64_t value)
{
    // Refusing here covers both stores and lists as well as single puts. PutU8 returns 255 while
    // writes are held.
    if (writesHeld_)
        return false;
    return IsImageId(id) ? PutImage(id, layout, value) : PutEeprom(id, layout, value);
}

std::optional<uint64_t> ParamStore::GetLocked(uint16_t id, const ParamLayout& layout)
{
    return IsImageId(id) ? GetImage(id, layout) : GetEeprom(id, layout);
}

bool ParamStore::Put(uint16_t id, const ParamLayout& layout, uint64_t value)
{
    std::lock_guard lock(mutex_);
    return PutLocked(id, layout, value);
}

uint64_t ParamStore::Get(uint16_t id, const ParamLayout& layout)
{
    std::lock_guard lock(mutex_);
    return GetLocked(id, layout).value_or(0);
}

// A return of 255 is also what a successful put of 255 gives, so that value alone cannot tell
// success from failure.
uint8_t ParamStore::PutU8(uint16_t id, uint8_t value) { return Put(id, kU8, value) ? value : 255; }

int16_t ParamStore::PutI16(uint16_t id, int16_t value)
{
    // Going through uint16_t stops sign extension into the 64-bit pattern: -2 is passed as 0xFFFE,
    // with the upper bits zero.
    Put(id, kI16, static_cast<uint16_t>(value));
    return value;
}

uint32_t ParamStore::PutU32(uint16_t id, uint32_t value)
{
    Put(id, kU32, value);
    return value;
}

float ParamStore::PutF32(uint16_t id, float value)
{
    // The bits are carried over unchanged; a plain conversion to an integer would lose the
    // fraction.
    Put(id, kF32, std::bit_cast<uint32_t>(value));
    return value;
}

double ParamStore::PutF64(uint16_t id, double value)
{
    Put(id, kF64, std::bit_cast<uint64_t>(value));
    return value;
}

uint8_t ParamStore::GetU8(uint16_t id) { return static_cast<uint8_t>(Get(id, kU8)); }
int16_t ParamStore::GetI16(uint16_t id) { return static_cast<int16_t>(Get(id, kI16)); }
uint32_t ParamStore::GetU32(uint16_t id) { return static_cast<uint32_t>(Get(id, kU32)); }
double ParamStore::GetF64(uint16_t id) { return std::bit_cast<double>(Get(id, kF64)); }

std::optional<uint8_t> ParamStore::GetU8Checked(uint16_t id)
{
    std::lock_guard lock(mutex_);
    // Get would turn a failure into 0 and would lock the mutex a second time, so GetLocked is
    // called directly.
    const std::optional<uint64_t> value = GetLocked(id, kU8);
    if (!value)
        return std::nullopt;
    return static_cast<uint8_t>(*value);
}

void ParamStore::HoldWrites(bool hold)
{
    std::lock_guard lock(mutex_);
    writesHeld_ = hold;
}

FirstStartState ParamStore::ReadFirstStartState()
{
    // No lock is taken here because GetU8Checked takes it. Keeping a failed read apart from a
    // wrong marker stops a bus fault from looking like a first start.
    const std::optional<uint8_t> marker = GetU8Checked(kFirstStartMarkerId);
    if (!marker)
        return FirstStartState::Unreadable;
    return *marker == kConfiguredMarker ? FirstStartState::Configured : FirstStartState::FirstStart;
}

int ParamStore::PutList(std::span<const ParamRecord> records)
{
    // Held for the whole list, so no put from another thread lands between two of its records.
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const ParamRecord& record : records) {
        if (record.type == kParamListEnd)
            break;
        // Counts records seen, not records stored: a u8, an unknown type and then the end record
        // give 2, even while writes are held.
        ++count;
        switch (record.type) {
        case kParamTypeU8: PutLocked(record.id, kU8, record.value & 0xFF); break;
        case kParamTypeI16: PutLocked(record.id, kI16, record.value & 0xFFFF); break;
        case kParamTypeU32: PutLocked(record.id, kU32, record.value & 0xFFFFFFFF); break;
        case kParamTypeF32: PutLocked(record.id, kF32, record.value & 0xFFFFFFFF); break;
        case kParamTypeF64: PutLocked(record.id, kF64, record.value); break;
        default: break;  // an unknown type is skipped but still counted
        }
    }
    return count;
}

int ParamStore::ClearImage()
{
    std::lock_guard lock(mutex_);
    // The image in memory is cleared first, so it has been cleared even when the save fails and -1
    // is returned.
    image_.Clear();
    return image_.Save() ? 0 : -1;
}

int ParamStore::ReloadImage()
{
    std::lock_guard lock(mutex_);
    return image_.Load() ? 0 : -1;
}

int ParamStore::SaveImage()
{
    std::lock_guard lock(mutex_);
    return image_.Save() ? 0 : -1;
}

int ParamStore::ClearImageHead()
{
    std::lock_guard lock(mutex_);
    // The file is read before the status is tested, so the test below judges the file as it is
    // now.
    if (!image_.Load())
        return -1;
    // Writing back a short file would make it whole with bytes it never held.
    if (image_.Status() != 0) {
        std::printf("Load File %s Error!\n", image_.Path().c_str());
        return -1;
    }
    image_.ClearHead();
    return image_.Save() ? 0 : -1;
}

bool ParamStore::BusOpen() const
{
    std::lock_guard lock(mutex_);
    return eeprom_.IsOpen();
}

bool ParamStore::TransferFailed() const
{
    std::lock_guard lock(mutex_);
    return transferFailed_;
}

int16_t ParamStore::ImageStatus() const
{
    std::lock_guard lock(mutex_);
    return image_.Status();
}
