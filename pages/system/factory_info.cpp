#include "pages/system/factory_info.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>
#include <utility>

#include "core/fpga/fpga_bus.h"
#include "core/state/sys_run_state.h"
#include "platform/atomic_file.h"
#include "platform/fpga_registers.h"
#include "platform/read_up_to.h"
#include "platform/unique_fd.h"

namespace {

constexpr char kInformationFile[] = "Data/Information";
constexpr char kSerialFile[] = "SN.txt";

// Slot n belongs to key n.
constexpr std::array<std::string_view, FactoryInfo::kSlots> kFactoryKeys = {
    "[FACTORY]",     "[MODEL]",       "[HARDWARE]",    "[SOFTWARE]",    "[LOGIC]",
    "[DATE]",        "[CHANNEL]",     "[PROTOCOL]",    "[TYPE]",        "[CODE]",
    "[BANDWIDTH]",   "[SAMPLE]",      "[SALE]",        "[SERIAL]",      "[MANUFACTURER]",
    "[WEB]",         "[WEB_NAME]",    "[DEF]",         "[CH500uV]",     "[SALE_E]",
};

// Entry n is the hardware version of board id n.
constexpr std::array<std::string_view, 8> kBoardIdTexts = {
    "V1. 01. 0000", "V1. 02. 0000", "V1. 03. 0000", "V1. 04. 0000",
    "V1. 05. 0000", "V1. 06. 0000", "V1. 07. 0000", "V1. 08. 0000",
};

constexpr std::string_view kMakerName = "VELKO";
constexpr std::string_view kSerialTag = "[SERIAL]";
constexpr std::string_view kDefaultSerial = "0000000000000";

// The first bytes of a file, as far as they were had.
struct FileHead {
    enum class Outcome { Missing, CannotOpen, ShortRead, Read };
    Outcome outcome = Outcome::Missing;
    std::string bytes;
};

// The first min(file size, `limit`) bytes of `file`.
FileHead ReadHead(const std::filesystem::path& file, size_t limit)
{
    FileHead head;
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return head;
    // Read only: the identity must still be readable from a write-protected file.
    const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    head.outcome = FileHead::Outcome::CannotOpen;
    if (!fd.IsOpen())
        return head;
    head.bytes.resize(std::min(static_cast<size_t>(std::max<off_t>(status.st_size, 0)), limit));
    head.outcome = ReadUpTo(fd.Get(), head.bytes) == head.bytes.size() ? FileHead::Outcome::Read
                                                                        : FileHead::Outcome::ShortRead;
    return head;
}

// The value of the line that starts at `keyAt`: what follows its first blank, or the whole
// line without one; nothing when the bytes end before the line does.
std::optional<std::string_view> LineValue(std::string_view bytes, size_t keyAt)
{
    const size_t lineEnd = bytes.find('\n', keyAt);
    if (lineEnd == std::string_view::npos)
        return std::nullopt;
    const std::string_view line = bytes.substr(keyAt, lineEnd - keyAt);
    const size_t blank = line.find(' ');
    return blank == std::string_view::npos ? line : line.substr(blank + 1);
}

// The serial after the tag, past any blanks, up to the line end; nothing when a part is missing.
std::optional<std::string_view> SerialOfFile(std::string_view bytes)
{
    const size_t tagAt = bytes.find(kSerialTag);
    if (tagAt == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = bytes.substr(tagAt + kSerialTag.size());
    if (!rest.empty() && rest.front() == ' ') {
        const size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(start);
    }
    const size_t lineEnd = rest.find('\n');
    if (lineEnd == std::string_view::npos)
        return std::nullopt;
    return rest.substr(0, lineEnd);
}

}  // namespace

FactoryInfo::FactoryInfo(std::filesystem::path workDir, FpgaBus& bus, SysRunState& state)
    : workDir_(std::move(workDir)), bus_(bus), state_(state)
{
}

int FactoryInfo::ReadFactoryInfo()
{
    const FileHead head = ReadHead(workDir_ / kInformationFile, kFileBufferBytes);
    if (head.outcome == FileHead::Outcome::Missing || head.outcome == FileHead::Outcome::CannotOpen)
        return -1;
    slots_ = {};
    if (head.outcome == FileHead::Outcome::ShortRead)
        return 0;
    for (int slot = 0; slot < kSlots; ++slot) {
        // These two never come from this file.
        if (slot == kLogicSlot || slot == kSerialSlot)
            continue;
        const size_t keyAt = head.bytes.find(kFactoryKeys[static_cast<size_t>(slot)]);
        if (keyAt == std::string::npos)
            continue;
        const std::optional<std::string_view> value = LineValue(head.bytes, keyAt);
        // A line cut off by the end of what was read ends the whole reading.
        if (!value)
            return 0;
        Put(slot, *value);
    }
    ApplyBoardFacts();
    return 0;
}

void FactoryInfo::ApplyBoardFacts()
{
    // Without the board-id pins the file's text stays.
    const int boardId = bus_.ReadBoardId();
    if (boardId >= 0 && static_cast<size_t>(boardId) < kBoardIdTexts.size())
        Put(kHardwareSlot, kBoardIdTexts[static_cast<size_t>(boardId)]);

    const bool maker = Slot(kMakerSlot) == kMakerName;
    state_.SetMakerBrand(maker ? 1 : 0);
    state_.SetOemBrand(maker ? 0 : 1);

    const auto version = static_cast<uint16_t>(bus_.ReadReg(fpga_reg::kFpgaVersion));
    const auto build = static_cast<uint16_t>(bus_.ReadReg(fpga_reg::kFpgaBuild));
    std::array<char, kSlotBytes> text{};
    std::snprintf(text.data(), text.size(), "%d. %02d. %04d", version >> 8, version & 0xFF, build & 0xFF);
    Put(kLogicSlot, text.data());
}

int FactoryInfo::ReadSerialNumber()
{
    const FileHead head = ReadHead(workDir_ / kSerialFile, kFileBufferBytes - 1);
    if (head.outcome == FileHead::Outcome::CannotOpen)
        return -1;
    const std::optional<std::string_view> serial =
        head.outcome == FileHead::Outcome::Read ? SerialOfFile(head.bytes) : std::nullopt;
    Put(kSerialSlot, serial.value_or(kDefaultSerial));
    return serial ? 0 : -1;
}

int FactoryInfo::WriteSerialNumber(const char* serial, mode_t mode)
{
    if (serial == nullptr)
        return -1;
    std::array<char, kFileBufferBytes> line{};
    const int length = std::snprintf(line.data(), line.size(), "[SERIAL] %s\n", serial);
    // A line the reader could not take back whole is refused rather than cut.
    if (length < 0 || static_cast<size_t>(length) >= line.size())
        return -1;
    std::string error;
    if (!WriteFileAtomically(workDir_ / kSerialFile, std::string_view(line.data(), static_cast<size_t>(length)),
                             error, mode)) {
        std::printf("WriteSerialNumber: %s\n", error.c_str());
        return -1;
    }
    return 0;
}

std::string_view FactoryInfo::Slot(int n) const
{
    if (n < 0 || n >= kSlots)
        return {};
    return slots_[static_cast<size_t>(n)].data();
}

void FactoryInfo::SetSerial(std::string_view serial) { Put(kSerialSlot, serial); }

std::string FactoryInfo::GetIdentityText() const
{
    std::string text = "VELKO Technologies,";
    text.append(Slot(kModelSlot)).append(",").append(Slot(kSerialSlot)).append(",").append(Slot(kSoftwareSlot));
    return text;
}

std::string FactoryInfo::GetVersionText() const
{
    std::string text = "HW:";
    text.append(Slot(kHardwareSlot)).append(";SW:").append(Slot(kSoftwareSlot));
    text.append(";PD:").append(Slot(kDateSlot)).append(";ICV:").append(Slot(kProtocolSlot));
    return text;
}

void FactoryInfo::Put(int slot, std::string_view text)
{
    std::array<char, kSlotBytes>& target = slots_[static_cast<size_t>(slot)];
    target = {};
    std::copy_n(text.begin(), std::min(text.size(), target.size() - 1), target.begin());
}
