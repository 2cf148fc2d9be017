#pragma once
// The cursor layer: the shared cursor record, a layer of its own, copies of the screen traces
// of the cursor sources and the results of the last readout. It draws the cursor lines and
// tracking marks straight into the screen's frame. The main loop, the SCPI jobs and the web
// actions all reach it holding _SysMutex; readers of the value maps never add an entry.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "framework/draw/draw.h"
#include "measure/cursor/cursor_line_styles.h"
#include "measure/cursor/cursor_params.h"
#include "measure/cursor/cursor_params_source.h"
#include "measure/cursor/cursor_readout_inputs.h"
#include "measure/cursor/cursor_readout_rows.h"
#include "measure/cursor/cursor_values.h"
#include "measure/cursor/cursor_xy_text.h"

class DsoCore;
class FontStore;
class ImageCache;
class SysRunState;

// What the trace copies read.
struct CursorTraceInputs {
    const SysRunState& state;
    DsoCore& core;
};

// What one pass of the lines takes from the cursor page.
struct CursorLineView {
    int type = cursor_type::kTime;
    bool track = false;            // the display's "Mode" item
    uint32_t sourceMask = 0;       // bit n: source n carries cursors
    uint16_t sourceOnMask = 0;     // bit n: source n is shown
    bool hiddenByFftSplit = false; // the MATH source's FFT shares the screen
};

class _cursor_draw final : public Draw, public CursorParamsSource, public CursorReadoutRows {
public:
    static constexpr size_t kTracePoints = 1400;
    static constexpr size_t kTraceCopies = 7;
    static constexpr int kXyTraceCh1 = 5;
    static constexpr int kXyTraceCh2 = 6;
    static constexpr size_t kReadoutTexts = 21;

    _cursor_draw(ImageCache& pictures, FontStore* fonts);

    // Whatever the layer number: the layer of its own.
    uint32_t* GetBuffer(int16_t layer) override;

    // Every writer of the cursor settings goes through it.
    CursorParams* GetCursorParams() { return &params_; }
    void CopyCursorParams(CursorParams& out) const override { out = params_; }
    void InitLayout() { InitXyCursorLayout(params_); }

    std::array<std::string, kReadoutTexts>& GetReadoutTexts() { return readoutTexts_; }
    // The texts each followed by ","; `hideTime` puts "*" for the three of the time row.
    std::string JoinReadoutTexts(bool hideTime) const;
    int GetReadoutRowCount() const override;
    // The source's record, or the unset record for a source that had no readout.
    CursorValueRecord GetSourceTimeValues(uint8_t source) const;
    CursorValueRecord GetSourceLevelValues(uint8_t source) const;

    // The trace copy of a source number (0, 1, 3, 6, 7) or of an XY copy index; -1 for none.
    static int TraceCopyOf(int source);
    std::span<uint16_t, kTracePoints> TraceCopy(int copy) { return traces_[static_cast<size_t>(copy)]; }
    // Clears, in both halves of a roll's copy, the points the roll index has not reached.
    static void BlankUnrolled(std::span<uint16_t, kTracePoints> copy, uint32_t rollIndex);

    // Trace copies of the YT display for the sources of `sourceMask`, of the multi-scope
    // display's source, and of the XY display's two channels.
    void CopyYtTraces(const CursorTraceInputs& in, uint32_t sourceMask);
    void CopyMultiScopeTrace(const CursorTraceInputs& in);
    void CopyXyTraces(const CursorTraceInputs& in);

    // Lines, labels and tracking marks into layer 1 of `screen`.
    void DrawYtCursors(Draw& screen, const CursorLineView& view);
    void DrawMultiScopeCursors(Draw& screen, const CursorLineView& view);
    void DrawTrackMarks(Draw& screen, const CursorLineView& view);
    void DrawMultiScopeTrackMarks(Draw& screen, const CursorLineView& view);

    // The readout table of the YT and multi-scope displays for the page's layout code: rows
    // rebuilt, values stored for the queries, table drawn into layer 1 of `screen`.
    void DrawYtReadout(Draw& screen, const CursorReadoutInputs& in);
    const std::vector<CursorReadoutRow>& ReadoutRows() const { return readoutRows_; }
    CursorValueRecord GetTimeValues() const { return timeValues_; }
    CursorValueRecord GetRefTimeValues() const { return refTimeValues_; }

    // The XY cursors' lines, markers and points into layer 1 of `screen`.
    void DrawXyCursors(Draw& screen, const CursorReadoutInputs& in);
    // The XY readout panel composed on the own layer and copied into layer 1 of `screen`.
    void DrawXyReadout(Draw& screen, const CursorReadoutInputs& in);
    const std::array<XyCursorValues, 2>& XyValues() const { return xyValues_; }

private:
    void BuildYtRows(const CursorReadoutInputs& in, uint32_t sourceMask);
    void BuildMultiScopeRows(const CursorReadoutInputs& in);
    void BuildXRows(const CursorReadoutInputs& in);
    void BuildTimeRows(const CursorReadoutInputs& in, uint32_t sourceMask);
    void BuildLevelRows(const CursorReadoutInputs& in, uint32_t sourceMask);
    void BuildMultiScopeXRow(const CursorReadoutInputs& in);
    void BuildMultiScopeTimeRows(const CursorReadoutInputs& in);
    void BuildMultiScopeLevelRows(const CursorReadoutInputs& in);
    void AddTimeRow(const char* name, double tA, double tB, bool hertz, CursorValueRecord& values);
    void AddSampleRow(const CursorReadoutInputs& in, int source, const CursorLineSet& lines);
    void AddLogicMathSampleRow(const CursorReadoutInputs& in, const CursorLineSet& lines);
    void AddBlankSampleRow(int source);
    void AddLevelRow(const CursorReadoutInputs& in, int source, const CursorLineSet& lines);
    uint8_t CodeAt(int source, uint16_t x) const;
    void DrawYtTable(Draw& screen, int x0, int y0);
    void DrawMultiScopeTable(Draw& screen);
    void DrawTable(Draw& screen, int x0, int y0, bool withInverse);
    void DrawXyTimeMarkers(Draw& screen, const CursorReadoutInputs& in);
    void BuildXyTimeReadout(const CursorReadoutInputs& in);
    void BuildXyAmpReadout(const CursorReadoutInputs& in);
    // One value of the panel at row `row`, column `column` (its right end), kept as text `index`.
    void PutXyText(int row, int column, uint32_t colour, const XyValueText& text, size_t index);
    // A, B and difference of x (CH1) and y (CH2), each valid or not; rows after y need both.
    using XyValidity = std::array<std::array<bool, 3>, 2>;
    void PutXyRows(const std::array<double, 3>& x, const std::array<double, 3>& y, const XyValidity& valid,
                   const CursorReadoutInputs& in, bool amplitude);

    void DrawLinesAndLabels(Draw& screen, const CursorWindow& window, const CursorLineSet& lines,
                            const CursorLineStyles& styles);
    void DrawMarks(Draw& screen, int copy, uint32_t colour, const CursorWindow& window, const CursorLineSet& lines);

    CursorParams params_;
    struct BlitRect {
        uint32_t row = 0;
        uint32_t col = 0;
        uint32_t width = 0;
        uint32_t height = 0;
    } blitRect_;
    std::vector<uint32_t> layer_;
    std::array<std::array<uint16_t, kTracePoints>, kTraceCopies> traces_{};
    std::vector<CursorReadoutRow> readoutRows_;
    std::array<XyCursorValues, 2> xyValues_{};
    std::array<std::string, kReadoutTexts> readoutTexts_{};
    CursorValueRecord timeValues_;
    CursorValueRecord refTimeValues_;
    std::map<uint8_t, CursorValueRecord> sourceTimeValues_;
    std::map<uint8_t, CursorValueRecord> sourceLevelValues_;
};
