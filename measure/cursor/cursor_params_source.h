#pragma once
// Where the measurement engine reads the cursor positions of its window from. The cursor
// layer owns the live record and implements it; the composition root binds it.

#include "measure/cursor/cursor_params.h"

class CursorParamsSource {
public:
    virtual ~CursorParamsSource() = default;
    virtual void CopyCursorParams(CursorParams& out) const = 0;
};
