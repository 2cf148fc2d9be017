#pragma once
// How many readout rows the cursor layer shows, which the DVM readout sits below. The cursor
// layer implements it; NoCursorReadoutRows answers 0 where none is bound.

class CursorReadoutRows {
public:
    virtual ~CursorReadoutRows() = default;
    virtual int GetReadoutRowCount() const = 0;
};

class NoCursorReadoutRows final : public CursorReadoutRows {
public:
    int GetReadoutRowCount() const override { return 0; }
};
