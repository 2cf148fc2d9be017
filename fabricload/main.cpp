// fabricload: configures the FPGA before scopeapp starts; takes no arguments.

#include <iostream>
#include <memory>
#include <string>

#include "fabricload/fabric_loader.h"
#include "platform/board_kind.h"
#include "platform/clock.h"
#include "platform/gpio5.h"

int main()
{
    MonotonicClock clock;
    std::string error;
    const std::unique_ptr<Gpio5> gpio = MakeGpio5(ActiveBoardKind(), clock, error);
    // A null pointer means the GPIO setup failed: the reason left in error goes to standard output
    // and the program ends with kLoaderSetupFailed before LoadFabric dereferences gpio.
    if (!gpio) {
        std::cout << "fabricload: " << error << std::endl;
        return kLoaderSetupFailed;
    }
    const int status = LoadFabric(*gpio, clock, std::cout);
    std::cout.flush();
    return status;
}
