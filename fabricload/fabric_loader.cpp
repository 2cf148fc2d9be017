/*
 * Loads the FPGA in slave-serial mode: map the GPIO block, set the pin directions, read the whole
 * bit stream into memory, pulse PROG_B, clock the bits out and sample DONE. The order matters, as
 * the pins must be outputs before they are driven and the stream must be complete before the FPGA
 * is reset. Each exit after a successful Open closes the device again, and unmaps it first if it
 * was mapped.
 */
#include "fabricload/fabric_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <thread>

#include "fabricload/bit_clocking.h"
#include "platform/read_up_to.h"

namespace {

constexpr int64_t kProgBPulseMs = 100;
// Below the clock's millisecond steps, and too short to matter to a test.
constexpr std::chrono::microseconds kDoneSettle{100};

// The bit stream as read from the file.
struct BitStream {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
};

// Takes the buffer and reads the file into it; false once a step failed and said so on `out`.
bool ReadBitStream(std::ostream& out, BitStream& stream)
{
    // The nothrow form gives null when memory runs out, so the failure is reported on out like the
    // other steps instead of being thrown.
    stream.bytes.reset(new (std::nothrow) uint8_t[kFpgaBitSize]);
    if (!stream.bytes) {
        out << "FPGA CONFIG malloc memory Fail!\n";
        return false;
    }
    struct stat status {};
    if (::stat(kFpgaBitFile, &status) != 0) {
        out << "Open " << kFpgaBitFile << " failed!\n";
        return false;
    }
    out << kFpgaBitFile << " size " << status.st_size << " \n";
    const int fd = ::open(kFpgaBitFile, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        out << "Open /" << kFpgaBitFile << " failed!\n";
        return false;
    }
    // A stream larger than the buffer is refused rather than cut.
    const bool fits = status.st_size >= 0 && static_cast<uint64_t>(status.st_size) <= kFpgaBitSize;
    // The limit is 3145728 bytes; one byte more makes fits false, and the read is then skipped.
    stream.size = fits ? static_cast<size_t>(status.st_size) : 0;
    // A short read counts as failure, since a partial stream cannot configure the FPGA.
    const bool whole = fits && ReadUpTo(fd, stream.bytes.get(), stream.size) == stream.size;
    ::close(fd);
    out << "read " << kFpgaBitFile << (whole ? " Success!\n" : " failed\n");
    return whole;
}

}  // namespace

int LoadFabric(Gpio5& gpio, Clock& clock, std::ostream& out)
{
    out << "FPGA Config plase waiting...!\n";
    if (!gpio.Open()) {
        out << "Can't Open /dev/mem !\n";
        return kLoaderSetupFailed;
    }
    out << "Open /dev/mem OK!\n";
    if (!gpio.Map()) {
        out << "map GPIO_BASEADDR failed!\n";
        gpio.Close();
        return kLoaderSetupFailed;
    }
    out << "map GPIO_BASEADDR OK\n";

    // Read-modify-write keeps the direction of the block's other pins. A set bit makes a pin an
    // output: CCLK, PROG_B and DIN are driven, INIT_B and DONE are only sensed.
    const uint32_t direction = gpio.Read32(gpio5::kDirectionRegister);
    gpio.Write32(gpio5::kDirectionRegister,
                 (direction | gpio5::kCclk | gpio5::kProgB | gpio5::kDin) & ~(gpio5::kInitB | gpio5::kDone));

    BitStream stream;
    // Done before the PROG_B pulse, so a missing or oversized file ends the load before that
    // reset.
    if (!ReadBitStream(out, stream)) {
        gpio.Unmap();
        gpio.Close();
        return kLoaderSetupFailed;
    }

    out << "FPGA Configuring.......\n";
    // PROG_B low makes the FPGA drop its configuration. The second wait, after the release, gives
    // it time to clear its memory before the first bit; INIT_B is not polled for this.
    ClearPins(gpio, gpio5::kDataRegister, gpio5::kProgB);
    clock.SleepFor(kProgBPulseMs);
    SetPins(gpio, gpio5::kDataRegister, gpio5::kProgB);
    clock.SleepFor(kProgBPulseMs);

    ClockOutBits(gpio, std::span<const uint8_t>(stream.bytes.get(), stream.size));

    std::this_thread::sleep_for(kDoneSettle);
    // DONE is driven by the FPGA, so its level is taken from the pad status register and not from
    // the data register that the outputs are written to.
    const bool done = (gpio.Read32(gpio5::kPadStatusRegister) & gpio5::kDone) != 0;
    out << (done ? "FPGA Config Success!\n" : "FPGA Config Error!\n");

    stream.bytes.reset();
    gpio.Unmap();
    gpio.Close();
    return 0;
}
