#pragma once
// The working values of the temperature compensation of one channel, for the diagnostics
// overlay. The vertical system implements it; without one the overlay is not drawn.

struct ChannelTemperatureValues {
    int tempAdj;       // the offset correction applied now
    int mean20V;       // averaged channel mean at the 20 V setting of the start-up measurement
    int mean1mV;       // the same at the 1 mV setting
    double coeffA;     // offset codes per degree
    double coeffB;
    double productB;   // temperature difference x coeffB
};

class TemperatureDiagnosticsSource {
public:
    virtual ~TemperatureDiagnosticsSource() = default;
    // Channel 0 or 1.
    virtual ChannelTemperatureValues ChannelValues(int channel) const = 0;
};
