/*
 * Keeps the topic list as numbered lines and moves a cursor and a 12-line window over it. The
 * position is held in current_ and the topics' entryCursor; cursorLine_ and first_ are derived
 * from it, so the cursor moves in Step and Select end in Follow, while ShowTopic works out both
 * itself. Step takes one of three routes, by reading mode and by whether the current topic is
 * expanded, and Select switches between them. Reading depends on lineCount and scrollable, which
 * drawing the description fills in.
 */
#include "pages/help/help_browser.h"

#include <algorithm>
#include <utility>

namespace {

// A long description scrolls on while more than this many of its lines follow the first one
// shown.
constexpr int kReadingRoom = 11;

int EntryCount(const HelpTopic& topic) { return static_cast<int>(topic.entries.size()); }

int LinesOf(const HelpTopic& topic) { return 1 + (topic.expanded ? EntryCount(topic) : 0); }

}  // namespace

void HelpBrowser::Reset(std::vector<HelpTopic> topics)
{
    topics_ = std::move(topics);
    current_ = 0;
    reading_ = false;
    first_ = 1;
    cursorLine_ = 1;
}

int HelpBrowser::TotalLines() const
{
    int total = 0;
    for (const HelpTopic& topic : topics_)
        total += LinesOf(topic);
    return total;
}

int HelpBrowser::LineOfTopic(size_t topic) const
{
    int line = 1;
    for (size_t n = 0; n < topic; ++n)
        line += LinesOf(topics_[n]);
    return line;
}

HelpListLine HelpBrowser::LineAt(int line) const
{
    int start = 1;
    for (const HelpTopic& topic : topics_) {
        const int lines = LinesOf(topic);
        if (line >= start && line < start + lines)
            return {&topic, line - start};
        start += lines;
    }
    return {};
}

HelpEntry* HelpBrowser::CurrentEntry()
{
    if (topics_.empty())
        return nullptr;
    HelpTopic& topic = topics_[current_];
    if (!topic.expanded || topic.entryCursor < 1 || topic.entryCursor > EntryCount(topic))
        return nullptr;
    return &topic.entries[static_cast<size_t>(topic.entryCursor - 1)];
}

void HelpBrowser::Step(int step)
{
    if (topics_.empty())
        return;
    if (reading_)
        StepReading(step);
    else if (topics_[current_].expanded)
        StepExpanded(step);
    else
        StepCollapsed(step);
    Follow();
}

void HelpBrowser::StepReading(int step)
{
    HelpEntry* entry = CurrentEntry();
    if (entry == nullptr)
        return;
    const int first = entry->firstLine + step;
    // With lineCount 20, firstLine can rise to 8, since 20 - 8 = 12 is above 11; the step to 9
    // would leave 11 and is ignored.
    if (first < 0)
        entry->firstLine = 0;
    else if (entry->lineCount - first > kReadingRoom)
        entry->firstLine = first;
}

void HelpBrowser::StepExpanded(int step)
{
    HelpTopic& topic = topics_[current_];
    topic.entryCursor += step;
    if (topic.entryCursor < 0) {
        if (current_ == 0) {
            topic.entryCursor = 0;
            return;
        }
        HelpTopic& previous = topics_[--current_];
        // Going up enters the previous topic from below: on its last entry when expanded,
        // otherwise on its own line.
        previous.entryCursor = previous.expanded ? EntryCount(previous) : 0;
    } else if (topic.entryCursor > EntryCount(topic)) {
        if (current_ + 1 == topics_.size()) {
            topic.entryCursor = EntryCount(topic);
            return;
        }
        topics_[++current_].entryCursor = 0;
    }
}

void HelpBrowser::StepCollapsed(int step)
{
    const int last = static_cast<int>(topics_.size()) - 1;
    // The sum is made in int so that topic 0 with step -1 gives -1 and clamps to 0; in size_t it
    // would wrap to a huge index.
    current_ = static_cast<size_t>(std::clamp(static_cast<int>(current_) + step, 0, last));
    HelpTopic& topic = topics_[current_];
    if (topic.entryCursor < 0 || topic.entryCursor > EntryCount(topic))
        topic.entryCursor = 0;
}

void HelpBrowser::Select()
{
    if (topics_.empty())
        return;
    if (reading_) {
        reading_ = false;
        return;
    }
    const HelpEntry* entry = CurrentEntry();
    HelpTopic& topic = topics_[current_];
    if (entry != nullptr && entry->scrollable) {
        reading_ = true;
    } else if (topic.entryCursor == 0 && !topic.entries.empty()) {
        topic.expanded = !topic.expanded;
        topic.entryCursor = 0;
    }
    Follow();
}

bool HelpBrowser::ShowTopic(size_t topic)
{
    if (topic >= topics_.size())
        return false;
    current_ = topic;
    topics_[topic].entryCursor = 0;
    reading_ = false;
    cursorLine_ = LineOfTopic(topic);
    if (cursorLine_ < first_ || cursorLine_ > first_ + kHelpVisibleLines - 1) {
        const int total = TotalLines();
        // With 30 lines and the cursor line at 25, 30 <= 36 holds and the window starts at 19, so
        // it ends on the last line. With the cursor line at 10, the window starts at 10.
        first_ = total <= cursorLine_ + kHelpVisibleLines - 1 ? std::max(1, total - kHelpVisibleLines + 1)
                                                              : cursorLine_;
    }
    return true;
}

void HelpBrowser::Follow()
{
    const HelpTopic& topic = topics_[current_];
    cursorLine_ = LineOfTopic(current_) + (topic.expanded ? topic.entryCursor : 0);
    if (cursorLine_ < first_)
        first_ = cursorLine_;
    else if (cursorLine_ > first_ + kHelpVisibleLines - 1)
        first_ = cursorLine_ - (kHelpVisibleLines - 1);
}
