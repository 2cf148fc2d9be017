// The trigger box of the top bar: source, type mark, type and coupling, and the level.

#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/text/unit_scaling.h"
#include "framework/draw/keo_draw.h"
#include "framework/draw/readout_layout.h"
#include "framework/draw/readout_texts.h"
#include "framework/draw/trigger_readout.h"
#include "framework/draw/vertical_readout.h"
#include "framework/menu/sys_tools.h"

namespace {

constexpr int kBoxColumn = 613;
constexpr uint32_t kExtSourcePicture = 87;
constexpr std::array<uint32_t, 6> kSourcePictures{82, 83, 86, 87, 86, 87};

namespace trigger_type {
constexpr int kEdge = 0;
constexpr int kPulse = 1;
constexpr int kVideo = 2;
constexpr int kSlewRate = 3;
constexpr int kRunt = 4;
constexpr int kDelay = 6;
constexpr int kDuration = 8;
constexpr int kSetupHold = 9;
constexpr int kPattern = 11;
}  // namespace trigger_type

constexpr int kBetweenCondition = 2;

int SlopeGlyph(int slope) { return slope == 0 ? 9 : 10; }

bool HasTwoSources(int type) { return type == trigger_type::kDelay || type == trigger_type::kSetupHold; }
// A range test, so it also takes in type 5, which has no constant above.
bool HasTwoLevels(int type) { return type >= trigger_type::kSlewRate && type <= trigger_type::kDelay; }

// Returns 0 for a source without a picture, which drawSource takes as nothing to draw. The
// external source is folded to entry 0 here, so DrawTriggerBox chooses kExtSourcePicture itself
// where it wants that one.
uint32_t SourcePicture(int source)
{
    if (source == trigger_source::kExt)
        source = 0;
    if (source < 0 || source >= static_cast<int>(kSourcePictures.size()))
        return 0;
    return kSourcePictures[static_cast<size_t>(source)];
}

// "1.25 mV" style parts of a value in volts, amperes ...: the mantissa and the unit text.
std::pair<double, std::string> ScaledWithUnit(double value, int unitKind)
{
    ScaledValue scaled;
    ScaleMicroToMega(scaled, value);
    const char* unit = SysTools::UnitText(unitKind, scaled.code);
    // A missing unit text becomes an empty one, since a std::string must not be built from a null
    // pointer.
    return {scaled.value, unit ? unit : ""};
}

}  // namespace

// Builds the box from left to right in layer 2: col is the pen, and each part starts where the one
// before ended. The order of the parts is therefore fixed, and a part that is left out lets the
// following ones close up.
void keo_draw::DrawTriggerBox()
{
    if (!HasReadoutInputs())
        return;
    const SysRunState& state = *state_;
    const TriggerReadout& trigger = *inputs_.trigger;
    const int type = state.GetTrigType();
    // The external source is treated as source 0 from here on, for the colour, unit and level
    // lookups below.
    const int source = trigger.GetSource() == trigger_source::kExt ? 0 : trigger.GetSource();
    SetFontSize(3);

    // 1. Source pictures.
    const auto drawSource = [&](int col, uint32_t picture) {
        int width = 0;
        int height = 0;
        // Picture 0 or a failed draw returns the column unchanged, so the next part takes the free
        // place.
        if (picture == 0 || DrawPicture(9, col, picture, 2) < 0 || GetPictureSize(picture, &width, &height) < 0)
            return col;
        return col + width;
    };
    int end = 0;
    if (HasTwoSources(type)) {
        end = drawSource(kBoxColumn, SourcePicture(trigger.GetSubSource(0)));
        // The second picture overlaps the first by 10 columns: if the first is 40 wide it ends at
        // 653 and the second starts at 643.
        end = drawSource(end - 10, SourcePicture(trigger.GetSubSource(1)));
    } else {
        // The state is asked again because source no longer tells the external source from source
        // 0.
        end = drawSource(kBoxColumn, state.GetTrigSource() == trigger_source::kExt ? kExtSourcePicture
                                                                                   : SourcePicture(source));
    }

    // 2. Type mark.
    int col = end - 5;
    const auto text = [&](const std::string& line) {
        const int pen = DrawText(4, col, line.c_str(), readout::kTextColour, 2);
        // A failed draw reports a negative pen; keeping the old column lets the rest of the box
        // still be drawn.
        if (pen >= 0)
            col = pen;
    };
    const auto glyph = [&](int index) {
        const int pen = DrawBigGlyph(4, col, index, readout::kTextColour, 2);
        if (pen >= 0)
            col = pen;
    };
    // Types without a case, such as video and setup-hold, get no mark and go straight on to their
    // name.
    switch (type) {
    case trigger_type::kEdge:
        glyph(SlopeGlyph(state.GetTrigSlope()));
        break;
    case trigger_type::kPulse:
    case trigger_type::kRunt:
        glyph(state.GetTrigSlope() == 0 ? 13 : 12);
        break;
    case trigger_type::kDelay:
        glyph(SlopeGlyph(state.GetTrigEdge(0)));
        glyph(SlopeGlyph(state.GetTrigEdge(1)));
        break;
    case trigger_type::kSlewRate: {
        const int unitKind = inputs_.vertical->GetChUnit(source);
        const auto [low, lowUnit] = ScaledWithUnit(state.GetTrigSlewRate(0), unitKind);
        // Only the between condition has two limits, so the second rate is read and printed for
        // that one alone.
        if (state.GetTrigWhen() == kBetweenCondition) {
            const auto [high, highUnit] = ScaledWithUnit(state.GetTrigSlewRate(1), unitKind);
            text(readout_text::Format("SlewRate: %3.3f %s/%s --- %3.3f %s/%s", low, lowUnit.c_str(), "s", high,
                                      highUnit.c_str(), "s"));
        } else {
            text(readout_text::Format("SlewRate: %3.3f %s/%s", low, lowUnit.c_str(), "s"));
        }
        break;
    }
    case trigger_type::kDuration:
    case trigger_type::kPattern:
        text(type == trigger_type::kDuration ? "Dur: CH1 " : "Par: CH1 ");
        text(readout_text::Format("%s ", std::string(readout_text::ConditionLetter(state.GetTrigPatternCode(0))).c_str()));
        text(" CH2 ");
        text(readout_text::Format("%s ", std::string(readout_text::ConditionLetter(state.GetTrigPatternCode(1))).c_str()));
        break;
    default:
        break;
    }

    // 3. Type and coupling.
    const std::string name(readout_text::TriggerTypeName(type));
    const std::string coupling(readout_text::CouplingName(state.GetTrigCoupling()));
    if (!name.empty()) {
        // Video is shown without its coupling; the other named types have it after the name.
        const std::string typeText = type == trigger_type::kVideo
                                         ? readout_text::Format("%s  ", name.c_str())
                                         : readout_text::Format("%s %s ", name.c_str(), coupling.c_str());
        // Unlike the helpers above, this takes over a negative pen as well, and the test that
        // follows then drops the level.
        col = DrawText(7, col + 4, typeText.c_str(), readout::kTextColour, 2);
    }
    // The AC line source has no level to show.
    if (col < 0 || source == trigger_source::kAcLine)
        return;

    // 4. Level.
    const uint32_t colour = readout::ChannelColour(source);
    const auto [level, unit] =
        ScaledWithUnit(trigger.GetLevelVolts(source, trigger.GetActiveLevelIndex()), inputs_.vertical->GetChUnit(source));
    col += 3;
    // Types with two levels get glyph 35 and a colon ahead of the value, so 1.25 mV reads ":
    // 1.25mV" after the glyph. The value is that of the active level index; the other level is not
    // shown.
    if (HasTwoLevels(type)) {
        col = DrawBigGlyph(7, col, 35, colour, 2);
        if (col >= 0)
            DrawText(7, col, readout_text::Format(": %.2lf%s", level, unit.c_str()).c_str(), colour, 2);
    } else {
        DrawText(7, col, readout_text::Format("%.2lf%s", level, unit.c_str()).c_str(), colour, 2);
    }
}
