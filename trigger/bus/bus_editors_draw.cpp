// The open bus editors as the overlay draws them: the panel with the bit rows on the left
// and the hexadecimal digits on the right for SPI, CAN and LIN; the byte row for I2C. The
// entry under the cursor is framed while the knob moves the cursor, underlined while it
// changes the value.

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <string>

#include "framework/draw/keo_draw.h"
#include "trigger/page/trigger_page.h"

namespace {

constexpr int kLayer = 1;
constexpr int kEditorFont = 5;
constexpr uint32_t kTextColour = 0xE6E6E6;
constexpr uint32_t kCursorColour = 0x11A2F5;
constexpr uint32_t kSeparatorColour = 0x2A2D34;
constexpr uint32_t kPanelPicture = 243;
constexpr uint32_t kExitPicture = 244;
constexpr uint32_t kExitSelectedPicture = 245;
constexpr uint32_t kI2cPanelPicture = 246;

constexpr int kPanelRow = 100;
constexpr int kPanelColumn = 60;
constexpr int kExitRow = 288;
constexpr int kExitColumn = 575;
constexpr int kSeparatorColumn = 515;
constexpr int kSeparatorEndRow = 320;
constexpr int kTitleRow = 105;
constexpr int kBinaryTitleColumn = 65;
constexpr int kHexTitleColumn = 520;

constexpr int kFirstLineRow = 135;
constexpr int kLineHeight = 22;
constexpr int kLastLineRow = 300;
// A full line of 29 bits in eight digit groups starts its last bit at 65 + 28 * 13 + 7 * 8 = 485,
// which keeps it left of the separator at column 515.
constexpr int kFirstBitColumn = 65;
constexpr int kBitPitch = 13;
constexpr int kDigitGap = 8;
constexpr int kFirstDigitColumn = 524;
constexpr int kDigitPitch = 14;
constexpr int kBitBoxWidth = 12;
constexpr int kDigitBoxWidth = 13;
constexpr int kBoxHeight = 18;
constexpr int kUnderlineDrop = 20;
// The most bits a line of the bit area holds before the separator.
constexpr int kLineBits = 29;

constexpr int kI2cPanelRow = 135;
constexpr int kI2cPanelColumn = 225;
constexpr int kI2cExitRow = 195;
constexpr int kI2cExitColumn = 530;
constexpr int kI2cByteRow = 140;
constexpr int kI2cNumberRow = 172;
constexpr int kI2cFirstColumn = 250;
constexpr int kI2cPitch = 60;
constexpr int kI2cBoxWidth = 45;
constexpr int kI2cUnderlineRow = 159;

// The cursor entry differs in colour as well as in its mark. The frame starts one row above and
// two columns left of the text so that it surrounds the glyph, while the underline starts at the
// text's own column.
void DrawEntry(keo_draw& drawer, int row, int column, const char* text, bool cursor, bool editing, int boxWidth)
{
    drawer.DrawText(row, column, text, cursor ? kCursorColour : kTextColour, kLayer);
    if (!cursor)
        return;
    if (editing)
        drawer.DrawLine(row + kUnderlineDrop, column, row + kUnderlineDrop, column + boxWidth, kCursorColour, kLayer);
    else
        drawer.DrawRect(row - 1, column - 2, boxWidth, kBoxHeight, kCursorColour, kLayer);
}

// Draws what the SPI, CAN and LIN editors have in common. It also selects the font that
// DrawPatternEditor relies on for its bits and digits, so it has to run before them.
void DrawEditorPanel(keo_draw& drawer, bool exitSelected)
{
    drawer.DrawPicture(kPanelRow, kPanelColumn, kPanelPicture, kLayer);
    drawer.DrawPicture(kExitRow, kExitColumn, exitSelected ? kExitSelectedPicture : kExitPicture, kLayer);
    drawer.DrawLine(kPanelRow, kSeparatorColumn, kSeparatorEndRow, kSeparatorColumn, kSeparatorColour, kLayer);
    drawer.SelectFont(kEditorFont);
    drawer.DrawText(kTitleRow, kBinaryTitleColumn, "Binary ", kTextColour, kLayer);
    drawer.DrawText(kTitleRow, kHexTitleColumn, "Hex ", kTextColour, kLayer);
}

// Bits and digits of whole words, as many words a line as the bit area holds.
void DrawPatternEditor(keo_draw& drawer, const TwoAreaEditor& editor, const SpiFrame& frame, std::span<const uint8_t> bits,
                       const SpiDigits& digits)
{
    DrawEditorPanel(drawer, editor.exitFlag != 0);
    // Words are not split between lines. A width of 8 gives 29 / 8 = 3 words a line and a width of
    // 29 gives one; a wider word would give 0, which the outer max raises to 1. The inner max
    // keeps a width of 0 from dividing by zero.
    const int wordsPerLine = std::max(1, kLineBits / std::max(frame.width, 1));
    const bool editing = editor.editMode != 0;
    // Runs through the whole pattern alongside the digits and is not reset at a new line; the
    // inner loop advances it by the bits of each digit.
    int bit = 0;
    for (int digit = 0; digit < frame.Digits(); ++digit) {
        const int word = digit / frame.DigitsPerWord();
        const int line = word / wordsPerLine;
        const int row = kFirstLineRow + line * kLineHeight;
        if (row > kLastLineRow)
            break;
        const int digitInLine = digit - line * wordsPerLine * frame.DigitsPerWord();
        const int bitInLine = bit - line * wordsPerLine * frame.width;
        const uint8_t value = digits[static_cast<size_t>(digit)];
        // The mask keeps the index inside the 16 characters whatever the digit holds; the
        // don't-care value is tested first because it has a sign of its own.
        const std::array<char, 2> digitText{value == kDontCareDigit ? '$' : "0123456789ABCDEF"[value & 0xFu], 0};
        // Area 0 is the digits and area 1 the bits, each with its own cursor. While the exit
        // button is selected, neither area shows one.
        DrawEntry(drawer, row, kFirstDigitColumn + digitInLine * kDigitPitch, digitText.data(),
                  editor.exitFlag == 0 && editor.area == 0 && editor.digitCursor == digit, editing, kDigitBoxWidth);
        // The digit's bits are drawn under the same line numbering as the digit. The size test
        // stops at the end of the bit span even if the frame asks for more.
        for (int i = 0; i < frame.BitsOfDigit(digit) && bit < static_cast<int>(bits.size()); ++i, ++bit) {
            const uint8_t state = bits[static_cast<size_t>(bit)];
            // A state above 1 is neither 0 nor 1 and is shown as X.
            const std::array<char, 2> bitText{state > 1 ? 'X' : static_cast<char>('0' + state), 0};
            // The gap is added once per preceding digit, which groups the bits by digit. In the
            // example above, the first bit of digit 7 lands at 65 + 4 * 13 + 8 = 125.
            const int column = kFirstBitColumn + (bitInLine + i) * kBitPitch + digitInLine * kDigitGap;
            DrawEntry(drawer, row, column, bitText.data(), editor.exitFlag == 0 && editor.area == 1 && editor.bitCursor == bit,
                      editing, kBitBoxWidth);
        }
    }
}

}  // namespace

// Reads the editor states and draws from them without changing them. The SPI, CAN and LIN editors
// share one panel layout, so two open at once would be drawn over each other; CloseBusEditors
// closes them together.
void TaskForTrigger::DrawBusEditors()
{
    keo_draw& drawer = services_.drawer;
    if (spiUnit_.editor.open != 0)
        DrawPatternEditor(drawer, spiUnit_.editor, CurrentSpiFrame(), busPatterns_.spiBits, spiUnit_.digits);
    for (const BusPattern pattern : kBusPatterns) {
        const PatternView view = View(pattern);
        if (view.editor.open != 0)
            DrawPatternEditor(drawer, view.editor, BusPatternFrame(pattern), view.bits, view.digits);
    }
    const PopupEditor& i2c = i2cUnit_.editor;
    // The I2C part comes last because of this return: drawing added below it would be skipped
    // while the I2C editor is closed.
    if (i2c.open == 0)
        return;
    drawer.DrawPicture(kI2cPanelRow, kI2cPanelColumn, kI2cPanelPicture, kLayer);
    drawer.DrawPicture(kI2cExitRow, kI2cExitColumn, i2c.exitFlag != 0 ? kExitSelectedPicture : kExitPicture, kLayer);
    // This panel does not go through DrawEditorPanel, so it selects the font itself.
    drawer.SelectFont(kEditorFont);
    for (size_t i = 0; i < I2cDataCount(); ++i) {
        std::array<char, 12> text{};
        // The extra 0 pads a single digit: 5 becomes "0x05 " and 0xA5 becomes "0xA5 ".
        std::snprintf(text.data(), text.size(), busPatterns_.i2cData[i] <= 0xF ? "0x0%X " : "0x%X ", busPatterns_.i2cData[i]);
        const int column = kI2cFirstColumn + static_cast<int>(i) * kI2cPitch;
        const bool cursor = i2c.exitFlag == 0 && i2c.cursor == static_cast<int>(i);
        drawer.DrawText(kI2cByteRow, column, text.data(), cursor ? kCursorColour : kTextColour, kLayer);
        drawer.DrawText(kI2cNumberRow, column, std::to_string(i + 1).c_str(), kTextColour, kLayer);
        // The marks are drawn here and not by DrawEntry because the underline sits at row 159, one
        // above the 160 that kUnderlineDrop would give.
        if (cursor && i2c.editMode != 0)
            drawer.DrawLine(kI2cUnderlineRow, column, kI2cUnderlineRow, column + kI2cBoxWidth, kCursorColour, kLayer);
        else if (cursor)
            drawer.DrawRect(kI2cByteRow - 1, column - 2, kI2cBoxWidth, kBoxHeight, kCursorColour, kLayer);
    }
}
