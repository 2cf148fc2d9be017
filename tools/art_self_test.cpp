// The self-test screens: a drawing of the front panel, key by key (not pressed and pressed),
// its LEDs lit and unlit, and the plain colours of the screen test.

#include <array>
#include <string_view>
#include <utility>

#include "framework/draw/test_screen_tables.h"
#include "tools/art_shapes.h"
#include "tools/picture_art.h"
#include "tools/picture_style.h"

namespace {

namespace ts = test_screen;

constexpr int kLabelSize = 11;

// Labels of the key shapes, in shape order; the arrow and push keys are drawn, not labelled.
constexpr std::array<std::string_view, ts::kShapeCount> kShapeLabels = {
    "MENU", "F", "PAGE", "CH1", "CH2", "REF", "MATH", "HORI", "TRIG", "FORCE", "MODE", "RUN", "SINGLE",
    "AUTO", "MEAS", "CURS", "ACQ", "DISP", "SAVE", "UTIL", "", "", "", "", "HOME", "PRINT",
};

// A chevron pointing left (-1) or right (+1) in the middle of the canvas.
void Chevron(Canvas& canvas, int direction, uint32_t ink)
{
    const double r = canvas.Height() / 2.0;
    const double c = canvas.Width() / 2.0;
    const double tip = c + 4.0 * direction;
    canvas.FillPolygon({{r - 6, c - 4.0 * direction}, {r, tip}, {r + 6, c - 4.0 * direction}}, ink);
}

// A round button with its mark: a chevron, or a dot for the push keys.
void RoundKey(Canvas& canvas, ts::Shape shape, uint32_t fill, uint32_t ink)
{
    const double c = canvas.Width() / 2.0;
    canvas.FillDisc(c, c, c - 1, fill);
    if (shape == ts::kLeftShape)
        Chevron(canvas, -1, ink);
    else if (shape == ts::kRightShape)
        Chevron(canvas, 1, ink);
    else
        canvas.Ring(c, c, c / 2.5, 1.6, ink);
}

void Key(Canvas& canvas, ts::Shape shape, uint32_t fill, uint32_t ink)
{
    if (shape == ts::kLeftShape || shape == ts::kRightShape || shape == ts::kPushShape) {
        RoundKey(canvas, shape, fill, ink);
        return;
    }
    const std::string_view label = kShapeLabels[static_cast<size_t>(shape)];
    if (label.empty())
        canvas.FillRoundRect(0, 1, canvas.Width() - 1, canvas.Height(), 5, fill);
    else
        DrawTag(canvas, fill, label, ink, kLabelSize);
}

template <int Shape>
void KeyUp(Canvas& canvas)
{
    Key(canvas, static_cast<ts::Shape>(Shape), style::kButton, style::kInk);
}

template <int Shape>
void KeyDown(Canvas& canvas)
{
    Key(canvas, static_cast<ts::Shape>(Shape), style::kAccent, 0xFFFFFF);
}

template <size_t... Shape>
constexpr std::array<PictureArt, 2 * sizeof...(Shape)> KeyArt(std::index_sequence<Shape...>)
{
    return {{PictureArt{static_cast<uint16_t>(ts::kKeyUp + Shape), &KeyUp<Shape>}...,
             PictureArt{static_cast<uint16_t>(ts::kKeyDown + Shape), &KeyDown<Shape>}...}};
}

// A lit LED over its key: the key in the LED's colour.
template <int Shape, uint32_t Colour>
void LitKey(Canvas& canvas)
{
    Key(canvas, static_cast<ts::Shape>(Shape), Colour, style::kInkDark);
}

template <uint32_t Colour>
void Dot(Canvas& canvas)
{
    const double c = canvas.Width() / 2.0;
    canvas.FillDisc(c, c, c - 0.5, Colour);
}

template <uint32_t Colour>
void Fill(Canvas& canvas)
{
    canvas.FillRect(0, 0, canvas.Width(), canvas.Height(), Colour);
}

constexpr uint32_t kLedOff = 0x3A3F48;
constexpr uint32_t kLedGreen = style::kGood;
constexpr uint32_t kLedRed = style::kBad;
constexpr uint32_t kLedAmber = style::kWarn;

constexpr std::array<PictureArt, 22> kLedAndColourArt = {{
    {ts::kMultiLedOff, &Dot<kLedOff>},
    {ts::kModeLedOff, &Dot<kLedOff>},
    {320, &LitKey<ts::kRunStopShape, kLedGreen>},
    {321, &LitKey<ts::kRunStopShape, kLedRed>},
    {ts::kRunStopAllLit, &LitKey<ts::kRunStopShape, kLedAmber>},
    {323, &LitKey<ts::kSingleShape, kLedAmber>},
    {324, &Dot<kLedGreen>},
    {326, &LitKey<ts::kRefShape, style::kRefA>},
    {327, &LitKey<ts::kMathShape, style::kMath>},
    {330, &LitKey<ts::kCh2Shape, style::kCh2>},
    {331, &LitKey<ts::kCh1Shape, style::kCh1>},
    {332, &LitKey<ts::kLeftShape, style::kAccent>},
    {333, &LitKey<ts::kPlainShape, style::kAccent>},
    {334, &LitKey<ts::kRightShape, style::kAccent>},
    {335, &Dot<kLedGreen>},
    {336, &LitKey<ts::kCursorShape, style::kAccent>},
    {337, &LitKey<ts::kPlainShape, style::kAccent>},
    {339, &Fill<0x000000>},
    {340, &Fill<0xFF0000>},
    {341, &Fill<0x00FF00>},
    {342, &Fill<0x0000FF>},
    {343, &Fill<0xFFFFFF>},
}};

constexpr auto kKeyArt = KeyArt(std::make_index_sequence<ts::kShapeCount>());

constexpr std::array<PictureArt, kKeyArt.size() + kLedAndColourArt.size()> JoinArt()
{
    std::array<PictureArt, kKeyArt.size() + kLedAndColourArt.size()> all{};
    size_t i = 0;
    for (const PictureArt& art : kKeyArt)
        all[i++] = art;
    for (const PictureArt& art : kLedAndColourArt)
        all[i++] = art;
    return all;
}

constexpr auto kSelfTestArt = JoinArt();

}  // namespace

std::span<const PictureArt> SelfTestArt()
{
    return kSelfTestArt;
}
