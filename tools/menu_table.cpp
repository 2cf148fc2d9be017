/*
 * Compiles a menu table into one UTF-16 menu file per language. A first pass finds the kind of
 * every row and gathers the reserved characters, a second checks the page structure and the texts,
 * and only then are files appended. The reserved characters must be complete before texts are
 * checked, because a reserve row may stand below the texts it restricts. The kinds run parallel to
 * the table's rows, so one index serves both.
 */
#include "tools/menu_table.h"

#include <array>
#include <optional>
#include <string_view>

#include "framework/menu/menu_block.h"
#include "tools/utf16_lines.h"

namespace {

enum class Kind { kPage, kItem, kLines, kEmpty, kOption, kTail, kReserve };

struct KindName {
    std::u16string_view name;
    Kind kind;
};
constexpr std::array<KindName, 7> kKinds{{
    {u"page", Kind::kPage},
    {u"item", Kind::kItem},
    {u"lines", Kind::kLines},
    {u"empty", Kind::kEmpty},
    {u"option", Kind::kOption},
    {u"tail", Kind::kTail},
    {u"reserve", Kind::kReserve},
}};

// How a multi-line label separates its lines in a cell: backslash, n.
constexpr std::u16string_view kLabelLineBreak = u"\\n";

constexpr size_t kFirstText = 1;

std::optional<Kind> KindOf(std::u16string_view cell)
{
    for (const KindName& entry : kKinds)
        if (entry.name == cell)
            return entry.kind;
    return std::nullopt;
}

// An empty slot counts towards its page's slots like the others, though it takes no options.
bool IsSlot(Kind kind) { return kind == Kind::kItem || kind == Kind::kLines || kind == Kind::kEmpty; }

// Tells whether cells from kFirstText on may be read by language. Rows of the other two kinds are
// too short for that, so callers ask before indexing.
bool HasLanguageColumns(Kind kind) { return kind != Kind::kEmpty && kind != Kind::kReserve; }

// The views point into the label, which must outlive them. A\nB gives "A" and "B", A\n gives "A"
// and an empty line, and an empty label gives one empty line.
std::vector<std::u16string_view> LabelLines(std::u16string_view label)
{
    std::vector<std::u16string_view> lines;
    for (size_t start = 0;;) {
        const size_t end = label.find(kLabelLineBreak, start);
        lines.push_back(label.substr(start, end == std::u16string_view::npos ? end : end - start));
        if (end == std::u16string_view::npos)
            return lines;
        start = end + kLabelLineBreak.size();
    }
}

// The kind of every row, each row's cell count and non-empty texts, and the characters the
// reserve rows set aside.
bool ReadKinds(const TextTable& table, std::span<const Language> languages, std::vector<Kind>& kinds,
               std::u16string& reserved, std::string& error)
{
    for (const TableRow& row : table.rows) {
        const auto kind = KindOf(row.cells[0]);
        if (!kind) {
            error = RowError(table, row.line, "unknown kind '" + Utf8Of(row.cells[0]) + "'");
            return false;
        }
        // With three languages a text row has 4 cells, a reserve row 2 and an empty row 1.
        const size_t cells = HasLanguageColumns(*kind) ? kFirstText + languages.size()
                             : *kind == Kind::kReserve ? 2
                                                       : 1;
        if (!HasCellCount(table, row, cells, error))
            return false;
        if (HasLanguageColumns(*kind) && !HasLanguageTexts(table, row, kFirstText, languages, error))
            return false;
        if (*kind == Kind::kReserve) {
            if (row.cells[1].empty()) {
                error = RowError(table, row.line, "empty reserve row");
                return false;
            }
            // Several reserve rows add up to one set that applies to the whole table.
            reserved += row.cells[1];
        }
        kinds.push_back(*kind);
    }
    return true;
}

// What the menu grammar cannot tell from a label, an option or a reserved character.
std::string TextFault(Kind kind, std::u16string_view text, std::u16string_view reserved)
{
    // Without reserve rows the set is empty and nothing is found. Tail texts are exempt, since
    // they are the lines meant for the page's own reader.
    const size_t at = text.find_first_of(reserved);
    if (at != std::u16string_view::npos && kind != Kind::kTail)
        return "reserved character '" + Utf8Of(text.substr(at, 1)) + "' in a menu text";
    // The file writes "$0" for an empty slot and "$^" for a line of a multi-line label, so a label
    // 0dB would come out as "$0dB" and start like an empty slot. Calling front() relies on
    // ReadKinds having refused empty texts.
    if (kind == Kind::kItem && (text.front() == u'0' || text.front() == u'^'))
        return "a label must not start with '" + Utf8Of(text.substr(0, 1)) + "'";
    // Only the exact text is refused: an option 0.5 is written as "@0.5" and differs from the
    // closing "@0".
    if (kind == Kind::kOption && text == u"0")
        return "an option \"0\" would end the option list";
    if (kind == Kind::kLines)
        for (const std::u16string_view line : LabelLines(text))
            if (line.empty())
                return "an empty line in a multi-line label";
    return {};
}

// Where the rows stand between pages, slots and the tail.
class MenuShape {
public:
    explicit MenuShape(const TextTable& table) : table_(table) {}

    // Takes the rows in table order. A page's slot count is checked when the next page starts, so
    // the caller must call ClosePage once more after the last row.
    bool Take(const TableRow& row, Kind kind, std::string& error)
    {
        if (kind == Kind::kPage) {
            if (tailSeen_)
                return Fail(row.line, "a page after the tail", error);
            // The finished page is checked before its slot count and line are overwritten below.
            if (!ClosePage(error))
                return false;
            if (++pages_ > kMenuPageCount)
                return Fail(row.line, "more than " + std::to_string(kMenuPageCount) + " pages", error);
            pageLine_ = row.line;
            slots_ = 0;
        }
        if (IsSlot(kind)) {
            if (pages_ == 0 || tailSeen_)
                return Fail(row.line, "a slot outside a page", error);
            ++slots_;
        }
        if (kind == Kind::kOption && !optionsAllowed_)
            return Fail(row.line, "an option without an item or lines slot above", error);
        if (kind == Kind::kTail)
            tailSeen_ = true;
        // Option and reserve rows leave the flag alone, so options may follow one another and a
        // reserve row may stand between them. A page, empty or tail row clears it.
        if (kind != Kind::kOption && kind != Kind::kReserve)
            optionsAllowed_ = kind == Kind::kItem || kind == Kind::kLines;
        return true;
    }

    bool ClosePage(std::string& error)
    {
        // Before the first page there is nothing to close. Otherwise the fault is reported at the
        // page's own row, not at the row where the count was found wrong.
        if (pages_ == 0 || slots_ == kItemsPerMenuPage)
            return true;
        return Fail(pageLine_,
                    "the page has " + std::to_string(slots_) + " slots, expected " +
                        std::to_string(kItemsPerMenuPage),
                    error);
    }

private:
    bool Fail(size_t line, const std::string& reason, std::string& error)
    {
        error = RowError(table_, line, reason);
        return false;
    }

    const TextTable& table_;
    int pages_ = 0;
    int slots_ = 0;
    size_t pageLine_ = 0;
    bool optionsAllowed_ = false;
    bool tailSeen_ = false;
};

// The menu file of the language whose texts are in cell `column`: "@0" CR LF closes every
// slot's option list, also that of an empty slot.
std::string MenuFileBytes(const TextTable& table, std::span<const Kind> kinds, size_t column)
{
    std::string bytes = Utf16FileStart();
    bool slotOpen = false;
    for (size_t index = 0; index < kinds.size(); ++index) {
        const Kind kind = kinds[index];
        // Skipped before the slot is closed, so that a reserve row among options does not end
        // their list early.
        if (kind == Kind::kReserve)
            continue;
        // Any row but an option ends the open slot. An item Gain with options 1x and 10x gives
        // "$Gain", "@1x", "@10x" and then "@0" ahead of the next row.
        if (kind != Kind::kOption && slotOpen)
            AppendUtf16Line(bytes, u"@0");
        slotOpen = slotOpen && kind == Kind::kOption;
        // An empty row has no cell at this column, so its text is left empty instead of being
        // read.
        const std::u16string_view text =
            HasLanguageColumns(kind) ? std::u16string_view(table.rows[index].cells[column]) : std::u16string_view();
        switch (kind) {
        case Kind::kPage:
            AppendUtf16Line(bytes, u"#", text);
            break;
        case Kind::kItem:
            AppendUtf16Line(bytes, u"$", text);
            slotOpen = true;
            break;
        case Kind::kLines:
            // The reader skips one unit after each further '$' too, so every line reads "$^".
            for (const std::u16string_view line : LabelLines(text))
                AppendUtf16Line(bytes, u"$^", line);
            slotOpen = true;
            break;
        case Kind::kEmpty:
            AppendUtf16Line(bytes, u"$0");
            slotOpen = true;
            break;
        case Kind::kOption:
            AppendUtf16Line(bytes, u"@", text);
            break;
        case Kind::kTail:
            AppendUtf16Line(bytes, text);
            break;
        case Kind::kReserve:
            break;
        }
    }
    // The last slot has no row after it to close it unless a tail follows.
    if (slotOpen)
        AppendUtf16Line(bytes, u"@0");
    return bytes;
}

}  // namespace

bool BuildMenuFiles(const TextTable& table, std::span<const Language> languages,
                    std::vector<GeneratedFile>& files, std::string& error)
{
    std::vector<Kind> kinds;
    std::u16string reserved;
    if (!ReadKinds(table, languages, kinds, reserved, error))
        return false;
    MenuShape shape(table);
    for (size_t index = 0; index < kinds.size(); ++index) {
        const TableRow& row = table.rows[index];
        if (!shape.Take(row, kinds[index], error))
            return false;
        if (!HasLanguageColumns(kinds[index]))
            continue;
        // Each language is checked on its own, since a translation can hold a reserved character
        // that the other texts do not.
        for (size_t column = kFirstText; column < row.cells.size(); ++column) {
            const std::string fault = TextFault(kinds[index], row.cells[column], reserved);
            if (!fault.empty()) {
                error = RowError(table, row.line, fault);
                return false;
            }
        }
    }
    // Checks the last page, which no further page row has closed.
    if (!shape.ClosePage(error))
        return false;

    // A table file Scale.tsv and a language English give Menu/English/ScaleEnglish.txt.
    const std::string page = std::filesystem::path(table.file).stem().string();
    for (size_t n = 0; n < languages.size(); ++n) {
        const std::string& name = languages[n].name;
        files.push_back({std::filesystem::path("Menu") / name / (page + name + ".txt"),
                         MenuFileBytes(table, kinds, kFirstText + n)});
    }
    return true;
}
