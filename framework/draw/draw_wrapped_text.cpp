// UTF-16 text broken into lines: the word wrap of DrawWideTextWrapped and the line breaking of
// DrawWideTextLines (help pages), which differ in their tests and in the characters that break.

#include <limits>

#include "core/state/sys_run_state.h"
#include "core/text/language_list.h"
#include "framework/draw/draw.h"
#include "framework/fonts/glyph_painter.h"

namespace {

constexpr int kLineSpacing = 22;

// From here on (CJK radicals, kana, ideographs, fullwidth forms) a line may break between any
// two characters, so each stands alone; every letter below belongs to words, so Polish ł and
// French œ never split a word.
constexpr char16_t kFirstStandAlone = 0x2E80;

// A run of the text: a word, a character standing alone, or one control character.
struct TextRun {
    enum class Kind { kWord, kAlone, kBlank, kLineFeed, kReturn, kForcedBreak, kEnd, kMissing };
    Kind kind = Kind::kEnd;
    int length = 0;     // code units
    int64_t width = 0;  // sum of advances
};

constexpr bool EndsWord(char16_t c)
{
    return c == u'\0' || c == u' ' || c == u'\r' || c == u'\n' || c >= kFirstStandAlone;
}

// The run at `pos`; the text ends at `limit` code units. With `backslashBreaks`, the two
// characters '\' 'n' are a forced line break.
TextRun NextRun(TextFont font, const char16_t* text, int pos, int limit, bool backslashBreaks)
{
    using Kind = TextRun::Kind;
    if (pos >= limit || text[pos] == u'\0')
        return {Kind::kEnd, 0, 0};
    const char16_t first = text[pos];
    if (first == u'\n')
        return {Kind::kLineFeed, 1, 0};
    if (first == u'\r')
        return {Kind::kReturn, 1, 0};
    if (first == u' ')
        return {Kind::kBlank, 1, 0};
    const auto isForcedBreak = [&](int at) {
        return backslashBreaks && text[at] == u'\\' && at + 1 < limit && text[at + 1] == u'n';
    };
    if (isForcedBreak(pos))
        return {Kind::kForcedBreak, 2, 0};
    if (first >= kFirstStandAlone) {
        const auto advance = GlyphAdvance(font.face, first);
        return advance ? TextRun{Kind::kAlone, 1, *advance} : TextRun{Kind::kMissing, 0, 0};
    }
    TextRun word{Kind::kWord, 0, 0};
    while (pos + word.length < limit && !EndsWord(text[pos + word.length]) &&
           !(word.length > 0 && isForcedBreak(pos + word.length))) {
        const auto advance = GlyphAdvance(font.face, text[pos + word.length]);
        if (!advance)
            break;
        word.width += *advance;
        ++word.length;
    }
    if (word.length == 0)
        word.kind = Kind::kMissing;
    return word;
}

}  // namespace

bool Draw::BreaksInsideWords() const
{
    if (!runState_)
        return false;
    int index = runState_->GetLanguageIndex();
    if (index < 0 || index >= static_cast<int>(kLanguageSlots))
        index = 0;
    return IsLanguageNonWestern(runState_->LanguageList(), index) == 1;
}

int Draw::DrawWideTextWrapped(int row, int col, const char16_t* text, int width, uint32_t colour, int layer)
{
    using Kind = TextRun::Kind;
    if (!text || width <= 0)
        return -1;
    const TextFont font = CurrentWideFont(fonts_);
    const PixelSurface surface = Layer(layer);
    const int64_t right = int64_t{col} + width;
    int pen = col;
    int lineRow = row;
    const auto newLine = [&] {
        pen = col;
        lineRow += kLineSpacing;
    };
    for (int pos = 0;;) {
        const TextRun run = NextRun(font, text, pos, std::numeric_limits<int>::max(), true);
        switch (run.kind) {
        case Kind::kEnd:
        case Kind::kLineFeed:
        case Kind::kReturn:
            return pen;
        case Kind::kMissing:
            return -1;
        case Kind::kForcedBreak:
            newLine();
            break;
        case Kind::kBlank:
        case Kind::kAlone:
        case Kind::kWord:
            if (pen + run.width > right)
                newLine();
            for (int i = pos; i < pos + run.length; ++i) {
                const auto next = PaintGlyph(surface, font.face, text[i], lineRow + font.pixelSize, pen, colour);
                if (!next)
                    return -1;
                pen = *next;
            }
            break;
        }
        pos += run.length;
    }
}

int Draw::DrawWideTextLines(int row, int col, const char16_t* text, int width, int length, int first, int count,
                            uint32_t colour, int layer)
{
    using Kind = TextRun::Kind;
    if (!text || length < 1)
        return 0;
    const TextFont font = CurrentWideFont(fonts_);
    const PixelSurface surface = Layer(layer);
    const bool breakInsideWords = BreaksInsideWords();
    const int64_t right = int64_t{col} + width;
    int line = 0;
    int pen = col;
    const auto newLine = [&] {
        pen = col;
        ++line;
    };
    // Lines outside first .. first + count - 1 are broken the same way but not drawn.
    const auto place = [&](char16_t c) {
        const bool shown = line >= first && int64_t{line} < int64_t{first} + count;
        std::optional<int> next;
        if (shown) {
            const int lineRow = row + (line - first) * kLineSpacing;
            next = PaintGlyph(surface, font.face, c, lineRow + font.pixelSize, pen, colour);
        } else if (const auto advance = GlyphAdvance(font.face, c)) {
            next = pen + *advance;
        }
        if (next)
            pen = *next;
        return next.has_value();
    };
    for (int pos = 0;;) {
        const TextRun run = NextRun(font, text, pos, length, false);
        switch (run.kind) {
        case Kind::kEnd:
            return line;
        case Kind::kMissing:
            return -1;
        case Kind::kLineFeed:
            newLine();
            break;
        case Kind::kReturn:
        case Kind::kForcedBreak:
            break;
        case Kind::kBlank:
        case Kind::kAlone:
        case Kind::kWord:
            if (pen + run.width >= right)
                newLine();
            for (int i = pos; i < pos + run.length; ++i) {
                if (breakInsideWords && run.kind == Kind::kWord &&
                    pen + GlyphAdvance(font.face, text[i]).value_or(0) >= right)
                    newLine();
                if (!place(text[i]))
                    return -1;
            }
            break;
        }
        pos += run.length;
    }
}
