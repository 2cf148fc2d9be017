#pragma once
// The Display page (id 10, "Display"): display type, graticule, grid, waveform and backlight
// brightness, persistence, colour grading, colour inversion, menu timeout and transparency. Its
// items reach the drawer, the system state, the backlight follower and hardware commands 13
// and 15. Slots and menu handlers run on the main loop, the SCPI handlers on the job worker;
// both hold _SysMutex.

#include <cstdint>
#include <memory>
#include <span>

#include "acquisition/services/acquisition_services.h"
#include "framework/tasks/no_op_page.h"

struct MenuBlock;
struct ScpiCommandRow;

namespace display_item {
inline constexpr int32_t kType = 0;
inline constexpr int32_t kGraticule = 1;
inline constexpr int32_t kGridBright = 2;
inline constexpr int32_t kWaveBright = 3;
inline constexpr int32_t kBackLight = 4;
inline constexpr int32_t kPersist = 5;
inline constexpr int32_t kNext = 6;
inline constexpr int32_t kColor = 7;
inline constexpr int32_t kColorInvert = 8;
inline constexpr int32_t kMenuTims = 9;
inline constexpr int32_t kTransparent = 10;
inline constexpr int32_t kBack = 13;
}  // namespace display_item

// Value ranges of the number items.
inline constexpr int32_t kBrightnessMin = 1;
inline constexpr int32_t kBrightnessMax = 100;
inline constexpr int32_t kBacklightMin = 10;
inline constexpr int32_t kBacklightMax = 100;

// The page's static menu block as the page builds it before a file is read.
std::unique_ptr<MenuBlock> MakeDisplayMenuBlock();

class TaskForDisplay final : public NoOpPage {
public:
    explicit TaskForDisplay(const AcquisitionServices& services);
    ~TaskForDisplay() override;

    // The 51-row command table and its end row.
    static const ScpiCommandRow* ScpiTable();

    void SetDefault() override;
    void Init() override;
    void SaveLoadSetup(TaskMessage* msg) override;
    int32_t OnMessage(TaskMessage* msg) override;
    void Deactivate(int32_t reason) override;
    void HandleEvent(TaskEvent* ev, uint32_t arg) override;
    void Leave(TaskMessage* msg) override;

    // Item and page handlers; code 255 applies the current values without a key.
    void OnType(KeyArg key);
    void OnGraticule(KeyArg key);
    void OnGridBright(KeyArg key);
    void OnWaveBright(KeyArg key);
    void OnBackLight(KeyArg key);
    void OnPersist(KeyArg key);
    void OnColor(KeyArg key);
    void OnColorInvert(KeyArg key);
    void OnMenuTims(KeyArg key);
    void OnTransparent(KeyArg key);
    void OnNext(KeyArg key);
    void OnBack(KeyArg key);
    void OnPage(KeyArg key);

    const AcquisitionServices& Services() const { return services_; }
    int32_t ItemValue(int32_t itemId) const { return static_cast<int32_t>(Menu().GetValueLow(itemId)); }

private:
    // A settings block's values, already checked, applied in the order the hardware needs.
    void ApplyLoadedValues(std::span<const uint8_t> values);
    // Stored values outside their ranges become the defaults.
    void RepairStoredValues();
    // Mirrors the items into the system state.
    void Sync();
    // Hardware command 13 (display type) or 15 (persistence) with the item's value.
    void RunHwCommand(uint32_t command, int32_t itemId);
    // Gives `itemId` the knob focus and takes it from the other two number items.
    void FocusKnob(int32_t itemId);
    // Steps a number item by a knob key (at most 3 a turn unless `single`) within min..max.
    // Nothing for any other key.
    bool StepNumber(KeyArg key, int32_t itemId, int32_t min, int32_t max, bool single);
    void ApplyBacklight();
    // The trace palettes and item 8's disabled flag as Color (item 7) now says.
    void ApplyColor();

    const AcquisitionServices& services_;
    std::unique_ptr<MenuBlock> block_;
};

// The page the menu handlers and SCPI commands act on; null while none is built.
TaskForDisplay* BoundDisplayPage();
