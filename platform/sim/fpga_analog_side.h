#pragma once
// Plugs the analog side into a virtual FPGA: front end, channel routing, DAC, serial device 1,
// ADC chips and the frequency counters on the given signals.

class SimSignals;
class VirtualFpga;

void AddAnalogSideDecoders(VirtualFpga& fpga, const SimSignals& signals);
