/*
 * Extracts marked texts from UTF-16LE bytes into MeasureTexts. LoadMeasureTexts reads a bounded
 * number of bytes and hands them to ReadMeasureTexts, which takes the texts through one Scanner.
 * The scanner moves forward only, so the order of the loops must match the order of the texts in
 * the file.
 */
#include "measure/page/measure_texts.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr char16_t kNameMark = u'*';
constexpr char16_t kDescriptionMark = u'%';
constexpr char16_t kStatMark = u'&';

class Scanner {
public:
    explicit Scanner(std::span<const uint8_t> units) : units_(units) {}

    // The text after the next `mark`, up to the end of its line; false when there is none.
    bool Next(char16_t mark, std::u16string& out)
    {
        // Everything before the wanted mark is skipped, other marks included. If one description
        // is missing, the next item's '%' line is taken in its place and the shortage shows up
        // later.
        while (at_ < Count() && Unit(at_) != mark)
            ++at_;
        if (at_ >= Count())
            return false;
        ++at_;
        const size_t start = at_;
        // Marks inside the line are kept as text: "*A*B" gives "A*B". A mark directly before a
        // line end gives an empty text and still counts as found.
        while (at_ < Count() && Unit(at_) != u'\r' && Unit(at_) != u'\n')
            ++at_;
        out.clear();
        for (size_t i = start; i < at_; ++i)
            out.push_back(Unit(i));
        return true;
    }

private:
    size_t Count() const { return units_.size() / 2; }
    char16_t Unit(size_t i) const
    {
        return static_cast<char16_t>(units_[2 * i] | static_cast<unsigned>(units_[2 * i + 1]) << 8);
    }

    std::span<const uint8_t> units_;
    size_t at_ = 0;
};

constexpr size_t kByteOrderMarkBytes = 2;

}  // namespace

int ReadMeasureTexts(std::span<const uint8_t> file, MeasureTexts& texts)
{
    if (file.size() < kByteOrderMarkBytes || file.size() > kMostMeasureTextFileBytes || file.size() % 2 != 0)
        return -1;
    Scanner scanner(file.subspan(kByteOrderMarkBytes));
    for (size_t id = 0; id < texts.names.size(); ++id)
        if (!scanner.Next(kNameMark, texts.names[id]) || !scanner.Next(kDescriptionMark, texts.descriptions[id]))
            return -1;
    for (std::u16string& name : texts.statNames)
        if (!scanner.Next(kStatMark, name))
            return -1;
    for (std::u16string& extra : texts.extras)
        if (!scanner.Next(kNameMark, extra))
            return -1;
    return 0;
}

int LoadMeasureTexts(const std::string& path, MeasureTexts& texts)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return -1;
    std::vector<uint8_t> bytes;
    bytes.reserve(64 * 1024);
    char c = 0;
    // Reading stops one byte past the limit, which is enough for ReadMeasureTexts to refuse the
    // file by its size.
    while (bytes.size() <= kMostMeasureTextFileBytes && in.get(c))
        bytes.push_back(static_cast<uint8_t>(c));
    return ReadMeasureTexts(bytes, texts);
}
