#pragma once
// The Measure page's drawing object: a Draw whose every layer number answers its own
// 800 × 480 layer, with its own picture cache over MeasurePicCatalog. Panels are drawn into
// the layer and then copied or blended into the screen's frame; readouts, value lines and
// indicator lines go straight into the screen drawer. Main loop only, under _SysMutex.

#include <array>
#include <cstdint>
#include <vector>

#include "framework/draw/draw.h"
#include "framework/draw/image_cache.h"
#include "measure/engine/measure_engine.h"
#include "measure/page/measure_texts.h"
#include "measure/page/user_slots.h"

class FontStore;
class keo_draw;

// The display mode that places a channel's levels on screen.
enum class MeasureDisplayMode { kNormal, kMultiScopeSplit, kMultiScope, kXy, kZoom };

// The vertical setting of one channel index as the overlay needs it.
struct MeasureChannelView {
    bool shown = false;
    int16_t unitKind = 0;       // SysTools::UnitText kind
    int16_t position = 127;     // code of 0 V
    double voltsPerDiv = 1.0;   // of the screen
};

// Everything one pass of the overlay reads, gathered by the page.
struct MeasureScene {
    keo_draw* screen = nullptr;
    const MeasureEngine* engine = nullptr;
    const MeasureTexts* texts = nullptr;
    const UserSlots* slots = nullptr;
    ChannelIndex master = ChannelIndex::kCh1;
    ChannelIndex slave = ChannelIndex::kCh1;
    int highlighted = 0;
    int indicatorItem = 0;
    bool blend = false;          // menu transparency on
    bool panelLow = false;       // the counter or the DVM takes the top rows
    bool windowOn = false;
    MeasureDisplayMode mode = MeasureDisplayMode::kNormal;
    std::array<MeasureChannelView, kEngineChannels> channels{};
};

class _measure_draw final : public Draw {
public:
    explicit _measure_draw(FontStore* fonts);

    // Whatever the layer number: the overlay's own layer.
    uint32_t* GetBuffer(int16_t layer) override;

    // The window a composition copies: picture `id`'s size at (row, column); empty for an id
    // outside the catalog or a picture that cannot be loaded.
    void SetWindowToPicture(uint32_t id, int row, int column);
    // Copies (mode ≠ 1) or blends (mode 1) the window of the layer into `destination`, an
    // 800 × 480 frame, at the same place. Blending keeps key-coloured pixels of the layer out.
    void ComposeWindow(uint32_t* destination, int mode);

    // The DVM readout of `source` (0, 1) and `mode` at (row, 55) into the screen.
    void DrawDvm(const MeasureScene& scene, int source, int mode, int row);
    void DrawAllPara(const MeasureScene& scene);
    void DrawUserSelect(const MeasureScene& scene);
    void DrawUserValues(const MeasureScene& scene);
    void DrawStatistics(const MeasureScene& scene);
    void DrawIndicator(const MeasureScene& scene);

    // The screen row of a level of a channel; prefix indexes µ, m, none, k, M.
    static int ValueToRow(const MeasureScene& scene, const ScaledValue& value, ChannelIndex channel);
    void DrawTimeMarkers(const MeasureScene& scene, int column1, int column2, ChannelIndex channel);
    void DrawLevelMarkers(const MeasureScene& scene, int row1, int row2, ChannelIndex channel);

private:
    struct Window {
        int row = 0;
        int column = 0;
        int width = 0;
        int height = 0;
    };

    // The screen's frame being drawn (layer 1).
    static uint32_t* Frame(const MeasureScene& scene);
    // The window of picture `id` at (row, column) holding the picture; its key pixels keep the
    // key for a blend and take the frame behind them for a copy, so that they show what lies
    // there either way.
    void StartWindow(const MeasureScene& scene, uint32_t id, int row, int column, bool blend);
    // A badge drawn in the layer and copied into the frame; its end column.
    int DrawBadge(const MeasureScene& scene, ChannelIndex channel, int row, int column);
    void DrawGroupTitles(const MeasureScene& scene, int column, const std::array<int, 6>& bands);
    void DrawStatRow(const MeasureScene& scene, int slot, int row, uint16_t band);

    std::vector<uint32_t> layer_;
    ImageCache pictures_;
    Window window_;
};
