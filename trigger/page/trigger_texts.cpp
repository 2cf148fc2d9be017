// The Trigger page's menu file and the two texts behind its entries: the title and the
// question of the overwrite pop-up.

#include <cstdio>
#include <vector>

#include "framework/draw/keo_draw.h"
#include "framework/menu/page_menu_path.h"
#include "framework/menu/sys_tools.h"
#include "trigger/page/trigger_page.h"

namespace {

constexpr std::string_view kMenuName = "Trigger";
constexpr char16_t kTextMark = u'*';
constexpr char16_t kByteOrderMark = 0xFEFF;
// A menu file of this page is a few tens of kilobytes; anything far larger is not one.
constexpr int64_t kMaxMenuFileBytes = 1 << 20;

constexpr uint32_t kPopupPicture = 149;
constexpr int kPopupRow = 130;
constexpr int kPopupColumn = 200;
constexpr int kTitleRow = 133;
constexpr int kTitleColumn = 203;
constexpr int kMessageRow = 170;
constexpr int kMessageColumn = 230;
constexpr int kMessageWidth = 350;
constexpr uint32_t kTextColour = 0xE6E6E6;
constexpr int kPopupFontSize = 2;
constexpr int kPopupLayer = 1;

// Line ends and trailing blanks belong to the file, not to the text.
std::u16string Trimmed(std::u16string_view text)
{
    // Only the end is trimmed; blanks at the start of a text are kept.
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == u'\r' || text[end - 1] == u'\n' || text[end - 1] == u' '))
        --end;
    return std::u16string(text.substr(0, end));
}

}  // namespace

// Reads the file as little-endian UTF-16: menu text, a mark, the title, a second mark, the
// message. A tail of "*Title\r\n*Message\r\n" gives "Title" and "Message". Later marks stay in the
// message, and `out` is written only when both marks are found.
bool ParseTriggerExtraTexts(std::span<const uint8_t> file, TriggerExtraTexts& out)
{
    std::u16string text;
    text.reserve(file.size() / 2);
    // The bound needs a full pair of bytes, so an odd byte at the end is ignored.
    for (size_t at = 0; at + 1 < file.size(); at += 2)
        text.push_back(static_cast<char16_t>(file[at] | file[at + 1] << 8));
    if (!text.empty() && text.front() == kByteOrderMark)
        text.erase(0, 1);
    const size_t first = text.find(kTextMark);
    if (first == std::u16string::npos)
        return false;
    const size_t second = text.find(kTextMark, first + 1);
    if (second == std::u16string::npos)
        return false;
    const std::u16string_view view(text);
    // The length leaves out both marks; two marks side by side give an empty title.
    out.title = Trimmed(view.substr(first + 1, second - first - 1));
    out.message = Trimmed(view.substr(second + 1));
    return true;
}

// Returns 0 on success and -1 on any failure. The texts are parsed into a local and moved over
// last, so a failed load keeps the previous title and message.
int32_t TaskForTrigger::LoadTriggerExtraTexts(const char* path)
{
    if (path == nullptr) {
        std::fputs("filename Null ", stdout);
        return -1;
    }
    const int64_t size = SysTools::FileSize(path);
    if (size < 0) {
        std::printf("Open %s failed!\n", path);
        return -1;
    }
    // Checked before the buffer is allocated, so the file size cannot force a huge allocation.
    if (size > kMaxMenuFileBytes) {
        std::printf("Read %s File Error! %lld \n", path, static_cast<long long>(size));
        return -1;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (SysTools::ReadFileExact(path, bytes) != size) {
        std::printf("Read %s File Error! %lld \n", path, static_cast<long long>(size));
        return -1;
    }
    TriggerExtraTexts texts;
    if (!ParseTriggerExtraTexts(bytes, texts))
        return -1;
    extraTexts_ = std::move(texts);
    return 0;
}

// Mode 0 loads the menu file and mode 1 reloads its text; any other mode is refused. Both then
// read the pop-up texts from the same file, and the return value reports only that last step.
int32_t TaskForTrigger::LoadTriggerMenuTexts(int mode)
{
    if (mode < 0 || mode > 1)
        return -1;
    const std::string path = PageMenuPath(services_.state, kMenuName);
    if (mode == 0) {
        Menu().LoadMenuFile(path.c_str(), block_.get());
    } else {
        Menu().ReloadMenuText(path.c_str(), block_.get());
        // The MultiScope limits are set after the reload and only in this mode. In 0xFFFC just
        // bits 0 and 1 are clear, in line with the option count of 2 set below.
        if (IsMultiScope()) {
            for (const int32_t typeItem : {trigger_item::kType, trigger_item::kPulseTypePara})
                Menu().SetOptionMask(typeItem, 0xFFFC);
            for (const int32_t twoOptions : {trigger_item::kType, trigger_item::kPulseTypeMain,
                                             trigger_item::kEdgeSource, trigger_item::kPulseSource})
                Menu().SetOptionCount(twoOptions, 2);
        }
    }
    return LoadTriggerExtraTexts(path.c_str());
}

void TaskForTrigger::DrawTriggerTextPopup()
{
    keo_draw& drawer = services_.drawer;
    // The picture goes first because the texts share its layer and would be covered by it. The
    // title starts 3 rows and 3 columns inside its corner, the message 40 rows and 30 columns, so
    // move them together.
    drawer.DrawPicture(kPopupRow, kPopupColumn, kPopupPicture, kPopupLayer);
    drawer.SetWideFontSize(kPopupFontSize);
    drawer.DrawWideText(kTitleRow, kTitleColumn, extraTexts_.title.c_str(), kTextColour, kPopupLayer);
    drawer.DrawWideTextWrapped(kMessageRow, kMessageColumn, extraTexts_.message.c_str(), kMessageWidth, kTextColour,
                               kPopupLayer);
}
