// SN.txt as the USB gadget's loader reads it: the serial line and the argument it becomes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_scratch.h"
#include "remote/usbtmc_modules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string serial = ReadSerialNumberText(Scratch().Write("SN.txt", data, size));
    const std::string argument = UsbSerialArgument(serial);
    // The argument goes on a module's command line: one short word of plain characters.
    if (argument.empty() || argument.size() > 29)
        std::abort();
    for (const char c : argument)
        if (c <= ' ' || c > '~')
            std::abort();
    return 0;
}
