// The texts of a pass: the status prompt and the shutdown screen, the clock, the temperature
// diagnostics, the factory label and the knob hint.

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"
#include "framework/draw/temperature_diagnostics_source.h"
#include "framework/prompts/prompt_messages.h"
#include "platform/board_path.h"

namespace {

constexpr int kFrameLayer = 1;
constexpr int kBaseLayer = 2;
constexpr uint32_t kTextColour = 0xE6E6E6;

constexpr int kPromptWideFontSize = 2;
constexpr uint32_t kPromptBoxColour = 0x22252C;
constexpr int16_t kShutdownPrompt = 47;
constexpr const char* kShutdownPicture = "/home/user/Logo/Logo.bmp";

constexpr int kClockFontSize = 1;
constexpr uint32_t kClockColour = 0x808080;
constexpr int kClockCentreCol = 765;

constexpr int kFactoryFontSize = 4;
constexpr uint32_t kFactoryColour = 0x01F801;
constexpr std::array<const char*, 3> kFactoryLabels = {"Single Board", "Production Line", "Automation"};

constexpr int kKnobHintFontSize = 7;
constexpr int64_t kKnobHintMs = 1500;

constexpr int kScreenCentreCol = 400;

// The buffer limits a text to 95 characters; snprintf cuts longer ones and still terminates them.
// The arguments must match the format, as nothing checks them here.
template <typename... Args>
std::string Format(const char* format, Args... args)
{
    std::array<char, 96> text{};
    std::snprintf(text.data(), text.size(), format, args...);
    return text.data();
}

}  // namespace

// Returns true only for the shutdown prompt, which takes over the whole screen, flips and calls
// powerOff. DrawPromptOfPass turns that into the end of the pass. Other prompts are painted into
// the frame and left for the pass to flip.
bool keo_draw::DrawPrompt(const PromptView& prompt)
{
    SetWideFontSize(kPromptWideFontSize);
    // A missing message file leaves no text, only the box and its icon.
    const int width = prompt.text ? std::max(TextWidth(kWideText, prompt.text), 0) : 0;
    if (prompt.id == kShutdownPrompt) {
        DrawBmpFile(0, 0, BoardPath(kShutdownPicture).c_str(), kFrameLayer);
        if (prompt.text)
            DrawWideText(387, kScreenCentreCol - width / 2, prompt.text, kTextColour, kFrameLayer);
        // Flipped before powerOff is called, so that the picture is already on screen by then. The
        // callback may be unset.
        Flip();
        if (screen_.powerOff)
            screen_.powerOff();
        return true;
    }
    // The box grows with the text around a fixed centre. A width of 100 gives (100 + 35) / 2 = 67,
    // so the box starts at column 303 and is 175 wide, the icon sits at 305 and the text runs from
    // 350 to 450.
    FillRect(380, 370 - (width + 35) / 2, width + 75, 32, kPromptBoxColour, kFrameLayer);
    DrawPicture(386, 372 - (width + 35) / 2, prompt.icon, kFrameLayer);
    if (prompt.text)
        DrawWideText(384, kScreenCentreCol - width / 2, prompt.text, kTextColour, kFrameLayer);
    return false;
}

// Reads the time from the run info bytes and not from the clock interface. It draws into the base
// layer, which RedrawBaseAndMenu clears beforehand, and CopyBaseIntoFrame then carries the text
// into the frames.
void keo_draw::DrawClock()
{
    if (!state_)
        return;
    namespace sf = state_field;
    const auto field = [this](size_t index) {
        return Load<uint32_t>(state_->GetRunInfo()->bytes, sf::kClockStamp.At(index));
    };
    // These are element numbers of the clock stamp, so their order must match the order in which
    // its fields are stored.
    enum : size_t { kYear, kMonth, kDay, kHour, kMinute };
    // Month, day, hour and minute keep two digits.
    const std::string time = Format("%02u:%02u", field(kHour), field(kMinute));
    const std::string date = Format("%u.%02u.%02u", field(kYear), field(kMonth), field(kDay));
    SetFontSize(kClockFontSize);
    // Half the measured width is taken off the centre: a text 30 pixels wide starts at column 750.
    DrawText(449, kClockCentreCol - TextWidth(kNarrowText, time.c_str()) / 2, time.c_str(), kClockColour, kBaseLayer);
    DrawText(463, kClockCentreCol - TextWidth(kNarrowText, date.c_str()) / 2, date.c_str(), kClockColour, kBaseLayer);
}

// Each channel's values are fetched once, so all lines of a pass show the same reading. Without a
// temperature source nothing is drawn. DrawScreen calls this only while view_.tempFuncOn is set.
void keo_draw::DrawTempDiagnostics()
{
    if (!state_ || !screen_.temperatures)
        return;
    const ChannelTemperatureValues ch1 = screen_.temperatures->ChannelValues(0);
    const ChannelTemperatureValues ch2 = screen_.temperatures->ChannelValues(1);
    struct Line {
        int row;
        std::string text;
        uint32_t colour;
    };
    const std::array<Line, 8> lines{{
        {45,
         Format("SelfCaliTemp :  %.3f   CurrTemp : %.3f", static_cast<double>(state_->GetSelfCaliTemp()),
                static_cast<double>(state_->GetCurrTemp())),
         kTextColour},
        {85, Format("CH1-ADJ :  %d    CH2-ADJ :  %d", ch1.tempAdj, ch2.tempAdj), kTextColour},
        {105, Format("CH1-20V :  %d    CH2-20V :  %d", ch1.mean20V, ch2.mean20V), 0x01F801},
        {125, Format("CH1-1mv :  %d    CH2-1mv :  %d", ch1.mean1mV, ch2.mean1mV), 0xC70000},
        {145, Format("CH1_R :  %f    CH2-R :  %f", ch1.coeffA, ch2.coeffA), kTextColour},
        {165, Format("1-MVR :  %f    2-MVR :  %f", ch1.coeffB, ch2.coeffB), kTextColour},
        {185, Format("1-MV:  %f    2-MV :  %f", ch1.productB, ch2.productB), kTextColour},
        {205, state_->IsDebugMsgOn() == 1 ? "TempFunc : ON" : "TempFunc : OFF", kTextColour},
    }};
    for (const Line& line : lines)
        DrawText(line.row, 50, line.text.c_str(), line.colour, kFrameLayer);
}

void keo_draw::DrawFactoryLabel()
{
    const int mode = view_.factoryMode;
    // Modes 1 to 3 select labels 0 to 2. Mode 0 and any value outside the table have no label, and
    // this test also keeps the index below in range.
    if (mode < 1 || mode > static_cast<int>(kFactoryLabels.size()))
        return;
    SetFontSize(kFactoryFontSize);
    DrawText(430, 560, kFactoryLabels[static_cast<size_t>(mode - 1)], kFactoryColour, kFrameLayer);
}

// Shows a short hint after a knob turn, centred on the screen. It relies on DrawScreen having
// checked state_ and set passMs_.
void keo_draw::DrawKnobHint()
{
    uint16_t kind = 0;
    const uint64_t stamp = state_->GetKnobTurn(&kind);
    // A turn stamped 10000 is shown up to 11499 ms and gone at 11500. A negative pass time is
    // turned away before the cast to unsigned.
    if (passMs_ < 0 || static_cast<uint64_t>(passMs_) >= stamp + kKnobHintMs)
        return;
    // A kind other than 0 or 1 has no text and ends the method, as does an empty text.
    const std::string* text = kind == 0 ? &KnobHintScaleText() : kind == 1 ? &KnobHintTimebaseText() : nullptr;
    if (!text || text->empty())
        return;
    SetFontSize(kKnobHintFontSize);
    DrawText(320, kScreenCentreCol - TextWidth(kNarrowText, text->c_str()) / 2, text->c_str(), kTextColour,
             kFrameLayer);
}
