// The Help page's overlay: the frame, the topic list with its cursor box and scroll mark, and
// the text pane with the description under the cursor.

#include "framework/draw/keo_draw.h"
#include "pages/help/help_page.h"

namespace {

constexpr int kLayer = 1;
constexpr int kWideTextSize = 2;
constexpr uint32_t kTextColour = 0xE6E6E6;
constexpr uint32_t kCursorColour = 0x3399FF;
constexpr uint32_t kSeparatorColour = 0x6A6A6A;

constexpr uint32_t kFramePicture = 182;
constexpr uint32_t kReadingFramePicture = 183;
constexpr uint32_t kTextScrollPicture = 184;
constexpr uint32_t kListScrollPicture = 185;
constexpr uint32_t kCollapsedPicture = 179;
constexpr uint32_t kExpandedPicture = 180;
constexpr uint32_t kLeafPicture = 181;

constexpr int kFrameRow = 63;
constexpr int kFrameColumn = 58;
constexpr int kTextScrollRow = 87;
constexpr int kTextScrollTravel = 197;
constexpr int kTextScrollColumn = 656;

constexpr int kListRow = 116;
constexpr int kLineHeight = 22;
constexpr int kSeparatorColumn = 193;
constexpr int kSeparatorEndRow = 377;  // the line's last row is 376
constexpr int kListScrollColumn = 189;
constexpr int kListScrollTravel = 251;
// The cursor box spans the list from its left edge to the scroll mark.
constexpr int kCursorBoxColumn = 62;
constexpr int kCursorBoxWidth = kListScrollColumn - kCursorBoxColumn;
constexpr int kMarkRowOffset = 3;
constexpr int kTopicMarkColumn = 68;
constexpr int kTopicNameColumn = 78;
// Names are clipped at the separator: 78 + 115 for topics and 98 + 95 for entries both end at
// column 193.
constexpr int kTopicNameWidth = 115;
constexpr int kEntryMarkColumn = 78;
constexpr int kEntryNameColumn = 98;
constexpr int kEntryNameWidth = 95;

constexpr int kPaneRow = 89;
constexpr int kPaneColumn = 205;
// 205 + 450 ends at column 655, just left of the scroll mark's column 656.
constexpr int kPaneWidth = 450;
constexpr int kPaneLines = 13;
// A description whose last line is this one or later does not fit the pane.
constexpr int kScrollableLines = 13;

uint32_t TopicMark(const HelpTopic& topic)
{
    // Select does not expand a topic without entries, so such a topic carries the leaf mark
    // instead of a collapsed one.
    if (topic.entries.empty())
        return kLeafPicture;
    return topic.expanded ? kExpandedPicture : kCollapsedPicture;
}

}  // namespace

void TaskForHelp::DrawOverlay()
{
    keo_draw& drawer = services_.drawer;
    drawer.SetWideFontSize(kWideTextSize);
    // lineCount and scrollable still hold the values of the previous draw here, because
    // DrawDescription refreshes them at the end of this pass.
    const HelpEntry* reading = browser_.Reading() ? browser_.CurrentEntry() : nullptr;
    if (reading != nullptr && reading->scrollable) {
        drawer.DrawPicture(kFrameRow, kFrameColumn, kReadingFramePicture, kLayer);
        // A scrollable entry has a lineCount of at least 13, so the divisor is at least 1. Reading
        // stops at firstLine = lineCount - 12, which puts the mark at the full travel of 197. With
        // lineCount 20 and firstLine 4, the row is 87 + 4 * 197 / 8 = 185.
        const int travelLines = reading->lineCount - kHelpVisibleLines;
        const int row = kTextScrollRow + reading->firstLine * kTextScrollTravel / travelLines;
        drawer.DrawPicture(row, kTextScrollColumn, kTextScrollPicture, kLayer);
    } else {
        drawer.DrawPicture(kFrameRow, kFrameColumn, kFramePicture, kLayer);
    }
    if (browser_.TopicCount() == 0)
        return;
    drawer.DrawLine(kListRow, kSeparatorColumn, kSeparatorEndRow, kSeparatorColumn, kSeparatorColour, kLayer);
    DrawList();
    DrawDescription();
}

void TaskForHelp::DrawList()
{
    keo_draw& drawer = services_.drawer;
    const int total = browser_.TotalLines();
    const int cursor = browser_.CursorLine() - 1;
    const int steps = total <= kHelpVisibleLines ? kHelpVisibleLines - 1 : total - 1;
    const int markRow = kListRow + cursor * kListScrollTravel / steps;
    drawer.DrawPicture(markRow, kListScrollColumn, kListScrollPicture, kLayer);
    for (int line = browser_.FirstLine(); line < browser_.WindowEnd() && line <= total; ++line) {
        const int row = kListRow + (line - browser_.FirstLine()) * kLineHeight;
        // The box is filled before the mark and the name so that they are drawn over it.
        if (line == browser_.CursorLine())
            drawer.FillRect(row, kCursorBoxColumn, kCursorBoxWidth, kLineHeight, kCursorColour, kLayer);
        const HelpListLine shown = browser_.LineAt(line);
        if (shown.topic == nullptr)
            continue;
        if (shown.entry == 0) {
            drawer.DrawPicture(row + kMarkRowOffset, kTopicMarkColumn, TopicMark(*shown.topic), kLayer);
            drawer.DrawWideTextClipped(row, kTopicNameColumn, shown.topic->name.c_str(), kTopicNameWidth, kTextColour,
                                       kLayer);
        } else {
            const HelpEntry& entry = shown.topic->entries[static_cast<size_t>(shown.entry - 1)];
            drawer.DrawPicture(row + kMarkRowOffset, kEntryMarkColumn, kLeafPicture, kLayer);
            drawer.DrawWideTextClipped(row, kEntryNameColumn, entry.name.c_str(), kEntryNameWidth, kTextColour, kLayer);
        }
    }
}

void TaskForHelp::DrawDescription()
{
    keo_draw& drawer = services_.drawer;
    if (HelpEntry* entry = browser_.CurrentEntry()) {
        // The text is a view into the file's buffer with no NUL at its end, so its length is
        // passed along. The line count that comes back is stored in the entry, where StepReading
        // takes its limit from it and the next pass places the scroll mark.
        entry->lineCount = drawer.DrawWideTextLines(kPaneRow, kPaneColumn, entry->text.data(), kPaneWidth,
                                                    static_cast<int>(entry->text.size()), entry->firstLine, kPaneLines,
                                                    kTextColour, kLayer);
        // This is what lets Select enter reading: an entry that has not been drawn yet still has
        // scrollable false, so a press on it does nothing.
        entry->scrollable = entry->lineCount >= kScrollableLines;
    } else if (const HelpTopic* topic = browser_.CurrentTopic()) {
        // A title has no scroll state of its own and is shown from its first line.
        drawer.DrawWideTextLines(kPaneRow, kPaneColumn, topic->title.data(), kPaneWidth,
                                 static_cast<int>(topic->title.size()), 0, kPaneLines, kTextColour, kLayer);
    }
}
