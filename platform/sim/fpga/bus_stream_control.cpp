// simctl's "bus" command: shows the bus stream on the inputs or replaces it.

#include "platform/sim/control/control_socket.h"
#include "platform/sim/fpga/sim_signals.h"

// The handler keeps a reference to signals, so signals must live as long as the handler can be
// called. Without words it prints the current stream. Otherwise ParseBusStream works on a copy,
// and SetBus is reached only if no error came back, so a refused command leaves the running bus as
// it was.
void RegisterBusControl(ControlSocket& control, SimSignals& signals)
{
    control.Register("bus",
                     "the bus stream on the inputs: show, off, uart <in> <baud> \"<hex bytes>\", "
                     "i2c <scl> <sda> <Hz> \"<transfers>\", spi <clk> <mosi> <Hz> \"<hex words>\", "
                     "can <in> <bit/s> \"<frames>\" or lin <in> <bit/s> \"<frames>\" [key=value...]",
                     [&signals](std::span<const std::string> words) {
                         if (words.empty())
                             return ControlReply{{BusStreamLine(signals.Bus())}, {}};
                         BusStream stream = signals.Bus();
                         if (std::string error = ParseBusStream(words, stream); !error.empty())
                             return ControlReply::Error(error);
                         signals.SetBus(stream);
                         return ControlReply{{BusStreamLine(stream)}, {}};
                     });
}
