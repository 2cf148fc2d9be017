#pragma once
// Plugs the analog side into a virtual FPGA: front end, channel routing, DAC, serial device 1,
// ADC chips, the frequency counters on the given signals, and the acquisition engine that
// samples them.

#include "platform/sim/fpga/adc_chip_effects.h"
#include "platform/sim/fpga/fpga_acquisition_config.h"

class SimSignals;
class VirtualFpga;

void AddAnalogSideDecoders(VirtualFpga& fpga, const SimSignals& signals, const SimAcquisitionConfig& acquisition = {},
                           const CalTruthConfig& truth = {}, const AdcEffectsConfig& adcEffects = {});
