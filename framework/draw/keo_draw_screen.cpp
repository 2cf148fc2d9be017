// One whole-screen pass: what is drawn when, into which layer and in which order.

#include <algorithm>

#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/task.h"
#include "framework/tasks/task_manager.h"
#include "platform/clock.h"

namespace {

constexpr int kFrameLayer = 1;
constexpr int kBaseLayer = 2;
constexpr int kMenuLayer = 4;

// Spacing of the passes that draw although nothing has asked for them.
constexpr int64_t kIdleRefreshMs = 500;
constexpr int kPromptSeconds = 4;

constexpr uint32_t kBottomBarPicture = 0;
constexpr uint32_t kTopBarPicture = 2;
constexpr uint32_t kActiveCh1Picture = 4;
constexpr uint32_t kActiveCh2Picture = 5;
constexpr uint32_t kActiveMathPicture = 6;
constexpr uint32_t kUDiskPicture = 162;
constexpr uint32_t kNetLinkPicture = 163;

constexpr int16_t kAutomationMode = 3;

// Rows of the base layer that hold the graticule area.
constexpr int kGraticuleFirstRow = 33;
constexpr int kGraticuleRows = 400;

// The menu column in layer 4.
constexpr int kMenuFirstRow = 2;
constexpr int kMenuFirstCol = 667;
constexpr int kMenuColumns = 132;

struct FurniturePosition {
    uint32_t picture;
    int row;
    int col;
};

constexpr FurniturePosition kBottomBar{kBottomBarPicture, 446, 0};
constexpr FurniturePosition kTopBar{kTopBarPicture, 0, 0};
constexpr FurniturePosition kActiveCh1{kActiveCh1Picture, 448, 6};
constexpr FurniturePosition kActiveCh2{kActiveCh2Picture, 448, 177};
constexpr FurniturePosition kActiveMath{kActiveMathPicture, 448, 348};
constexpr FurniturePosition kUDiskMark{kUDiskPicture, 456, 715};
constexpr FurniturePosition kNetLinkMark{kNetLinkPicture, 456, 695};

// A counter box moved right when both a bus decode and a cursor function are active.
constexpr uint64_t kDecodeFunctions = 0xE000;
constexpr uint64_t kCursorAreaFunctions = 0x1800;

}  // namespace

// Takes one snapshot of the state for the drawing methods. RedrawBaseAndMenu calls it, so a pass
// caused by new waveform data alone still draws with the view of the last requested redraw.
void keo_draw::LoadViewState()
{
    if (!state_)
        return;
    const SysRunState& s = *state_;
    view_.menuShown = static_cast<int16_t>(s.IsMenuShown());
    view_.sourceMask = static_cast<int16_t>(s.GetSourceOnMask());
    view_.zoom = s.GetZoomMode();
    view_.timeBaseMode = s.GetTimeBaseMode();
    view_.gridType = s.GetGridType();
    view_.multiScopeWord = s.GetMultiScope();
    view_.multiScopeOn = static_cast<int16_t>(s.IsMultiScope());
    view_.splitScreen = s.GetSplitScreen();
    view_.cursorOn = s.IsCursorOn();
    view_.mathIsFft = static_cast<int16_t>(s.GetMathType() == 1);
    const bool fftShown = view_.mathIsFft != 0 && (view_.sourceMask >> source_id::kMath & 1) != 0;
    // fftView is non-zero only while the math source is an FFT and is switched on. With display
    // mode 3 and math off it becomes 0, and DrawLayoutGraticule then draws the plain time layout.
    view_.fftView = fftShown ? s.GetFftDisplayMode() : int16_t{0};
    view_.tempFuncOn = static_cast<int16_t>(s.IsTempFuncOn());
    view_.menuTransparent = s.GetMenuTransparent();
    view_.videoBusy = s.GetVideoBusy();
    view_.factoryMode = s.GetFactoryMode();
    const uint64_t functions = s.GetFuncActive();
    // One bit from each group is needed: functions of 0x2000 keep column 500, 0x2800 gives 520.
    const bool moved = (functions & kDecodeFunctions) != 0 && (functions & kCursorAreaFunctions) != 0;
    view_.counterBoxColumn = moved ? int16_t{520} : int16_t{500};
}

// A request or new waveform data draws at once and leaves the idle stamp alone. Otherwise the
// stamp limits the rate; it is empty at first, so the first idle pass draws.
bool keo_draw::PassDraws(bool redrawRequested)
{
    if (redrawRequested || waveDirty_)
        return true;
    // With the last idle refresh at 1000 ms, a pass at 1499 is dropped and one at 1500 draws.
    if (lastIdleRefreshMs_ && passMs_ - *lastIdleRefreshMs_ < kIdleRefreshMs)
        return false;
    lastIdleRefreshMs_ = passMs_;
    return true;
}

// Rebuilds the layer that CopyBaseIntoFrame puts under each drawn pass. The view is loaded first
// because the boxes and readouts below read view_. The caller must have checked state_.
void keo_draw::RedrawBaseAndMenu()
{
    LoadViewState();
    uint32_t* base = GetBuffer(kBaseLayer);
    std::fill(base, base + kPixels, 0u);
    const auto place = [this](const FurniturePosition& p) { DrawPicture(p.row, p.col, p.picture, kBaseLayer); };
    place(kBottomBar);
    place(kTopBar);
    if (state_->GetUDiskPresent())
        place(kUDiskMark);
    if (state_->GetNetLinkUp())
        place(kNetLinkMark);
    DrawClock();
    const int16_t active = state_->GetActiveCh();
    // The math mark also needs the math source to be on; an active source without a mark here
    // leaves the bar as drawn.
    if (active == 0)
        place(kActiveCh1);
    else if (active == 1)
        place(kActiveCh2);
    else if (active == source_id::kMath && (view_.sourceMask >> source_id::kMath & 1) != 0)
        place(kActiveMath);

    UpdateMarkers();
    DrawAcquisitionBox();
    DrawPositionReadout();
    DrawTriggerBox();
    DrawChannelReadouts();
    DrawMemoryBar();

    if (TaskManager* tasks = screen_.tasks) {
        currentTaskId_ = tasks->GetCurTaskId();
        task* page = tasks->GetTask(currentTaskId_);
        // Without a page for the current task the menu pointer is null, and it is handed on like
        // that. The id and the pointer are kept because DrawMenuColumn uses them in later passes
        // that skip this method.
        currentMenu_ = page ? &page->Menu() : nullptr;
        DrawSoftKeyMenu(currentTaskId_, currentMenu_);
    }
    state_->ClearRedrawRequest();
}

// Copying the whole base also wipes what earlier passes painted into the back frame, so no
// separate clearing is needed. It has to come before any drawing into layer 1.
void keo_draw::CopyBaseIntoFrame()
{
    std::copy(baseLayer_.begin(), baseLayer_.end(), Frame(backIndex_));
    // Without recording, layer 1 is the frame just filled.
    if (recordTarget_ == 0)
        return;
    // While recording, layer 1 gets only the graticule area, pixel rows 33 to 432.
    const auto first = baseLayer_.begin() + kGraticuleFirstRow * kColumns;
    std::copy(first, first + kGraticuleRows * kColumns, GetBuffer(kFrameLayer) + kGraticuleFirstRow * kColumns);
}

// The tests are ranked: zoom wins over the time base mode, and both win over the FFT layout, so
// fftView has no effect while either of them is set. An fftView outside 0 to 4 draws neither frame
// nor grid.
void keo_draw::DrawLayoutGraticule()
{
    if (view_.zoom != 0) {
        DrawZoomFrames();
        DrawZoomGrid();
        return;
    }
    if (view_.timeBaseMode != 0) {
        DrawXYFrames();
        DrawXYGrid();
        return;
    }
    switch (view_.fftView) {
    case 0:
        DrawFrames(0);
        DrawGrid(1);
        break;
    case 1:
        DrawFrames(1);
        DrawGrid(2);
        DrawGrid(4);
        DrawGrid(3);
        break;
    case 2:
        DrawFrames(1);
        DrawGrid(1);
        break;
    case 3:
        DrawFrames(1);
        DrawGrid(2);
        DrawGrid(3);
        break;
    case 4:
        DrawFrames(1);
        DrawGrid(2);
        break;
    default:
        break;
    }
}

// Returns false when the pass must end at once, which is the case after DrawPrompt has shown the
// shutdown screen and flipped it itself. No prompt, an expired one and an ordinary one all let the
// pass go on.
bool keo_draw::DrawPromptOfPass()
{
    if (!screen_.prompts)
        return true;
    PromptView prompt{};
    const int32_t shownSecond = screen_.prompts->GetCurrent(prompt);
    if (shownSecond == -1)
        return true;
    // Whole seconds are compared: a prompt of second 100 is still drawn at 104999 ms, where the
    // difference is 4, and is cleared at 105000 ms. The prompt's second has to come from the same
    // clock as passMs_.
    if (passMs_ / 1000 - shownSecond > kPromptSeconds) {
        screen_.prompts->Clear();
        return true;
    }
    return !DrawPrompt(prompt);
}

// Lays the menu, kept ready in layer 4, over the finished picture by copying columns 667 to 798.
// The option list follows the copy, which would otherwise cover it.
void keo_draw::DrawMenuColumn()
{
    if (!view_.menuShown || view_.videoBusy)
        return;
    // The column hides from the next pass on; this one still shows it.
    if (state_->IsMenuTimeoutElapsed() == 1)
        view_.menuShown = static_cast<int16_t>(state_->ToggleMenuShown());
    const uint32_t* menu = GetBuffer(kMenuLayer);
    uint32_t* frame = GetBuffer(kFrameLayer);
    for (int row = kMenuFirstRow; row < kRows; ++row) {
        const size_t first = static_cast<size_t>(row * kColumns + kMenuFirstCol);
        std::copy(menu + first, menu + first + kMenuColumns, frame + first);
    }
    DrawOptionList(currentTaskId_, currentMenu_);
}

void keo_draw::DrawScreen()
{
    if (!state_ || !screen_.clock)
        return;
    // Read once, so that the idle refresh, the prompt's age and the knob hint are all judged by
    // the same time.
    passMs_ = screen_.clock->NowMs();
    const bool redrawRequested = state_->IsRedrawRequested() != 0;
    if (!PassDraws(redrawRequested))
        return;
    if (redrawRequested)
        RedrawBaseAndMenu();

    // From here on later drawing covers earlier drawing: base, traces, graticule and markers,
    // overlays, prompt, and the menu column near the end.
    CopyBaseIntoFrame();
    DrawWaveforms();
    DrawPositionReadout();

    // In mode 3 the graticule, markers, overlays and prompts are left out, while the traces, the
    // menu column and the factory label are still drawn.
    if (view_.factoryMode != kAutomationMode) {
        DrawLayoutGraticule();
        DrawLevelMarkers();
        DrawRunStatus();
        DrawOffsetLabels();
        DrawSourceMarkers();
        if (state_->IsCymometerOn() && !view_.videoBusy && view_.fftView != 2 && view_.fftView != 4)
            DrawCounterBox();
        if (view_.zoom == 1)
            DrawZoomMarks();
        if (view_.tempFuncOn)
            DrawTempDiagnostics();
        if (screen_.tasks)
            screen_.tasks->DrawOverlays();
        // The shutdown screen is already visible; going on would paint the menu over it and flip a
        // second time.
        if (!DrawPromptOfPass())
            return;
        // Read again because a pass without a base redraw has not refreshed the id that
        // DrawMenuColumn passes on.
        if (screen_.tasks)
            currentTaskId_ = screen_.tasks->GetCurTaskId();
    }

    DrawMenuColumn();
    DrawFactoryLabel();
    if (view_.factoryMode != kAutomationMode)
        DrawKnobHint();
    waveDirty_ = 0;
    // With record target 1 the pass ends without a flip, so the visible frame stays as it is.
    if (recordTarget_ != 1)
        Flip();
}
