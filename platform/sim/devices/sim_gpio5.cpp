/*
 * Plays the pins of a serially configured FPGA and records the bit stream clocked into it.
 * Register writes end in DrivePins, which compares old and new pin levels; a clock rise there runs
 * ShiftIn, and eight shifts run StoreByte. A PROG_B change goes through WriteOther to OnProgB
 * first, which starts a new capture when the pin falls. Read32 derives the status pins from the
 * same levels and sync flag, and Close writes the capture and its record to disk. Nothing here
 * locks, so register calls must come from one thread at a time.
 */
#include "platform/sim/devices/sim_gpio5.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/atomic_file.h"

namespace {

using json = nlohmann::json;

constexpr uint32_t kSyncWord = 0xAA995566;
constexpr size_t kCaptureReserve = 3 * 1024 * 1024;

struct FaultName {
    SimGpio5Fault fault;
    std::string_view name;
};
constexpr FaultName kFaultNames[] = {
    {SimGpio5Fault::None, "none"}, {SimGpio5Fault::Open, "open"}, {SimGpio5Fault::Map, "map"}};

struct DoneName {
    SimDoneMode mode;
    std::string_view name;
};
constexpr DoneName kDoneNames[] = {
    {SimDoneMode::Sync, "sync"}, {SimDoneMode::Always, "always"}, {SimDoneMode::Never, "never"}};

// The row whose name the setting spells; nullptr for anything else.
template <typename Row, size_t N>
const Row* FindNamed(const Row (&table)[N], const json& setting)
{
    // get<std::string>() throws on a value that is not a string, so such a setting has to leave
    // before the search.
    if (!setting.is_string())
        return nullptr;
    const auto row = std::find_if(std::begin(table), std::end(table),
                                  [&](const Row& entry) { return entry.name == setting.get<std::string>(); });
    return row == std::end(table) ? nullptr : row;
}

}  // namespace

// Returns an empty string on success, otherwise the complaint. Settings are stored as they are
// met, so config may already be partly changed when an error comes back.
std::string ReadSimLoaderConfig(const json& value, SimLoaderConfig& config)
{
    if (!value.is_object())
        return "must be an object {\"fault\": \"none|open|map\", \"done\": \"sync|always|never\"}";
    for (const auto& [key, setting] : value.items()) {
        if (key == "fault") {
            const FaultName* row = FindNamed(kFaultNames, setting);
            if (row == nullptr)
                return "fault must be one of none|open|map";
            config.fault = row->fault;
        } else if (key == "done") {
            const DoneName* row = FindNamed(kDoneNames, setting);
            if (row == nullptr)
                return "done must be one of sync|always|never";
            config.done = row->mode;
        } else {
            return "unknown key \"" + key + "\"";
        }
    }
    return {};
}

json SimLoaderConfigJson(const SimLoaderConfig& config)
{
    // The result is dereferenced without an end check, so every enumerator needs a row in its name
    // table.
    const auto fault = std::find_if(std::begin(kFaultNames), std::end(kFaultNames),
                                    [&](const FaultName& entry) { return entry.fault == config.fault; });
    const auto done = std::find_if(std::begin(kDoneNames), std::end(kDoneNames),
                                   [&](const DoneName& entry) { return entry.mode == config.done; });
    return json{{"fault", fault->name}, {"done", done->name}};
}

SimGpio5::SimGpio5(std::filesystem::path root, SimLoaderConfig config, Clock& clock)
    : root_(std::move(root)), config_(config), clock_(clock)
{
    // clear() in OnProgB keeps this capacity, so the vector need not reallocate during a load
    // until a capture outgrows it.
    captured_.reserve(kCaptureReserve);
}

bool SimGpio5::Open()
{
    if (config_.fault == SimGpio5Fault::Open) {
        errno = EACCES;
        return false;
    }
    return true;
}

bool SimGpio5::Map()
{
    if (config_.fault == SimGpio5Fault::Map) {
        errno = EINVAL;
        return false;
    }
    return true;
}

uint32_t SimGpio5::Read32(uint32_t offset)
{
    // The bit loop's own register first: it is read three times a bit.
    if (offset == gpio5::kDataRegister) [[likely]]
        return dr_;
    switch (offset) {
    case gpio5::kDirectionRegister:
        return gdir_;
    case gpio5::kPadStatusRegister: {
        // Pins that are not outputs read as 0 here, apart from INIT_B and DONE, which are
        // computed: INIT_B follows the level of PROG_B, and DONE comes from DoneLevel.
        uint32_t pads = levels_ & gdir_;
        if ((levels_ & gpio5::kProgB) != 0)
            pads |= gpio5::kInitB;
        if (DoneLevel())
            pads |= gpio5::kDone;
        return pads;
    }
    default:
        return 0;
    }
}

void SimGpio5::Write32(uint32_t offset, uint32_t value)
{
    // The bit loop's writes: the data register, outputs only, PROG_B as it was.
    const bool plain = offset == gpio5::kDataRegister && ((value ^ dr_) & ~gdir_) == 0 &&
                       ((value ^ levels_) & gdir_ & gpio5::kProgB) == 0;
    if (!plain) [[unlikely]] {
        WriteOther(offset, value);
        return;
    }
    dr_ = value;
    // Output pins take the new value; the others keep their last level, so they can cause no edge
    // in DrivePins.
    DrivePins((levels_ & ~gdir_) | (value & gdir_));
}

void SimGpio5::WriteOther(uint32_t offset, uint32_t value)
{
    if (offset == gpio5::kDataRegister) {
        // A bit of a pin that is not an output drives nothing.
        if (((value ^ dr_) & ~gdir_) != 0)
            ++record_.directionErrors;
        // The whole word is kept, even bits that drive nothing now: a later direction write that
        // makes such a pin an output puts the stored bit on it.
        dr_ = value;
    } else if (offset == gpio5::kDirectionRegister) {
        gdir_ = value;
    } else {
        return;
    }
    const uint32_t levels = (levels_ & ~gdir_) | (dr_ & gdir_);
    // OnProgB runs before DrivePins so that a clock rise in the same write finds the capture
    // already reset or the first-clock timer already armed. levels_ still holds the old pins at
    // this point, hence the argument.
    if (((levels ^ levels_) & gpio5::kProgB) != 0)
        OnProgB(levels);
    DrivePins(levels);
}

// Runs three times a bit: only the shift does work beyond a few bit tests.
void SimGpio5::DrivePins(uint32_t levels)
{
    const uint32_t previous = levels_;
    levels_ = levels;
    const uint32_t changed = previous ^ levels;
    // Counts a DIN change only if CCLK was high both before and after the write; changing DIN
    // together with a clock edge is not counted.
    if ((changed & gpio5::kDin) != 0 && (previous & levels & gpio5::kCclk) != 0) [[unlikely]]
        ++record_.dinChangesWhileCclkHigh;
    // A bit that changed and is now set has risen. Rises while PROG_B is low are counted but shift
    // nothing in.
    if ((changed & levels & gpio5::kCclk) != 0) {
        ++record_.cclkRisingEdges;
        if ((levels & gpio5::kProgB) != 0)
            ShiftIn();
    }
}

void SimGpio5::OnProgB(uint32_t levels)
{
    const int64_t now = clock_.NowMs();
    // The fall discards the capture and any partial byte, while the counters in record_ run on
    // over all pulses. A pulse is counted at its rise, when its low time is known.
    if ((levels & gpio5::kProgB) == 0) {
        progBFellAtMs_ = now;
        captured_.clear();
        shift_ = 0;
        shiftBits_ = 0;
        lastFour_ = 0;
        synced_ = false;
        awaitingFirstClock_ = false;
        return;
    }
    ++record_.progBPulses;
    record_.progBLowMs = now - progBFellAtMs_;
    progBRoseAtMs_ = now;
    awaitingFirstClock_ = true;
}

void SimGpio5::ShiftIn()
{
    if (awaitingFirstClock_) [[unlikely]] {
        record_.progBHighToFirstClockMs = clock_.NowMs() - progBRoseAtMs_;
        awaitingFirstClock_ = false;
    }
    // The newest bit enters at the bottom, so the first ends up on top: 1,0,1,0,1,0,1,0 gives
    // 0xAA.
    shift_ = (shift_ << 1) | ((levels_ & gpio5::kDin) != 0 ? 1u : 0u);
    if (++shiftBits_ == 8) [[unlikely]]
        StoreByte();
}

void SimGpio5::StoreByte()
{
    const auto byte = static_cast<uint8_t>(shift_);
    captured_.push_back(byte);
    shift_ = 0;
    shiftBits_ = 0;
    // Older bytes move up and the oldest falls out: after AA 99 55 66 the word is 0xAA995566.
    // Since this runs once per whole byte, a sync word that is not aligned to the captured bytes
    // is not found. synced_ then holds until PROG_B falls.
    lastFour_ = (lastFour_ << 8) | byte;
    synced_ = synced_ || lastFour_ == kSyncWord;
}

bool SimGpio5::DoneLevel() const
{
    // While PROG_B is low the FPGA holds DONE low whatever the mode.
    if ((levels_ & gpio5::kProgB) == 0)
        return false;
    switch (config_.done) {
    case SimDoneMode::Always:
        return true;
    case SimDoneMode::Never:
        return false;
    case SimDoneMode::Sync:
        // PROG_B starts high, so bits can be captured before any pulse; a sync word seen then does
        // not raise DONE.
        return synced_ && record_.progBPulses > 0;
    }
    return false;
}

SimLoadRecord SimGpio5::Record() const
{
    // Partial bits, direction and DONE are taken from the live state at the time of the call;
    // record_ itself does not track them.
    SimLoadRecord record = record_;
    record.partialBits = shiftBits_;
    record.gdir = gdir_;
    record.done = DoneLevel();
    return record;
}

void SimGpio5::Close()
{
    std::string error;
    if (!WriteFiles(error))
        std::fprintf(stderr, "simulated FPGA loader: %s\n", error.c_str());
}

bool SimGpio5::WriteFiles(std::string& error) const
{
    const SimLoadRecord record = Record();
    const json load{
        {"bytes", captured_.size()},
        {"cclk_rising_edges", record.cclkRisingEdges},
        {"partial_bits", record.partialBits},
        {"prog_b_pulses", record.progBPulses},
        {"prog_b_low_ms", record.progBLowMs},
        {"prog_b_high_to_first_clock_ms",
         record.progBHighToFirstClockMs ? json(*record.progBHighToFirstClockMs) : json(nullptr)},
        {"din_changes_while_cclk_high", record.dinChangesWhileCclkHigh},
        {"direction_errors", record.directionErrors},
        {"gdir", record.gdir},
        {"done", record.done},
    };
    const std::filesystem::path folder = root_ / "sim";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string_view bytes(reinterpret_cast<const char*>(captured_.data()), captured_.size());
    // The record is written only after the bitstream succeeded, so a failure of the first leaves
    // the JSON file untouched.
    return WriteFileAtomically(folder / "fpga-bitstream.bin", bytes, error) &&
           WriteFileAtomically(folder / "fpga-load.json", load.dump(2) + "\n", error);
}
