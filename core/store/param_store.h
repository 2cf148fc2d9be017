#pragma once
// Settings kept across power cycles, addressed by a 16-bit parameter id. Ids 0..511 are
// EEPROM bytes (a value of n bytes takes n consecutive ids); ids 0x8000 + n are the 8-byte
// slots of the settings image file.

#include <bit>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "core/store/settings_image.h"

class I2cEeprom;
struct ParamLayout;

inline constexpr int16_t kParamTypeU8 = 0;
inline constexpr int16_t kParamTypeI16 = 1;
inline constexpr int16_t kParamTypeU32 = 2;
inline constexpr int16_t kParamTypeF32 = 3;
inline constexpr int16_t kParamTypeF64 = 5;
inline constexpr int16_t kParamListEnd = 255;

// One row of a page's parameter list. Rows of another type are skipped.
struct ParamRecord {
    int16_t type;
    uint16_t id;
    uint64_t value;  // the value's bits in its own type, from the low end

    static constexpr ParamRecord U8(uint16_t id, uint8_t value) { return {kParamTypeU8, id, value}; }
    static constexpr ParamRecord I16(uint16_t id, int16_t value)
    {
        return {kParamTypeI16, id, static_cast<uint16_t>(value)};
    }
    static constexpr ParamRecord U32(uint16_t id, uint32_t value) { return {kParamTypeU32, id, value}; }
    static constexpr ParamRecord F32(uint16_t id, float value)
    {
        return {kParamTypeF32, id, std::bit_cast<uint32_t>(value)};
    }
    static constexpr ParamRecord F64(uint16_t id, double value)
    {
        return {kParamTypeF64, id, std::bit_cast<uint64_t>(value)};
    }
    static constexpr ParamRecord End() { return {kParamListEnd, 0, 0}; }
};

// Parameter 0 holds this once the instrument has been set up.
inline constexpr uint16_t kFirstStartMarkerId = 0;
inline constexpr uint8_t kConfiguredMarker = 0x5A;

enum class FirstStartState {
    FirstStart,  // parameter 0 was read and is not the marker
    Configured,  // parameter 0 is the marker
    Unreadable,  // no bus, or the read failed: nothing is known
};

class ParamStore {
public:
    static constexpr char kDefaultImagePath[] = "Data/i2c.dat";

    // Reads the image file and opens the bus, saying on the console how each went.
    explicit ParamStore(I2cEeprom& eeprom, std::string imagePath = kDefaultImagePath);
    ParamStore(const ParamStore&) = delete;
    ParamStore& operator=(const ParamStore&) = delete;

    // 0 when the bus is open (already, or now); -1 when it cannot be opened.
    int OpenBus();

    // Each returns the value given; PutU8 returns 255 when it stores nothing (no bus, an
    // id outside both stores, no image). An image put keeps the value in memory even when
    // the file cannot be rewritten.
    uint8_t PutU8(uint16_t id, uint8_t value);
    int16_t PutI16(uint16_t id, int16_t value);
    uint32_t PutU32(uint16_t id, uint32_t value);
    float PutF32(uint16_t id, float value);
    double PutF64(uint16_t id, double value);

    // 0 when the value cannot be had (no bus, a failed transfer, an id outside both stores,
    // no image).
    uint8_t GetU8(uint16_t id);
    int16_t GetI16(uint16_t id);
    uint32_t GetU32(uint16_t id);
    double GetF64(uint16_t id);

    // The byte, or nothing when it cannot be had, so a stored 0 and a failure differ.
    std::optional<uint8_t> GetU8Checked(uint16_t id);
    FirstStartState ReadFirstStartState();

    // Stores the records in order up to the end record (or the end of the span); the
    // number of records before the end record, skipped ones included.
    int PutList(std::span<const ParamRecord> records);

    // 0, or -1 when the file cannot be read or written.
    int ClearImage();      // zeroes the image and rewrites the file
    int ReloadImage();     // reads the file again and sets the image status
    int SaveImage();       // rewrites the file from the image
    int ClearImageHead();  // reads the file, zeroes slots 0..101 and rewrites it; a short
                           // file is left as it is (-1)

    // While held, puts store nothing and gets read what was stored: settings applied only for
    // a moment, a measurement's, are never what a crash leaves behind.
    void HoldWrites(bool hold);

    bool BusOpen() const;
    // Whether any EEPROM transfer has failed since the store was made.
    bool TransferFailed() const;
    // 0 when the image was read whole; -1 when the file could not be opened; -2 when short.
    int16_t ImageStatus() const;

private:
    bool Put(uint16_t id, const ParamLayout& layout, uint64_t value);
    uint64_t Get(uint16_t id, const ParamLayout& layout);
    // The *Locked, *Eeprom and *Image helpers run with mutex_ held.
    bool PutLocked(uint16_t id, const ParamLayout& layout, uint64_t value);
    std::optional<uint64_t> GetLocked(uint16_t id, const ParamLayout& layout);
    bool PutEeprom(uint16_t id, const ParamLayout& layout, uint64_t value);
    std::optional<uint64_t> GetEeprom(uint16_t id, const ParamLayout& layout);
    bool PutImage(uint16_t id, const ParamLayout& layout, uint64_t value);
    std::optional<uint64_t> GetImage(uint16_t id, const ParamLayout& layout) const;
    int OpenBusLocked();

    I2cEeprom& eeprom_;
    mutable std::mutex mutex_;  // guards every field below and every bus transfer
    SettingsImage image_;
    bool transferFailed_ = false;
    bool writesHeld_ = false;
};
