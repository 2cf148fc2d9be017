#pragma once
// Where the measurement engine reads the cursor positions of its window from. The cursor
// layer owns the live record and implements it; the composition root binds it.

#include "measure/cursor/cursor_params.h"

class CursorParamsSource {
public:
    virtual ~CursorParamsSource() = default;
    virtual void CopyCursorParams(CursorParams& out) const = 0;
};

// The cursor record as the cursor page starts it, for as long as no cursor layer is bound.
class DefaultCursorParams final : public CursorParamsSource {
public:
    void CopyCursorParams(CursorParams& out) const override { out = CursorParams{}; }
};
