#pragma once
// The process-wide, unsaved state of the bus units: their editors and the texts bound to
// their items (the menu keeps pointers to these buffers).

#include <array>

#include "trigger/bus/popup_editor.h"
#include "trigger/bus/spi_frame.h"
#include "trigger/bus/two_area_editor.h"

inline constexpr size_t kBusTextChars = 40;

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
