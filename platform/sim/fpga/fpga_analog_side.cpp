/*
 * Creates the analog-side decoders and the acquisition engine that depends on three of them, then
 * hands them all to the virtual FPGA.
 */
#include "platform/sim/fpga/fpga_analog_side.h"

#include <memory>

#include "platform/sim/fpga/acquisition_engine.h"
#include "platform/sim/fpga/fpga_counter_model.h"
#include "platform/sim/fpga/fpga_front_end_decoder.h"
#include "platform/sim/fpga/fpga_serial_decoders.h"

void AddAnalogSideDecoders(VirtualFpga& fpga, const SimSignals& signals, const SimAcquisitionConfig& acquisition,
                           const CalTruthConfig& truth, const AdcEffectsConfig& adcEffects)
{
    // The engine reads what these decoded; they live as long as the FPGA that owns them.
    auto frontEnd = std::make_unique<FrontEndDecoder>();
    auto dac = std::make_unique<DacDecoder>();
    auto adcChips = std::make_unique<AdcChipsDecoder>();
    // Built before the moves below, which leave these pointers null. Moving a unique_ptr passes on
    // ownership without relocating the decoder, so a reference taken here stays valid.
    auto engine =
        std::make_unique<AcquisitionEngine>(*frontEnd, *dac, signals, acquisition, truth, *adcChips, adcEffects);
    fpga.AddDecoder(std::move(frontEnd));
    fpga.AddDecoder(std::make_unique<ChannelRoutingDecoder>());
    fpga.AddDecoder(std::move(dac));
    fpga.AddDecoder(std::make_unique<SerialDevice1Decoder>());
    fpga.AddDecoder(std::move(adcChips));
    fpga.AddDecoder(std::make_unique<CounterModel>(signals));
    fpga.AttachAcquisition(std::move(engine));
}
