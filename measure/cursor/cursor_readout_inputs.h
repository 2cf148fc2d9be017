#pragma once
// What one readout pass of the cursor layer reads besides the cursor record: the run state,
// the horizontal and vertical systems, the frame count, the math result's kind and the
// Cursor page's layout, types and source mask.

#include <cstdint>

class AcquiredFrames;
class HorizontalReadout;
class SysRunState;
class VerticalScaleReadout;

// Layout codes of the display the cursors are drawn on.
namespace cursor_layout {
inline constexpr uint8_t kNormal = 1;
inline constexpr uint8_t kZoom = 2;
inline constexpr uint8_t kMultiScope = 3;
inline constexpr uint8_t kMultiScopeSplit = 4;
inline constexpr uint8_t kNotYt = 5;
}  // namespace cursor_layout

// Whether the math result is a logic trace (0 or 1 per point) rather than volts.
class LogicMathSource {
public:
    virtual ~LogicMathSource() = default;
    virtual int32_t IsLogicMathResult() const = 0;
};

// Where no math page is bound: never a logic trace.
class NoLogicMath final : public LogicMathSource {
public:
    int32_t IsLogicMathResult() const override { return 0; }
};

struct CursorReadoutInputs {
    const SysRunState& state;
    const HorizontalReadout& horizontal;
    const VerticalScaleReadout& vertical;
    const AcquiredFrames& frames;
    const LogicMathSource& math;
    uint8_t layoutCode = cursor_layout::kNormal;
    int ytType = 0;
    int msType = 0;
    int xyType = 0;  // 0 the time kind, 1 the amplitude kind
    uint32_t sourceMask = 0;  // bit n: source n chosen
};
