#pragma once
// The board's USB gadget modules of the USBTMC transport, loaded from the working
// directory. The serial number travels as a module parameter in an argument vector, and only
// in a form that cannot be mistaken for anything else: SN.txt may hold what any client wrote.

#include <filesystem>
#include <string>

class CommandRunner;

inline constexpr char kUsbFallbackSerial[] = "0000000000000";

// The first line of `snFile` without "[SERIAL]" and without blanks; empty for a missing
// file. Only the first 255 bytes are read.
std::string ReadSerialNumberText(const std::filesystem::path& snFile);
// The serial when it is 1 to 29 of [A-Za-z0-9._-], else thirteen '0' (said on the console).
std::string UsbSerialArgument(const std::string& serial);

// "insmod f_usbtmc.ko", then insmod usbtmc.ko with USB_SN=<serial>.
void LoadUsbtmcModules(CommandRunner& runner, const std::filesystem::path& snFile);
// "rmmod usbtmc.ko" and "rmmod f_usbtmc.ko".
void RemoveUsbtmcModules(CommandRunner& runner);
