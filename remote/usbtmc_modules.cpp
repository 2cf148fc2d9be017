/*
 * Loads and unloads two kernel modules and prepares the serial number that one of them receives:
 * read from a file, stripped, then checked against a fixed character set and length before use.
 */
#include "remote/usbtmc_modules.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <string_view>

#include "core/text/system_printf.h"
#include "platform/command_runner.h"

namespace {

constexpr std::string_view kSerialTag = "[SERIAL]";
constexpr size_t kSerialLineLimit = 255;
constexpr size_t kMaxSerialChars = 29;

bool IsSerialChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

std::string ReadSerialNumberText(const std::filesystem::path& snFile)
{
    std::ifstream in(snFile, std::ios::binary);
    // The extra byte holds getline's terminator. A missing file leaves the buffer zeroed, which
    // gives an empty string and so, later, the fallback serial.
    std::array<char, kSerialLineLimit + 1> buffer{};
    in.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    std::string line(buffer.data());
    // The search starts again from the beginning after each removal, so a tag that the removal
    // itself forms goes too: "[SER[SERIAL]IAL]7" becomes "[SERIAL]7" and then "7".
    for (size_t at = line.find(kSerialTag); at != std::string::npos; at = line.find(kSerialTag))
        line.erase(at, kSerialTag.size());
    std::erase_if(line, IsBlank);
    return line;
}

std::string UsbSerialArgument(const std::string& serial)
{
    if (!serial.empty() && serial.size() <= kMaxSerialChars && std::ranges::all_of(serial, IsSerialChar))
        return serial;
    std::printf("USBTMC: the serial number in SN.txt is not 1 to 29 letters, digits, '.', '_' or '-'; "
                "the device reports %s\n",
                kUsbFallbackSerial);
    std::fflush(stdout);
    return kUsbFallbackSerial;
}

void LoadUsbtmcModules(CommandRunner& runner, const std::filesystem::path& snFile)
{
    SystemPrintfOn(runner, "insmod f_usbtmc.ko");
    const std::array<std::string, 3> argv{"insmod", "usbtmc.ko",
                                          "USB_SN=" + UsbSerialArgument(ReadSerialNumberText(snFile))};
    runner.RunArgv(argv);
}

void RemoveUsbtmcModules(CommandRunner& runner)
{
    // Unloading runs in the reverse of the load order.
    SystemPrintfOn(runner, "rmmod usbtmc.ko");
    SystemPrintfOn(runner, "rmmod f_usbtmc.ko");
}
