#pragma once
// The Math page answering the cursor readouts whether its result is a logic trace.

#include "math/page/math_page.h"
#include "measure/cursor/cursor_readout_inputs.h"

class MathLogicSource final : public LogicMathSource {
public:
    explicit MathLogicSource(const TaskForMath& page) : page_(page) {}
    int32_t IsLogicMathResult() const override { return page_.IsLogicMathResult(); }

private:
    const TaskForMath& page_;
};
