#pragma once
// The process-wide, unsaved state of the bus units: their editors and the texts bound to
// their items (the menu keeps pointers to these buffers).

#include <array>

#include "trigger/bus/popup_editor.h"
#include "trigger/bus/spi_frame.h"
#include "trigger/bus/two_area_editor.h"

inline constexpr size_t kBusTextChars = 40;

// The patterns the CAN and LIN editors edit.
enum class BusPattern : uint8_t { kCanId, kCanData, kLinId, kLinData };
inline constexpr std::array<BusPattern, 4> kBusPatterns{BusPattern::kCanId, BusPattern::kCanData, BusPattern::kLinId,
                                                        BusPattern::kLinData};

struct I2cUnitState {
    PopupEditor editor;
    std::array<char16_t, kBusTextChars> dataText{};
    std::array<char16_t, kBusTextChars> addressText{};
};

struct SpiUnitState {
    TwoAreaEditor editor;
    SpiDigits digits{};
    std::array<char16_t, kBusTextChars> dataText{};
};

// The CAN or LIN unit: the identifier and data editors, the digits they show and the texts
// of the "ID" and data items; the bits live in the bus patterns.
struct PatternUnitState {
    TwoAreaEditor idEditor;
    TwoAreaEditor dataEditor;
    SpiDigits idDigits{};
    SpiDigits dataDigits{};
    std::array<char16_t, kBusTextChars> idText{};
    std::array<char16_t, kBusTextChars> dataText{};
};
