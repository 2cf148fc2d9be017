#pragma once
// The screen drawer: two screen frames flipped onto the framebuffer, the base layer, the menu
// layer and the recording buffer, with the state records of the menu widgets. One object per
// process; it runs on the main thread, other threads only read layer 5 under _SysMutex.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/fpga/sem_lock.h"
#include "framework/draw/draw.h"
#include "framework/draw/keo_screen_inputs.h"
#include "framework/draw/keo_view_state.h"
#include "platform/framebuffer.h"

class FftDisplayRecordProvider;
class FontStore;
class ImageCache;
class MenuModel;
class SysRunState;
class TraceBufferSource;
struct PromptView;
class Clock;
class FrontPanel;
class SysTools;
class VerticalReadout;
class HorizontalReadout;
class TriggerReadout;
struct ItemStep;
struct MenuPopup;
struct NumKeyboard;

inline constexpr int kDisplayRasterColumns = 700;
inline constexpr int kDisplayRasterRows = 200;

// The acquired display raster, one byte a cell, 700 a row. Written and drawn by the main
// thread while it holds _SysMutex for a pass.
extern std::array<uint8_t, kDisplayRasterColumns * kDisplayRasterRows> DisplayRaster;

// Filled steps (0 .. 40) of every progress bar; main thread only, under _SysMutex.
extern int16_t ProgressCounter;

// Where the readouts and the menu widgets read the instrument's settings; a readout whose
// inputs are missing draws nothing.
// The readouts also read the system state of SetTraceInputs and time on the screen's clock.
struct ReadoutInputs {
    const VerticalReadout* vertical = nullptr;
    const HorizontalReadout* horizontal = nullptr;
    const TriggerReadout* trigger = nullptr;
    FrontPanel* panel = nullptr;    // where a closing option list posts its redraw key
    const SysTools* tools = nullptr;  // the step records of numeric items
};

// One row of the marker table: where a position marker stands and which picture shows.
struct ScreenMarker {
    int16_t row = 0;
    int16_t column = 0;
    int16_t state = 0;
    std::array<int16_t, 5> picture{};
};

// A step-record value with the characters the knob changes marked.
struct StepText {
    std::string text;
    int before = 0;  // characters before the marked ones
    int marked = 0;
};

inline constexpr size_t kListDialogNameBytes = 50;
using ListDialogName = std::array<char, kListDialogNameBytes>;

// The numbered list a page shows in DrawListDialog.
struct ListDialogRecord {
    int16_t count = 0;
    int16_t firstShown = 0;
    int16_t selected = 0;
    std::span<const ListDialogName> names;
};

class keo_draw : public Draw {
public:
    static constexpr int kPixels = kRows * kColumns;
    static constexpr size_t kPopupBytes = 4;
    static constexpr size_t kKeyboardBytes = 250;
    static constexpr size_t kMenuViewBytes = 82;
    static constexpr size_t kKeyboardShownByte = 8;
    static constexpr uint32_t kInitialGridColour = 0x00CCCC;
    static constexpr int kMarkerRows = 15;
    static constexpr int kKeyboardKeys = 40;

    explicit keo_draw(int semKey = SharedLockKey());

    // `slot5` is stored for nobody to read; the cache gets the screen picture catalog.
    void Init(FontStore* fonts, ImageCache* images, const void* slot5);

    // Maps the device for Flip and FlushRect; before this, or when the device cannot show
    // our frames, composition stays in memory. 0 when mapped, else -1.
    int OpenFrameBuffer(Framebuffer* device);
    // Puts the back frame on screen; the indices advance even when the device fails.
    void Flip();
    // Shows a rectangle of layer 1 at once, without swapping frames.
    void FlushRect(int row, int col, int width, int height);
    // Modes: 1 empties the bar, 2 adds value, 3 sets it; other modes only redraw.
    void DrawProgressBar(int row, int col, int mode, int value);

    // Never null: any number outside 2, 4 and 5 means the frame being composed.
    uint32_t* GetBuffer(int16_t layer) override;
    // The frame last put on screen.
    uint32_t* GetFrontFrame();
    // Nonzero sends every layer but 4 and 5 to the recording buffer.
    void SetRecordTarget(int16_t target) { recordTarget_ = target; }
    int16_t RecordTarget() const { return recordTarget_; }
    void SetWaveDirty() { waveDirty_ = 1; }
    int WaveDirty() const { return waveDirty_; }
    void ClearWaveBuffer();
    void ResetWaveBuffer() { ClearWaveBuffer(); }
    // Channel 0 or 1: DisplayRaster and that channel's palette, 0; else -1, outputs untouched.
    int GetChannelBuffers(uint8_t** raster, const uint32_t** palette, int channel);

    int BackIndex() const { return backIndex_; }
    int FrontIndex() const { return frontIndex_; }
    uint32_t GridColour() const { return gridColour_; }
    // Created for the other holders of the key; nothing here takes it.
    SemLock& SharedLock() { return lock_; }
    const void* Slot5() const { return slot5_; }

    // Grey of intensity 2 x level, clamped to black and white.
    void SetGridBrightness(int level);
    // 0 .. 100 (others ignored): the CH1 and CH2 palettes squeezed into or pushed along the
    // gradient pictures; 40 copies them unchanged.
    void SetWaveBrightness(int level);
    // Set 0 takes the grading picture into both channel palettes, any other set the inverted one.
    void LoadTracePalettes(int set);
    void LoadAuxPalette();
    const std::array<uint32_t, 256>& AuxPalette() const { return auxPalette_; }
    // Indices outside 0 .. 10 give the colour of index 0.
    static uint32_t SourceColor(int index);
    // The colour of a vector trace; the math trace turns blue while math is an FFT.
    uint32_t VectorColour(int source) const;

    // Graticule in layer 1 with the grid colour. Frames kind 0: normal or split windows,
    // kind 1: the windows of the FFT view. Grid kinds 1 full, 2 spectrum, 3 right and
    // 4 left time window; grid type 3 draws none.
    void DrawFrames(int kind);
    void DrawGrid(int kind);
    void DrawGridDots(int row, int col, int colDivision, int rowDivision, int dotStep, int width, int height,
                      uint32_t colour);
    // Where the FFT views take their labels from; none, no labels.
    void SetFftDisplayRecordProvider(const FftDisplayRecordProvider* texts) { fftTexts_ = texts; }

    // Where the traces come from: the system state's windows and masks, and the traces.
    void SetTraceInputs(SysRunState* state, const TraceBufferSource* traces)
    {
        state_ = state;
        traces_ = traces;
    }
    // One vector trace in layer 1. Mode 0 draws sources the math page does not own, mode 1
    // only those; source 8 and unknown sources or modes draw nothing.
    void DrawTrace(int mode, int source);
    // Bit n: source n, drawn in mode 1.
    void DrawTraces(uint32_t mask);
    // CH1 and CH2 from DisplayRaster through their palettes; zero cells leave the pixel.
    void DrawRasterTraces();
    // The same in the two stacked windows of split MultiScope; the view's source mask becomes
    // the channels live and acquired.
    void DrawRasterTracesSplit();
    // A 700 x 200 byte raster (a shorter one draws nothing) in 0xC70000. Modes 0 and 6 two
    // rows a raster row (6 with the zoom gap), 1 one row from row 233, 5 the left window.
    void DrawRasterMask(int mode, std::span<const uint8_t> raster);
    // One row a raster row, read cyclically from startRow, coloured by the auxiliary palette;
    // mode 4 in the spectrum columns, others in the left window.
    void DrawRasterMaskRolling(int mode, std::span<const uint8_t> raster, int startRow);
    // The rasters (wave type 1) and the shown vector traces, the active source last.
    void DrawWaveforms();
    // The zoom layout's two windows, and the XY layout's strip and square, dotted.
    void DrawZoomGrid();
    void DrawXYGrid();
    // The edges of the zoomed span in the main window; nothing without a span source.
    void DrawZoomMarks();

    void SetScreenInputs(KeoScreenInputs inputs) { screen_ = std::move(inputs); }
    // One pass: the base and menu layers when a redraw is requested, then traces, graticule,
    // overlays, prompt, menu column and hints over a copy of the base layer, and the flip
    // unless the pass records. Passes without news draw at most every half second.
    void DrawScreen();
    // The view state from the system state; the composition reads only the copy.
    void LoadViewState();
    // The prompt box; prompt 47 shows the shutdown screen instead, flips and powers off, and
    // then returns true.
    bool DrawPrompt(const PromptView& prompt);
    // Date and time of the system state in the bottom bar.
    void DrawClock();
    // The temperature compensation values over the graticule.
    void DrawTempDiagnostics();

    void SetReadoutInputs(const ReadoutInputs& inputs) { inputs_ = inputs; }

    // Readouts of the status bars: at a full redraw into layer 2, and those that move with the
    // traces in every drawing pass into layer 1.
    void UpdateMarkers();
    void DrawAcquisitionBox();
    void DrawPositionReadout();
    void DrawTriggerBox();
    void DrawChannelReadouts();
    void DrawMemoryBar();
    void DrawLevelMarkers();
    void DrawRunStatus();
    void DrawOffsetLabels();
    // The position markers of the shown sources at the graticule's edge.
    void DrawSourceMarkers();
    void DrawCounterBox();
    // The soft-key column of a page into layer 4; -1 without a model or with an empty one.
    int DrawSoftKeyMenu(int taskId, MenuModel* menu, const char* title = nullptr);
    // The open option list of the menu into layer 1; -1 when none is open.
    int DrawOptionList(int taskId, MenuModel* menu);
    void DrawReferenceReadouts();
    // Rows 0 .. 14; any other index answers row and column -1, picture 0 and -1.
    int GetMarker(int index, int16_t& row, int16_t& column, int16_t& picture) const;
    // The level glyph of the last pass, for the web pointer input; row -1 before any.
    std::pair<int, int> LevelMarkerPosition() const { return levelMarker_; }
    // Texts the knob hints show: the time base and the active source's scale.
    const std::string& KnobHintTimebaseText() const { return hintTimebase_; }
    const std::string& KnobHintScaleText() const { return hintScale_; }

    void DrawItemBox(int slot, uint64_t flags, bool popupOpen, int layer);
    // Item buttons of a page with many items, while the menu is shown and its flags ask.
    void DrawMenuPanel(int layer, bool withTitle, MenuModel* menu, const char* title = nullptr);
    // The button's value right-aligned to col + 89, three rows above `row`.
    void DrawPanelValue(int row, int col, int itemId, MenuModel* menu, uint32_t colour, int layer);
    void DrawListDialog(int row, int col, const char16_t* title, const ListDialogRecord& list);
    void DrawNumberInput(const NumKeyboard& input);
    void DrawKeyboard(int selected, bool lowerCase, const char* editText);
    // The character or word on key 0 .. 39; empty for other keys.
    static std::string KeyboardKeyText(int key, bool lowerCase);
    // The text of a step-record value in seconds; empty when nothing is to be shown.
    static StepText FormatStepText(const ItemStep& step, double value);
    // The text of a numeric item's value by the first format its flags name, "NULL" when none
    // does; the time, ratio, volt and decibel formats read the value as a double's bits.
    static std::string FormatItemValue(uint64_t flags, uint64_t value);

    // The settings the graticule and traces are drawn with.
    const KeoViewState& View() const { return view_; }
    void SetView(const KeoViewState& view) { view_ = view; }

    // Records of the menu widgets, which fill them. The Get operations hand copies to the web
    // input thread, taken under the records' lock that the drawing code holds while writing.
    void ClearPopupFlag();
    void ClearKeyboardFlag();
    uint32_t GetPopupFlags() const;
    // -1 for a null destination, else 0.
    int GetKeyboardState(uint8_t* destination) const;
    // -1 for a null destination or without pop-up information, else 0. The pop-up state is
    // filled in from `menu` in the copy; the caller holds _SysMutex for the model, as every
    // reader of a menu model does.
    int GetMenuViewState(uint8_t* destination, const MenuModel* menu = nullptr) const;
    std::array<uint8_t, kPopupBytes>& PopupState() { return popup_; }
    std::array<uint8_t, kKeyboardBytes>& KeyboardRecord() { return keyboard_; }
    std::array<uint8_t, kMenuViewBytes>& MenuViewRecord() { return menuView_; }

private:
    static constexpr int kPaletteEntries = 256;
    using Palette = std::array<uint32_t, kPaletteEntries>;

    // The first 256 colours of a palette picture; null when it is not loaded or too small.
    const uint32_t* PaletteColours(uint32_t picture);

    uint32_t* Frame(int index) { return frames_[static_cast<size_t>(index & 1)].data(); }
    // Rows [row0, row0 + rows) x columns [col0, col0 + cols) of `source` into the page of the
    // back index; the rectangle is already clipped to the screen.
    void CopyToPage(const uint32_t* source, int row0, int rows, int col0, int cols);
    void ShowBackPage();
    void WaitForVsync();
    // Columns of the spectrum in FFT view 2, narrower while the menu is shown.
    int SpectrumWidth() const;
    void DrawFftLabels();
    struct DotGrid {
        int row;
        int col;
        int width;
        int height;
        int colDivision;
        int rowDivision;
        int centreDotStep;    // rows between the dots of the centre columns
        int divisionDotStep;  // rows between the dots of the other columns and the side ticks
    };
    // The centre cross, the division lines and the border ticks the grid type asks for.
    void PaintDotGrid(const DotGrid& grid, uint32_t colour);
    void DrawZoomFrames();
    void DrawXYFrames();
    // Whether this pass draws at all, by the redraw request, the wave-dirty flag and the idle
    // refresh; steps the idle refresh stamp.
    bool PassDraws(bool redrawRequested);
    void RedrawBaseAndMenu();
    void CopyBaseIntoFrame();
    void DrawLayoutGraticule();
    // False when the shutdown screen ended the pass.
    bool DrawPromptOfPass();
    void DrawMenuColumn();
    void DrawFactoryLabel();
    void DrawKnobHint();
    // Where the cells of a byte raster land: the first `cells` of each row from `firstCol`,
    // screen rows firstRowOf(r) .. + rowsPerCell - 1 for the r-th row painted.
    struct CellPlacement {
        int cells;
        int firstCol;
        int rowsPerCell;
        std::function<int(int)> firstRowOf;
    };
    // Nonzero cells of a 700 x 200 raster into layer 1, raster rows from startRow on, cyclic.
    void PaintCells(const uint8_t* raster, int startRow, const CellPlacement& place,
                    const std::function<uint32_t(uint8_t)>& colourOf);
    // DisplayRaster for the channels of bits 0 and 1, by the raster coding.
    void PaintRaster(unsigned channels, const CellPlacement& place);

    // Readout helpers.
    bool HasReadoutInputs() const;
    int64_t NowMs() const;
    void UpdateSourceMarker(int source);
    void UpdateTriggerMarker(int marker, int source);
    // The marker's picture, at its own column unless one is given.
    void DrawMarker(int index, int rowShift, int layer, int columnOverride = -1);
    // 0, or the acquisition MultiScope shows.
    int ActiveAcquisition() const;
    static std::array<ScreenMarker, kMarkerRows> InitialMarkers();
    void DrawLevelMarker(int level);
    void DrawChannelReadout(int channel, int col);
    int DrawMathReadout(int col);
    void DrawSoftKeyItem(int taskId, MenuModel& menu, int slot, int itemId);
    // The colour of slot or option `index` on the math page's slot-colour menu page.
    std::optional<uint32_t> MathPageColour(int taskId, const MenuModel& menu, int index) const;
    void DrawListValue(int row, int rightCol, int itemId, const MenuModel& menu, uint32_t colour, int layer);
    void DrawStepValue(int row, int rightCol, int itemId, const MenuModel& menu, uint32_t colour, int layer);
    bool CloseExpiredPopup(MenuModel& menu, const MenuPopup& popup);
    // Up to ten options around `cursor` from (head, column) down, clamped above row 444;
    // `entry` sees each drawn row as (index in the entries, row, code). Returns the rows shown.
    using OptionEntrySink = std::function<void(int index, int row, int code)>;
    int DrawOptionColumn(int head, int column, int taskId, const MenuModel& menu, int itemId, int cursor,
                         const OptionEntrySink& entry);
    void DrawPanelOptions(int row, int col, int itemId, int cursor, const MenuModel& menu);

    // Everything below belongs to the main thread, which holds _SysMutex for a whole pass.
    ReadoutInputs inputs_{};
    std::array<ScreenMarker, kMarkerRows> markers_ = InitialMarkers();
    std::pair<int, int> levelMarker_{-1, -1};
    std::array<int16_t, 2> lastLevelCodes_{};
    std::array<bool, 2> levelSeen_{};
    int64_t levelChangeMs_ = 0;
    bool levelChanged_ = false;
    std::string hintTimebase_;
    std::string hintScale_;
    // Guards the bytes of the three widget records, written by the main thread and copied by
    // the web input thread.
    mutable std::mutex recordMutex_;
    SemLock lock_;
    ImageCache* pictures_ = nullptr;
    KeoViewState view_{};
    const FftDisplayRecordProvider* fftTexts_ = nullptr;
    SysRunState* state_ = nullptr;
    const TraceBufferSource* traces_ = nullptr;
    const void* slot5_ = nullptr;
    KeoScreenInputs screen_;
    int64_t passMs_ = 0;
    std::optional<int64_t> lastIdleRefreshMs_;  // none until the first idle refresh
    int currentTaskId_ = -1;
    MenuModel* currentMenu_ = nullptr;
    Framebuffer* device_ = nullptr;
    FramebufferPlan plan_{};
    std::span<uint8_t> pages_;  // empty: composition stays in memory
    std::array<std::vector<uint32_t>, 2> frames_;
    std::vector<uint32_t> baseLayer_;
    std::vector<uint32_t> menuLayer_;
    std::vector<uint32_t> recording_;
    std::array<Palette, 2> channelPalettes_{};
    Palette auxPalette_{};
    uint32_t gridColour_ = kInitialGridColour;
    int waveDirty_ = 0;
    std::array<uint8_t, kMenuViewBytes> menuView_{};
    std::array<uint8_t, kPopupBytes> popup_{};
    std::array<uint8_t, kKeyboardBytes> keyboard_{};
    int frontIndex_ = 0;
    int backIndex_ = 0;
    int16_t recordTarget_ = 0;
};
