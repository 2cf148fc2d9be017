/*
 * Plays an EEPROM on a plain file of fixed size, where a bank and an offset select one byte to
 * read or write in place. Open makes or checks the file, and transfers fail until it has
 * succeeded. One mutex guards the descriptor and the fault, so the control command can change the
 * fault between two transfers but not during one.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/atomic_file.h"
#include "platform/sim/devices/sim_eeprom.h"

namespace {

struct FaultName {
    SimEepromFault fault;
    std::string_view name;
};

constexpr FaultName kFaultNames[] = {
    {SimEepromFault::None, "none"},
    {SimEepromFault::Missing, "missing"},
    {SimEepromFault::Nak, "nak"},
};

// Fills the part with 0xFF, as erased cells read. The write is atomic because a file cut short
// would fail the size check in Open.
bool MakeBlankPart(const std::filesystem::path& file)
{
    std::string error;
    if (WriteFileAtomically(file, std::string(kSimEepromBytes, '\xFF'), error))
        return true;
    std::fprintf(stderr, "simulated EEPROM: %s\n", error.c_str());
    return false;
}

}  // namespace

std::optional<SimEepromFault> ParseSimEepromFault(std::string_view name)
{
    for (const auto& row : kFaultNames)
        if (row.name == name)
            return row.fault;
    return std::nullopt;
}

std::string_view SimEepromFaultName(SimEepromFault fault)
{
    for (const auto& row : kFaultNames)
        if (row.fault == fault)
            return row.name;
    return "none";
}

SimEeprom::SimEeprom(std::filesystem::path file, SimEepromFault fault) : file_(std::move(file)), fault_(fault) {}

bool SimEeprom::Open()
{
    std::lock_guard lock(mutex_);
    if (fd_.IsOpen())
        return true;
    if (fault_ == SimEepromFault::Missing)
        return false;
    std::error_code ignored;
    // An existing file keeps its contents; a blank part is made only when none is found.
    if (!std::filesystem::exists(file_, ignored) && !MakeBlankPart(file_))
        return false;
    UniqueFd fd(::open(file_.c_str(), O_RDWR | O_CLOEXEC));
    struct stat status {};
    if (!fd.IsOpen() || ::fstat(fd.Get(), &status) != 0) {
        std::fprintf(stderr, "simulated EEPROM: cannot open %s: %s\n", file_.c_str(), std::strerror(errno));
        return false;
    }
    // A file of another size is refused and left as it is, neither padded nor cut.
    if (status.st_size != static_cast<off_t>(kSimEepromBytes)) {
        std::fprintf(stderr, "simulated EEPROM: %s holds %lld bytes, not %zu\n", file_.c_str(),
                     static_cast<long long>(status.st_size), kSimEepromBytes);
        return false;
    }
    // Set only after the checks, so a failed Open leaves the device closed and the next call
    // starts over.
    fd_ = std::move(fd);
    return true;
}

bool SimEeprom::IsOpen() const
{
    std::lock_guard lock(mutex_);
    return fd_.IsOpen();
}

// The caller holds mutex_, since this reads both the descriptor and the fault.
std::optional<off_t> SimEeprom::CellOffset(uint8_t bank, uint8_t offset) const
{
    // Nak fails transfers but keeps the file open, so clearing the fault brings the device back
    // without another Open.
    if (!fd_.IsOpen() || fault_ == SimEepromFault::Nak)
        return std::nullopt;
    if (bank == kEepromLowBank)
        return offset;
    // The high bank follows the low one's 256 bytes: offset 16 in it is byte 272 of the file.
    if (bank == kEepromHighBank)
        return 256 + offset;
    return std::nullopt;
}

bool SimEeprom::WriteByte(uint8_t bank, uint8_t offset, uint8_t value)
{
    std::lock_guard lock(mutex_);
    const std::optional<off_t> cell = CellOffset(bank, offset);
    return cell && ::pwrite(fd_.Get(), &value, 1, *cell) == 1;
}

bool SimEeprom::ReadByte(uint8_t bank, uint8_t offset, uint8_t& value)
{
    std::lock_guard lock(mutex_);
    const std::optional<off_t> cell = CellOffset(bank, offset);
    return cell && ::pread(fd_.Get(), &value, 1, *cell) == 1;
}

void SimEeprom::SetFault(SimEepromFault fault)
{
    std::lock_guard lock(mutex_);
    fault_ = fault;
}

SimEepromFault SimEeprom::Fault() const
{
    std::lock_guard lock(mutex_);
    return fault_;
}

void RegisterEepromControl(ControlSocket& control, SimEeprom& eeprom)
{
    // The handler keeps a reference, so the EEPROM must outlive its registration.
    control.Register("eeprom", "the simulated EEPROM's fault; eeprom fault none|nak",
                     [&eeprom](std::span<const std::string> words) {
                         if (words.empty())
                             return ControlReply{{"fault " + std::string(SimEepromFaultName(eeprom.Fault()))}, {}};
                         const std::optional<SimEepromFault> fault =
                             words.size() == 2 && words[0] == "fault" ? ParseSimEepromFault(words[1]) : std::nullopt;
                         // Missing is refused here because it acts only in Open and would not take
                         // away a device that is already open.
                         if (!fault || *fault == SimEepromFault::Missing)
                             return ControlReply::Error("usage: eeprom [fault none|nak]");
                         eeprom.SetFault(*fault);
                         return ControlReply{{"fault " + std::string(SimEepromFaultName(*fault))}, {}};
                     });
}
