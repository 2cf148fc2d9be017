#pragma once
// The screen drawer: two screen frames flipped onto the framebuffer, the base layer, the menu
// layer and the recording buffer, with the state records of the menu widgets. One object per
// process; it runs on the main thread, other threads only read layer 5 under _SysMutex.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/sem_lock.h"
#include "framework/draw.h"
#include "framework/keo_view_state.h"
#include "platform/framebuffer.h"

class FftDisplayRecordProvider;
class FontStore;
class ImageCache;
class MenuModel;
class SysRunState;
class TraceBufferSource;

inline constexpr int kDisplayRasterColumns = 700;
inline constexpr int kDisplayRasterRows = 200;

// The acquired display raster, one byte a cell, 700 a row. Written and drawn by the main
// thread while it holds _SysMutex for a pass.
extern std::array<uint8_t, kDisplayRasterColumns * kDisplayRasterRows> DisplayRaster;

// Filled steps (0 .. 40) of every progress bar; main thread only, under _SysMutex.
extern int16_t ProgressCounter;

class keo_draw : public Draw {
public:
    static constexpr int kPixels = kRows * kColumns;
    static constexpr size_t kPopupBytes = 4;
    static constexpr size_t kKeyboardBytes = 250;
    static constexpr size_t kMenuViewBytes = 82;
    static constexpr size_t kKeyboardShownByte = 8;
    static constexpr uint32_t kInitialGridColour = 0x00CCCC;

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
    // Set 0 or 1 of the grading pictures into both channel palettes; other sets are ignored.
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
    void SetTraceInputs(const SysRunState* state, const TraceBufferSource* traces)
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
    void DrawSourceMarkers();
    void DrawCounterBox();
    // The soft-key column of a page into layer 4; -1 without a model or with an empty one.
    int DrawSoftKeyMenu(int taskId, MenuModel* menu, const char* title = nullptr);
    // The open option list of the menu into layer 1; -1 when none is open.
    int DrawOptionList(int taskId, MenuModel* menu);

    // The settings the graticule and traces are drawn with.
    const KeoViewState& View() const { return view_; }
    void SetView(const KeoViewState& view) { view_ = view; }

    // Records of the menu widgets, which fill them.
    void ClearPopupFlag() { popup_[0] = 0; }
    void ClearKeyboardFlag() { keyboard_[kKeyboardShownByte] = 0; }
    uint32_t GetPopupFlags() const;
    // -1 for a null destination, else 0.
    int GetKeyboardState(uint8_t* destination) const;
    int GetMenuViewState(uint8_t* destination) const;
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
    // Columns of the spectrum in FFT view 2, narrower while the menu is shown.
    int SpectrumWidth() const;
    void DrawFftLabels();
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

    // Everything below belongs to the main thread, which holds _SysMutex for a whole pass.
    SemLock lock_;
    ImageCache* pictures_ = nullptr;
    KeoViewState view_{};
    const FftDisplayRecordProvider* fftTexts_ = nullptr;
    const SysRunState* state_ = nullptr;
    const TraceBufferSource* traces_ = nullptr;
    const void* slot5_ = nullptr;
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
