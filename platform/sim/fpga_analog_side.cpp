/*
 * Creates the analog-side decoders and hands their ownership to the virtual FPGA; just the counter
 * model depends on the given signals.
 */
#include "platform/sim/fpga_analog_side.h"

#include <memory>

#include "platform/sim/fpga_counter_model.h"
#include "platform/sim/fpga_front_end_decoder.h"
#include "platform/sim/fpga_serial_decoders.h"

void AddAnalogSideDecoders(VirtualFpga& fpga, const SimSignals& signals)
{
    fpga.AddDecoder(std::make_unique<FrontEndDecoder>());
    fpga.AddDecoder(std::make_unique<ChannelRoutingDecoder>());
    fpga.AddDecoder(std::make_unique<DacDecoder>());
    fpga.AddDecoder(std::make_unique<SerialDevice1Decoder>());
    fpga.AddDecoder(std::make_unique<AdcChipsDecoder>());
    // Keeps a reference to signals, which must therefore outlive it.
    fpga.AddDecoder(std::make_unique<CounterModel>(signals));
}
