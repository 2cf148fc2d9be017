#pragma once
// A bus burst being drawn: each line's edges so far, and how long the burst lasts.

#include <vector>

#include "platform/sim/fpga/bus_stream.h"

// One line being drawn.
class BusTrack {
public:
    explicit BusTrack(bool idleHigh) : idleHigh_(idleHigh), level_(idleHigh) {}
    void Set(double t, bool high)
    {
        if (high != level_)
            edges_.push_back(t);
        level_ = high;
    }
    LinePattern Pattern(double periodNs) const { return LinePattern(periodNs, idleHigh_, edges_); }

private:
    bool idleHigh_;
    bool level_;
    std::vector<double> edges_;
};

struct BusDrawing {
    std::vector<BusTrack> tracks;
    double burstNs = 0;
};

BusDrawing DrawCan(const BusStream& stream);
BusDrawing DrawLin(const BusStream& stream);
