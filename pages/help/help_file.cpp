/*
 * Turns the help text into topics in two passes: the summary gives the names in order, then each
 * name forms the start and end markers between which the title and the entries are cut out. One
 * broken block rejects the whole text, so a caller does not get a partial list. Names are copied,
 * but titles and entry texts are views, so the buffer must outlive the topics; LoadHelpFile keeps
 * the two together in a HelpBook.
 */
#include "pages/help/help_file.h"

#include <algorithm>
#include <utility>

#include "framework/menu/utf16_text_file.h"

namespace {

constexpr std::u16string_view kSummaryStart = u"<Summary Start>";
constexpr std::u16string_view kSummaryEnd = u"<Summary End>";
constexpr std::u16string_view kTitleOpen = u"<#";
constexpr std::u16string_view kTitleClose = u"#>";
constexpr std::u16string_view kEntryOpen = u"<!";
constexpr std::u16string_view kEntryClose = u"!>";
constexpr char16_t kEntryMark = u'$';
constexpr auto npos = std::u16string_view::npos;

std::u16string_view WithoutReturn(std::u16string_view line)
{
    // Lines are split at the line feed alone, so a CR LF file leaves a return here; kept in a
    // topic name, it would spoil the markers built from that name.
    if (!line.empty() && line.back() == u'\r')
        line.remove_suffix(1);
    return line;
}

// The lines between the summary markers, or nothing when either is missing.
std::optional<std::vector<std::u16string_view>> SummaryLines(std::u16string_view text, size_t& summaryEnd)
{
    const size_t start = text.find(kSummaryStart);
    if (start == npos)
        return std::nullopt;
    const size_t end = text.find(kSummaryEnd, start + kSummaryStart.size());
    if (end == npos)
        return std::nullopt;
    // The topic blocks are searched from here on, so nothing inside the summary is taken for a
    // block's marker.
    summaryEnd = end + kSummaryEnd.size();
    std::vector<std::u16string_view> lines;
    const size_t firstBreak = text.find(u'\n', start);
    // The rest of the start marker's line is skipped. Without a line break, pos starts at end and
    // the list stays empty.
    for (size_t pos = firstBreak == npos ? end : firstBreak + 1; pos < end;) {
        const size_t lineEnd = text.find(u'\n', pos);
        if (lineEnd == npos || lineEnd > end)
            break;  // the text before "<Summary End>" on its own line is no topic
        lines.push_back(WithoutReturn(text.substr(pos, lineEnd - pos)));
        pos = lineEnd + 1;
    }
    return lines;
}

// Name "CH1" with kind "Start" gives "<CH1 Describe Start>".
std::u16string Marker(std::u16string_view name, std::u16string_view kind)
{
    std::u16string marker = u"<";
    marker.append(name).append(u" Describe ").append(kind).append(u">");
    return marker;
}

// The text between `open` and `close` after `from`, both before `limit`.
std::optional<std::u16string_view> Delimited(std::u16string_view text, size_t from, size_t limit,
                                             std::u16string_view open, std::u16string_view close, size_t& after)
{
    const size_t begin = text.find(open, from);
    if (begin == npos || begin >= limit)
        return std::nullopt;
    const size_t finish = text.find(close, begin + open.size());
    // The closing mark must fit completely before the limit, otherwise text of a following topic
    // could be taken in. The position in after is written on success alone.
    if (finish == npos || finish + close.size() > limit)
        return std::nullopt;
    after = finish + close.size();
    return text.substr(begin + open.size(), finish - begin - open.size());
}

// The entries of one topic block, from the title's end to its end line.
bool ReadEntries(std::u16string_view text, size_t from, size_t endLine, std::vector<HelpEntry>& entries)
{
    // Reaching kHelpMaxEntries is no failure: further entries of the block are left out and the
    // topic is kept.
    for (size_t pos = from; entries.size() < kHelpMaxEntries;) {
        const size_t mark = text.find(kEntryMark, pos);
        if (mark == npos || mark >= endLine)
            return true;
        size_t after = 0;
        const std::optional<std::u16string_view> body =
            Delimited(text, mark + 1, endLine, kEntryOpen, kEntryClose, after);
        if (!body)
            return false;
        // The name ends at a line break or at "<!", whichever comes first, so "$Scale" on its own
        // line and "$Scale<!" both give "Scale". Delimited has already found a "<!" after the
        // mark, so the smaller position is a real one.
        const size_t nameEnd = std::min(text.find_first_of(u"\r\n", mark + 1), text.find(kEntryOpen, mark + 1));
        const std::u16string_view name = text.substr(mark + 1, nameEnd - mark - 1);
        HelpEntry entry;
        entry.name = name.substr(0, kHelpNameUnits);
        entry.text = *body;
        entries.push_back(std::move(entry));
        // The search goes on behind "!>", so a '$' inside a description does not start a new
        // entry.
        pos = after;
    }
    return true;
}

}  // namespace

std::optional<std::vector<HelpTopic>> ParseHelpText(std::u16string_view text)
{
    size_t blocksStart = 0;
    const std::optional<std::vector<std::u16string_view>> names = SummaryLines(text, blocksStart);
    if (!names)
        return std::nullopt;
    std::vector<HelpTopic> topics;
    for (size_t n = 0; n < names->size() && n < kHelpMaxTopics; ++n) {
        HelpTopic topic;
        topic.name = (*names)[n].substr(0, kHelpNameUnits);
        // The name is cut before the marker is built, so a long one is searched by its first 63
        // units. Each search starts at blocksStart and not after the previous block, so the blocks
        // may stand in another order than the summary.
        const size_t start = text.find(Marker(topic.name, u"Start"), blocksStart);
        if (start == npos)
            return std::nullopt;
        const size_t endLine = text.find(Marker(topic.name, u"End"), start);
        if (endLine == npos)
            return std::nullopt;
        size_t afterTitle = 0;
        const std::optional<std::u16string_view> title =
            Delimited(text, start, endLine, kTitleOpen, kTitleClose, afterTitle);
        if (!title || !ReadEntries(text, afterTitle, endLine, topic.entries))
            return std::nullopt;
        topic.title = *title;
        topics.push_back(std::move(topic));
    }
    return topics;
}

std::optional<HelpBook> LoadHelpFile(const char* path)
{
    Utf16TextFile file = ReadUtf16TextFile(path);
    if (file.status != Utf16ReadStatus::kOk)
        return std::nullopt;
    HelpBook book;
    // The units move into the book before parsing, so the views point into the storage that the
    // book owns. Moving a vector hands over its allocation, which keeps them valid when the book
    // moves on.
    book.text = std::move(file.units);
    // The read ends the units with a NUL that is not part of the text.
    std::optional<std::vector<HelpTopic>> topics = ParseHelpText({book.text.data(), book.text.size() - 1});
    if (!topics)
        return std::nullopt;
    book.topics = std::move(*topics);
    return book;
}
