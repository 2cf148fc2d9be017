#pragma once
// The help browser's list and cursor: the topics, each one line followed by a line per entry
// while expanded (lines numbered from 1), a window of 12 visible lines, and the reading mode
// in which the knob scrolls a long description instead of moving the cursor.

#include <cstddef>
#include <vector>

#include "pages/help/help_file.h"

inline constexpr int kHelpVisibleLines = 12;

// What stands on one list line.
struct HelpListLine {
    const HelpTopic* topic = nullptr;  // null past the last line
    int entry = 0;                     // 0 the topic itself, n its entry n
};

class HelpBrowser {
public:
    // Starts over with these topics (none: an empty browser), all collapsed, the cursor on
    // the first topic.
    void Reset(std::vector<HelpTopic> topics);

    // Knob steps: +1 down the list (or the text), -1 up.
    void Step(int step);
    // The knob's press: leaves or enters reading, or expands and collapses a topic.
    void Select();
    // Puts the cursor on topic `topic` with the least scrolling that shows it; false when
    // there is no such topic.
    bool ShowTopic(size_t topic);

    size_t TopicCount() const { return topics_.size(); }
    bool Reading() const { return reading_; }
    int FirstLine() const { return first_; }
    int WindowEnd() const { return first_ + kHelpVisibleLines; }
    int CursorLine() const { return cursorLine_; }
    int TotalLines() const;
    HelpListLine LineAt(int line) const;

    // The description the text pane shows: the cursor's entry, or null on a topic line (the
    // pane then shows the topic's title).
    HelpEntry* CurrentEntry();
    const HelpTopic* CurrentTopic() const { return topics_.empty() ? nullptr : &topics_[current_]; }

private:
    int LineOfTopic(size_t topic) const;
    void StepReading(int step);
    void StepExpanded(int step);
    void StepCollapsed(int step);
    // The cursor line again, and the window moved as little as shows it.
    void Follow();

    std::vector<HelpTopic> topics_;
    size_t current_ = 0;
    bool reading_ = false;
    int first_ = 1;
    int cursorLine_ = 1;
};
