// The decoded events into "/udisk/Storage/Decode/<name>.csv": refused without rows or disk,
// asked before an existing file is replaced, written whole or not at all.

#include <sys/stat.h>

#include <string>

#include "core/state/sys_run_state.h"
#include "core/text/system_printf.h"
#include "framework/prompts/prompt_messages.h"
#include "platform/atomic_file.h"
#include "platform/board_path.h"
#include "trigger/decode/decode_export.h"
#include "trigger/page/trigger_page.h"

namespace {

namespace item = trigger_item;
namespace type = trigger_type;

constexpr int32_t kSavedPrompt = 10;
constexpr int32_t kFailedPrompt = 11;
constexpr int32_t kNoDiskPrompt = 24;
constexpr int32_t kNoDataPrompt = 140;
constexpr int32_t kCancelItem = 301;
constexpr int32_t kDecodeSaveItem = 259;
constexpr int16_t kKeyboardClosed = 255;
constexpr int16_t kAskingOverwrite = 2;
constexpr int kFewestRs232Bits = 5;
constexpr unsigned kCsvMode = 0666;
constexpr char kDecodeFolder[] = "/udisk/Storage/Decode";

// True for files and directories alike. Any failure of stat counts as absent, not only a missing
// path.
bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

// The RS232 item holds an index that starts at 5 bits, so a value of 3 means 8 digits, while the
// SPI item is used as the digit count itself. Other buses get 8.
DecodeTextSettings TaskForTrigger::DecodeTextSettingsNow() const
{
    const int bus = DecodedBusType();
    int digits = 8;
    if (bus == type::kRs232)
        digits = ItemValue(item::kRs232DataWide) + kFewestRs232Bits;
    else if (bus == type::kSpi)
        digits = ItemValue(item::kSpiBitWide);
    return DecodeTextSettings{bus, ItemValue(item::kDisType), digits};
}

// The path is built anew from the confirmed name on each call, so the existence check and the
// later write agree only while that name stays the same.
std::string TaskForTrigger::DecodeCsvPath() const
{
    return BoardPath(std::string(kDecodeFolder) + "/" + nameKeyboard_.FileName() + ".csv");
}

// A return of -1 does not always mean failure: it is also returned when the overwrite question has
// been put up. The save then continues from AnswerOverwrite, which calls DecodeCsvExport directly.
int32_t TaskForTrigger::SaveDecodeCsv()
{
    if (decodeTables_->events.count == 0) {
        services_.prompts.Show(kNoDataPrompt);
        return -1;
    }
    if (!Exists(BoardPath("/udisk/"))) {
        services_.prompts.Show(kNoDiskPrompt);
        return -1;
    }
    if (!Exists(BoardPath(kDecodeFolder)))
        _SystemPrintf("mkdir -p %s", kDecodeFolder);
    if (Exists(DecodeCsvPath())) {
        AskOverwrite();
        return -1;
    }
    return DecodeCsvExport();
}

// The disk is checked here as well because AnswerOverwrite enters without passing through
// SaveDecodeCsv, and the disk may have been pulled while the question was open.
int32_t TaskForTrigger::DecodeCsvExport()
{
    if (services_.state.GetUDiskPresent() == 0) {
        services_.prompts.Show(kNoDiskPrompt);
        return -1;
    }
    // The settings are read once, before the loop, so the header and all lines follow the same bus
    // type and number format.
    const DecodeTextSettings settings = DecodeTextSettingsNow();
    std::string text = DecodeCsvHeader(settings.busType);
    const auto& events = decodeTables_->events;
    for (size_t row = 0; row < static_cast<size_t>(events.count); ++row)
        text += DecodeCsvLine(events.rows[row], settings);
    // The text is complete in memory before the file is touched, which lets a single atomic write
    // replace the old file.
    std::string error;
    if (!WriteFileAtomically(DecodeCsvPath(), text, error, kCsvMode)) {
        std::printf("Decode CSV: %s\n", error.c_str());
        services_.prompts.Show(kFailedPrompt);
        return -1;
    }
    services_.prompts.Show(kSavedPrompt);
    return 0;
}

void TaskForTrigger::AskOverwrite()
{
    Menu().SetPage(kCancelItem);
    nameKeyboardMode_ = kAskingOverwrite;
}

// The page and the keyboard mode are restored whichever answer was given and however the export
// ended; the export shows its own result prompt. Declining leaves the existing file untouched.
void TaskForTrigger::AnswerOverwrite(bool overwrite)
{
    if (overwrite)
        DecodeCsvExport();
    Menu().SetPage(kDecodeSaveItem);
    nameKeyboardMode_ = kKeyboardClosed;
}
