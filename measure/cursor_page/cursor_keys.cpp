// Moving the cursors: the page handler, the knob and Select keys of the three displays, the
// XY lines the commands place by sample code, and the web remote control's two actions.

#include <algorithm>
#include <array>

#include "core/state/function_flags.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/task_manager.h"
#include "measure/cursor_page/cursor_items.h"
#include "measure/cursor_page/cursor_page.h"

namespace {

namespace ci = cursor_item;

constexpr uint16_t kCursorKey = 53;
constexpr int32_t kEventSetItem = 3;
constexpr uint16_t kMeasureCursorsWereOn = 10;
constexpr CursorRange kXyColumns{50, 329};
constexpr CursorRange kXyRows{165, 444};
constexpr CursorRange kXyTimeColumns{cursor_grid::kLeft, cursor_grid::kRight - 1};
constexpr CursorRange kScopeRows{cursor_grid::kTop, cursor_grid::kBottom - 1};
// SetXyLineByCode keeps the pair one pixel further than the knob does.
constexpr CursorRange kXyCodeColumns{50, 330};
// The knob's range for this axis ends at 444, so a line placed by code can stand at 445.
constexpr CursorRange kXyCodeRows{165, 445};

bool IsKnob(uint16_t code) { return code == menu_key::kSelectLeft || code == menu_key::kSelectRight; }
// Either of these keys ends a popup, which is the moment the handlers take over the source mask
// from the menu.
bool ClosesPopup(uint16_t code) { return code == menu_key::kSelect || code == cursor_key::kSource; }

// The Select key's walk over the lines of the YT and multi-scope displays.
uint8_t NextSelectedLine(int type, uint8_t line, bool track)
{
    switch (type) {
    case cursor_type::kTime:
        return line == cursor_line::kAx ? cursor_line::kBx : line == cursor_line::kBx ? cursor_line::kAx : line;
    case cursor_type::kVoltage:
        return line == cursor_line::kAy ? cursor_line::kBy : line == cursor_line::kBy ? cursor_line::kAy : line;
    default:
        // When tracking, the lines move as pairs, so Select jumps between the vertical and the
        // horizontal pair instead of visiting single lines.
        if (track)
            return line <= cursor_line::kBx ? cursor_line::kAy : cursor_line::kAx;
        // Untracked SCREEN visits all four lines in turn and wraps: 3 + 1 = 4, and 4 % 4 = 0.
        return static_cast<uint8_t>((line + 1) % 4);
    }
}

}  // namespace

// Handles each key the page receives. A CURSOR key first settles the on/off state; then, if the
// cursors of the current time base are on, the layout is updated and the key goes to the XY, YT or
// multi-scope handling. The layout calls come before any line is moved.
void TaskForCursor::OnPageKey(KeyArg key)
{
    SysRunState& state = services_.state;
    if (key.code == kCursorKey) {
        // While Help is active the key is passed on to the Help task as an event and the cursors
        // stay as they are.
        if ((state.GetFuncActive() & function_flag::kHelp) != 0) {
            TaskEvent record{};
            record.kind = kEventSetItem;
            record.code = kCursorKey;
            record.eventValue = 1;
            services_.tasks.SendEvent(task_id::kHelp, &record, 0);
            return;
        }
        SendPageEvent(services_.tasks, task_id::kMeasure, kEventSetItem, kMeasureCursorsWereOn, 1);
        OnCursorKey(key);
        // OnCursorKey has only stored the new value; this call puts it into effect. The kApply
        // code gets past the refusal ApplyEnable gives to real keys during FFT.
        ApplyEnable({menu_key::kApply, 1, 0});
        // ApplyEnableXy sets its flag even for kApply. Clearing both here lets the first Select
        // after a CURSOR key act on the lines.
        ytSwallow_ = xySwallow_ = false;
        if (displayKind_ != kDisplayXy && ItemValue(ci::kEnable) == 1)
            RebuildSourceMask();
    }
    // Time base mode 0 is governed by ytState_ and every other mode by xyState_, so a key for
    // switched-off cursors ends here.
    if (Params().timeBaseMode == 0 ? ytState_ == kOff : xyState_ == kOff)
        return;
    UpdateLayoutCode();
    UpdateLayout();
    if (displayKind_ == kDisplayXy) {
        HandleXyKey(key);
        return;
    }
    if (!IsMultiScope()) {
        HandleYtKey(key);
        RebuildSourceMask();
        return;
    }
    // An open popup owns the keys: no line moves or changes selection, and only a closing key has
    // an effect, taking the low four bits of the source value as the mask.
    if (Menu().IsPopupShownFor(ci::kMsEnable) || Menu().IsPopupShownFor(ci::kMsSource) ||
        Menu().IsPopupShownFor(ci::kMsMode)) {
        if (ClosesPopup(key.code))
            sourceMask_ = Menu().GetValueHigh(ci::kMsSource) & 0xF;
        return;
    }
    if (IsKnob(key.code) && Params().timeBaseMode == 0) {
        StepScopeKnob(key);
        MapScopeCursorPositions();
    } else if (key.code == menu_key::kSelect) {
        Params().msSelectedLine = NextSelectedLine(msType_, Params().msSelectedLine, Params().msTrackMode == 1);
    }
}

// Knob and Select for the YT display. An open popup blocks both, as in multi-scope, but here the
// source options are converted by OptionMaskToSourceMask before they are stored.
void TaskForCursor::HandleYtKey(KeyArg key)
{
    if (Menu().IsPopupShownFor(ci::kEnable) || Menu().IsPopupShownFor(ci::kSource) ||
        Menu().IsPopupShownFor(ci::kMode) || Menu().IsPopupShownFor(ci::kHoriUnit)) {
        if (ClosesPopup(key.code))
            sourceMask_ = OptionMaskToSourceMask(Menu().GetValueHigh(ci::kSource) & 0xFF);
        return;
    }
    if (IsKnob(key.code) && Params().timeBaseMode == 0) {
        StepKnob(key);
        MapCursorPositions();
    } else if (key.code == menu_key::kSelect) {
        // Consumes the one Select press that follows switching on or off by key; the flag drops at
        // once, so the next press works normally.
        if (ytSwallow_) {
            ytSwallow_ = false;
            return;
        }
        Params().selectedLine = NextSelectedLine(ytType_.load(), Params().selectedLine, Params().trackMode == 1);
    }
}

// The knob moves lines unless a popup of the XY page is open. Select walks through line A, line B
// and both together, and in amplitude it also changes axis once the round is complete.
void TaskForCursor::HandleXyKey(KeyArg key)
{
    CursorParams& p = Params();
    if (IsKnob(key.code)) {
        // The loop relies on the XY items having consecutive indexes from kEnableXy to
        // kHoriUnitXy.
        for (int32_t itemId = ci::kEnableXy; itemId <= ci::kHoriUnitXy; ++itemId)
            if (Menu().IsPopupShownFor(itemId))
                return;
        StepXyKnob(key);
        return;
    }
    if (key.code != menu_key::kSelect)
        return;
    if (xySwallow_) {
        xySwallow_ = false;
        return;
    }
    // The menu item and the parameter must change together, because the knob and this walk read
    // the parameter while ApplyEnableXy reloads it from the item.
    const auto setTrack = [&](bool on) {
        SetItem(ci::kModeXy, on ? 1 : 0);
        p.xyTrackMode = on ? 1 : 0;
    };
    if (xyType_.load() == 1) {
        if (p.xyTrackMode == 1) {
            // Line A, line B, both, then the other axis.
            setTrack(false);
            // A negative mask counts as nothing disabled. Bit n set bars option n: with mask 2 and
            // source 0, option 1 is barred, neither loop finds a successor, and the source stays
            // 0.
            const int64_t disabled = std::max<int64_t>(Menu().GetOptionMask(ci::kSourceXy), 0);
            const auto allowed = [&](uint32_t option) { return (disabled >> option & 1) == 0; };
            const uint32_t current = ItemValue(ci::kSourceXy);
            uint32_t next = current;
            bool found = false;
            for (uint32_t option = current + 1; option < cursor_options::kSourceXy && !found; ++option)
                if (allowed(option)) {
                    next = option;
                    found = true;
                }
            // Wraps round to the options before the current one: from source 1 the first loop has
            // nothing left to try, and this one finds 0.
            for (uint32_t option = 0; option < current && !found; ++option)
                if (allowed(option)) {
                    next = option;
                    found = true;
                }
            SetItem(ci::kSourceXy, next);
            p.xySelectedLine = cursor_line::kAy;
            p.xyAxis = services_.state.GetXYOn() == 1 && ItemValue(ci::kSourceXy) == 1 ? 1 : 0;
        } else if (p.xySelectedLine == cursor_line::kAy) {
            p.xySelectedLine = cursor_line::kBy;
        } else if (p.xySelectedLine == cursor_line::kBy) {
            setTrack(true);
        }
        return;
    }
    // Time cursors have a single axis, so the walk is just both, A, B and both again.
    if (p.xyTrackMode == 1) {
        setTrack(false);
        p.xySelectedLine = cursor_line::kAx;
    } else if (p.xySelectedLine == cursor_line::kAx) {
        p.xySelectedLine = cursor_line::kBx;
    } else {
        setTrack(true);
    }
}

void TaskForCursor::StepKnob(KeyArg key)
{
    CursorParams& p = Params();
    const CursorWindow& window = p.windows[0];
    // SCREEN's horizontal pair stops at its window's edges, VOLTAGE's at the grid's.
    const CursorRange edges = ytType_.load() == cursor_type::kScreen ? CursorRange{window.top, window.bottom - 1}
                                                                      : kScopeRows;
    StepYtLines(p.lines[0], key, {ytType_.load(), p.selectedLine, p.trackMode == 1, edges});
}

void TaskForCursor::StepScopeKnob(KeyArg key)
{
    CursorParams& p = Params();
    // Each of the two sources keeps its own set of lines; a low byte of 1 picks the second set and
    // any other value the first.
    const auto at = static_cast<size_t>((p.msSource & 0xFF) == 1 ? 1 : 0);
    StepYtLines(p.msLines[at], key, {msType_, p.msSelectedLine, p.msTrackMode == 1, kScopeRows});
}

// Moves the XY lines by one knob step, to the negative side for kSelectLeft. Tracking moves the
// pair, otherwise only the selected line moves, and a selection that belongs to neither line of
// the pair moves nothing.
void TaskForCursor::StepXyKnob(KeyArg key)
{
    CursorParams& p = Params();
    const int step = CursorStepSize(key);
    const int delta = key.code == menu_key::kSelectLeft ? -step : step;
    const bool track = p.xyTrackMode == 1;
    struct Pair {
        uint16_t& a;
        uint16_t& b;
        CursorRange range;
        uint8_t lineA;
    };
    // The references make the moves write straight into the parameters. Both amplitude axes use
    // kAy and the line after it for A and B, so the axis is told by xyAxis and not by the selected
    // line.
    const Pair pair = xyType_.load() == 0 ? Pair{p.xyTimeXA, p.xyTimeXB, kXyTimeColumns, cursor_line::kAx}
                      : p.xyAxis == 0     ? Pair{p.xyAmpXA, p.xyAmpXB, kXyColumns, cursor_line::kAy}
                                          : Pair{p.xyAmpYA, p.xyAmpYB, kXyRows, cursor_line::kAy};
    if (track)
        MoveCursorPair(pair.a, pair.b, delta, {pair.range, pair.range});
    else if (p.xySelectedLine == pair.lineA)
        MoveCursorLine(pair.a, delta, pair.range);
    else if (p.xySelectedLine == pair.lineA + 1)
        MoveCursorLine(pair.b, delta, pair.range);
}

void TaskForCursor::SetXyLineByCode(int line, uint8_t code)
{
    if (xyType_.load() != 1 || line < 0 || line > 3)
        return;
    CursorParams& p = Params();
    const XyLinePlace place = XyLineFromCode(code);
    const bool vertical = line < 2;
    std::array<uint16_t*, 4> lines{&p.xyAmpXA, &p.xyAmpXB, &p.xyAmpYA, &p.xyAmpYB};
    uint16_t& addressed = *lines[static_cast<size_t>(line)];
    // Flipping the lowest bit gives the partner on the same axis: 0 with 1, and 2 with 3.
    uint16_t& other = *lines[static_cast<size_t>(line ^ 1)];
    const int target = vertical ? place.x : place.y;
    const int axis = vertical ? 0 : 1;
    if (p.xyTrackMode != 1 || axis != p.xyAxis) {
        addressed = static_cast<uint16_t>(target);
        return;
    }
    const CursorRange range = vertical ? kXyCodeColumns : kXyCodeRows;
    const int oldAddressed = addressed;
    const int oldOther = other;
    // The partner moves by the same amount. With A at 100, B at 150 and a target of 300 for A, B
    // would land on 350, past the column limit of 330.
    const int movedOther = oldOther + (target - oldAddressed);
    if (movedOther >= range.low && movedOther <= range.high) {
        addressed = static_cast<uint16_t>(target);
        other = static_cast<uint16_t>(movedOther);
        return;
    }
    // The other line stops on the edge it ran into and the distance stays.
    const int edge = oldOther <= oldAddressed ? range.low : range.high;
    // Continuing that example, B lies above A and so stops at 330, and A follows to 330 + (100 -
    // 150) = 280 instead of 300.
    other = static_cast<uint16_t>(edge);
    addressed = static_cast<uint16_t>(std::clamp(edge + (oldAddressed - oldOther), range.low, range.high));
}

// Selects a line by number, following the rules of the current display and type; numbers that do
// not fit are ignored.
void TaskForCursor::SelectCursorLine(int line)
{
    if (line < 0)
        return;
    CursorParams& p = Params();
    if (p.timeBaseMode == 0) {
        const int type = ytType_.load();
        // TIME and VOLTAGE flip to the other line of their pair rather than storing the number, so
        // a change always lands within that pair. SCREEN stores it directly.
        if (type == cursor_type::kTime && line <= 2 && line != p.selectedLine)
            p.selectedLine = p.selectedLine == cursor_line::kAx ? cursor_line::kBx : cursor_line::kAx;
        else if (type == cursor_type::kVoltage && line >= 2 && line != p.selectedLine)
            p.selectedLine = p.selectedLine == cursor_line::kAy ? cursor_line::kBy : cursor_line::kAy;
        else if (type == cursor_type::kScreen && line <= 3)
            p.selectedLine = static_cast<uint8_t>(line);
        return;
    }
    if (xyType_.load() == 0) {
        if (line <= 1)
            p.xySelectedLine = static_cast<uint8_t>(line);
        return;
    }
    if (line > 3)
        return;
    // The number splits into a line and an axis: 3 becomes kBy on axis 1. The active channel and
    // the source item are then set to match that axis.
    constexpr std::array<uint8_t, 4> kXyLines{cursor_line::kAy, cursor_line::kBy, cursor_line::kAy, cursor_line::kBy};
    p.xySelectedLine = kXyLines[static_cast<size_t>(line)];
    p.xyAxis = line >= 2 ? 1 : 0;
    services_.state.SetActiveCh(p.xyAxis);
    SetItem(ci::kSourceXy, p.xyAxis);
}

// Steps first and maps afterwards, the same order as in HandleYtKey, so the mapping works on the
// moved lines.
void TaskForCursor::StepCursors(KeyArg key)
{
    StepKnob(key);
    MapCursorPositions();
}
