// The module commands of the USBTMC transport: the serial number reaches the module only in
// a form that cannot change what the command does.

#include "remote/usbtmc_modules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "support/recording_command_runner.h"
#include "support/temp_dir.h"

namespace {

TEST(UsbtmcModules, SerialFromSnTxtIsPassedOnlyWhenItIsPlain)
{
    struct Case {
        std::optional<std::string> snFile;  // none: no file
        std::string argument;
    };
    // The accepted rows show what is cut off: a space or tab after the tag, trailing blanks and
    // CR, and everything past the first line. The length limit lies between 29 characters, which
    // pass, and 30, which are refused. A refused, empty or absent serial gives thirteen zeros.
    const Case cases[] = {
        {"[SERIAL] SN0001234\n", "USB_SN=SN0001234"},
        {"[SERIAL]\tSN-12.a_b \r\nsecond line\n", "USB_SN=SN-12.a_b"},
        {"[SERIAL] " + std::string(29, 'A') + "\n", "USB_SN=" + std::string(29, 'A')},
        {"[SERIAL] A;reboot\n", "USB_SN=0000000000000"},
        {"[SERIAL] $(x)\n", "USB_SN=0000000000000"},
        {"[SERIAL] " + std::string(30, 'A') + "\n", "USB_SN=0000000000000"},
        {"[SERIAL] \n", "USB_SN=0000000000000"},
        {std::nullopt, "USB_SN=0000000000000"},
    };
    for (const Case& c : cases) {
        // A new directory per case, so the case without a file cannot find one left by the case
        // before.
        const TempDir dir;
        if (c.snFile)
            std::ofstream(dir.Path() / "SN.txt") << *c.snFile;
        RecordingCommandRunner runner;
        testing::internal::CaptureStdout();
        LoadUsbtmcModules(runner, dir.Path() / "SN.txt");
        testing::internal::GetCapturedStdout();
        // The whole list is compared, so the order counts too: f_usbtmc.ko goes in first, and only
        // usbtmc.ko gets the serial.
        EXPECT_EQ(runner.Commands(),
                  (std::vector<std::string>{"insmod f_usbtmc.ko", "insmod usbtmc.ko " + c.argument}))
            << c.snFile.value_or("(no file)");
    }
}

TEST(UsbtmcModules, RefusedSerialIsSaidOnceOnTheConsole)
{
    // Stdout is captured before the call, because the message is printed while the argument is
    // being built.
    testing::internal::CaptureStdout();
    EXPECT_EQ(UsbSerialArgument("A;reboot"), kUsbFallbackSerial);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("serial number"), std::string::npos) << console;
    EXPECT_EQ(console.find("reboot"), std::string::npos) << "the refused text is not echoed";
}

}  // namespace
