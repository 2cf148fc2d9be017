#pragma once
// The FPGA as the program reaches it: register frames over SPI, bulk requests over the local
// bus with its mapped sample window, a frame-complete notice and the GPIO board-id pins.
// The device board talks to the kernel drivers; the simulated board decodes the same bytes
// in the virtual FPGA. Callers serialise their calls (the FPGA bus holds its locks).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

inline constexpr char kSpiDevice[] = "/dev/spidev3.0";
inline constexpr char kLocalBusDevice[] = "/dev/localbus16";

inline constexpr size_t kFpgaFrameBytes = 4;
inline constexpr size_t kLocalBusWindowBytes = 307200;

inline constexpr uint32_t kLbusOperationRead = 1;
inline constexpr uint32_t kLbusOperationWrite = 2;

// A local-bus request. On the wire it is the driver's little-endian record: operation,
// width, two zero words, address, count, an unused word, the destination's 32-bit address
// and the count again (write requests end before the destination).
struct LbusRequest {
    uint32_t operation = kLbusOperationRead;
    uint32_t width = 4;
    uint32_t address = 0;
    uint32_t count = 0;
    uint8_t* destination = nullptr;  // read requests only
};

// How mapping the GPIO register block went; the program prints its own message for each.
enum class GpioMapResult { Mapped, CannotOpen, MapFailed };

class FpgaPort {
public:
    // Runs in signal context on the device: it may only touch lock-free atomics.
    using FrameCompleteHandler = void (*)();

    virtual ~FpgaPort() = default;

    // Opens the SPI device and configures it: reads the mode, writes 8 bits per word and
    // 10 MHz and reads both back. False when any step failed; SPI is then unusable.
    virtual bool OpenSpi(std::string_view path) = 0;
    // One register frame {reg low, reg high, value low, value high}: bytes written, or -1.
    virtual int WriteSpi(std::span<const uint8_t, kFpgaFrameBytes> frame) = 0;
    // One full-duplex 4-byte transfer; false when it failed.
    virtual bool TransferSpi(std::span<const uint8_t, kFpgaFrameBytes> sent,
                             std::span<uint8_t, kFpgaFrameBytes> received) = 0;

    // Opens the local-bus device and maps its sample window. False when it did not open;
    // a failed mapping alone leaves the bus open with an empty Window().
    virtual bool OpenLocalBus(std::string_view path) = 0;
    // The driver's answer to a request: the count, or -1.
    virtual int ReadLocalBus(const LbusRequest& request) = 0;
    virtual int WriteLocalBus(const LbusRequest& request) = 0;
    // The mapped sample window; empty when the local bus is not open or not mapped.
    virtual std::span<uint8_t> Window() = 0;
    // Called when the FPGA completes a frame (SIGIO on the device). False when the notice
    // could not be set up (no local bus).
    virtual bool SetFrameCompleteHandler(FrameCompleteHandler handler) = 0;

    // Maps the GPIO1 register block that carries the board-id pins.
    virtual GpioMapResult MapGpio() = 0;
    // The GPIO1 data register (the block's word 2); nothing when the block is not mapped.
    virtual std::optional<uint32_t> ReadGpioData() = 0;
};

// The FPGA of the device board.
std::unique_ptr<FpgaPort> MakeDeviceFpgaPort();
