// The FPGA of the device board: spidev for registers, the local-bus driver for sample memory
// and the frame interrupt (SIGIO), and /dev/mem for the GPIO1 block with the board-id pins.

#include "platform/fpga_port.h"

#include <fcntl.h>
#include <linux/spi/spidev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/memory_mapping.h"
#include "platform/unique_fd.h"

namespace {

// The word size and clock rate to request; OpenSpi keeps what the driver reads back, which may
// differ.
constexpr uint8_t kSpiBitsPerWord = 8;
constexpr uint32_t kSpiSpeedHz = 10000000;

constexpr off_t kGpio1Base = 0x209C000;
// mmap works in whole pages, so the mapping covers this length rounded up.
constexpr size_t kGpio1Bytes = 255;
// An index in 32-bit words, so the register lies at byte offset 8.
constexpr size_t kGpioDataWord = 2;

// The driver's request record: nine little-endian words, the write request the first eight.
constexpr size_t kLbusReadRecordBytes = 36;
// Eight words of four bytes; the ninth word of the encoded record is not sent with a write.
constexpr size_t kLbusWriteRecordBytes = 32;
// The record carries the destination as a 32-bit address.
constexpr bool kPointersFitTheRecord = sizeof(void*) == sizeof(uint32_t);

// The interrupt handler sees only this.
std::atomic<FpgaPort::FrameCompleteHandler> frameComplete{nullptr};
// The handler is loaded inside a signal handler, where waiting for a lock held by the interrupted
// thread would deadlock.
static_assert(std::atomic<FpgaPort::FrameCompleteHandler>::is_always_lock_free);

// Runs in signal context, so the installed handler may do only what is async-signal-safe. The
// pointer is loaded once, so the one tested is the one called.
void OnSigio(int)
{
    if (const FpgaPort::FrameCompleteHandler handler = frameComplete.load())
        handler();
}

// Stores the value lowest byte first, whatever the processor's byte order: 0x12345678 at index 1
// puts 78 56 34 12 into bytes 4 to 7.
void PutWord(uint8_t* record, size_t index, uint32_t value)
{
    for (size_t byte = 0; byte < 4; ++byte)
        record[index * 4 + byte] = static_cast<uint8_t>(value >> (8 * byte));
}

// The request as the driver reads it, through the first 8 or all 9 words.
std::array<uint8_t, kLbusReadRecordBytes> EncodeRequest(const LbusRequest& request)
{
    // Zeroed at the start, so words 2, 3 and 6, which are not set below, go to the driver as 0.
    std::array<uint8_t, kLbusReadRecordBytes> record{};
    PutWord(record.data(), 0, request.operation);
    PutWord(record.data(), 1, request.width);
    PutWord(record.data(), 4, request.address);
    PutWord(record.data(), 5, request.count);
    if constexpr (kPointersFitTheRecord)
        PutWord(record.data(), 7, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(request.destination)));
    // The count appears a second time here, in the word that only a read request carries.
    PutWord(record.data(), 8, request.count);
    return record;
}

// Keeps three independent channels: SPI for register frames, the local bus for sample data and
// interrupts, and a GPIO mapping. Each has its own open or map call, and its other methods report
// failure until that call has succeeded.
class DeviceFpgaPort final : public FpgaPort {
public:
    bool OpenSpi(std::string_view path) override
    {
        spi_.Reset(::open(std::string(path).c_str(), O_RDWR | O_CLOEXEC));
        uint32_t mode = 0;
        uint8_t bits = kSpiBitsPerWord;
        uint32_t speed = kSpiSpeedHz;
        // The chain stops at the first failure, so no ioctl runs on a closed descriptor and errno
        // still belongs to the step that failed. The read-backs overwrite bits and speed with the
        // driver's values.
        const bool configured = spi_.IsOpen() && ::ioctl(spi_.Get(), SPI_IOC_RD_MODE32, &mode) == 0 &&
                                ::ioctl(spi_.Get(), SPI_IOC_WR_BITS_PER_WORD, &bits) == 0 &&
                                ::ioctl(spi_.Get(), SPI_IOC_RD_BITS_PER_WORD, &bits) == 0 &&
                                ::ioctl(spi_.Get(), SPI_IOC_WR_MAX_SPEED_HZ, &speed) == 0 &&
                                ::ioctl(spi_.Get(), SPI_IOC_RD_MAX_SPEED_HZ, &speed) == 0;
        if (!configured) {
            std::fprintf(stderr, "FPGA: cannot open and configure %.*s: %s\n", static_cast<int>(path.size()),
                         path.data(), std::strerror(errno));
            // Closing here makes later transfers fail at their open check instead of running on a
            // half-configured device.
            spi_.Reset();
            return false;
        }
        spiBits_ = bits;
        spiSpeed_ = speed;
        return true;
    }

    int WriteSpi(std::span<const uint8_t, kFpgaFrameBytes> frame) override
    {
        if (!spi_.IsOpen())
            return -1;
        // Returns the byte count that was written, or -1 on error.
        return static_cast<int>(::write(spi_.Get(), frame.data(), frame.size()));
    }

    bool TransferSpi(std::span<const uint8_t, kFpgaFrameBytes> sent, std::span<uint8_t, kFpgaFrameBytes> received) override
    {
        if (!spi_.IsOpen())
            return false;
        // Zeroing the structure matters because the kernel also reads the fields that are not set
        // here.
        spi_ioc_transfer transfer{};
        // spidev takes buffer addresses as integers. Both buffers have the same fixed length,
        // since SPI receives one byte for each byte it sends.
        transfer.tx_buf = reinterpret_cast<uintptr_t>(sent.data());
        transfer.rx_buf = reinterpret_cast<uintptr_t>(received.data());
        transfer.len = kFpgaFrameBytes;
        transfer.speed_hz = spiSpeed_;
        transfer.bits_per_word = spiBits_;
        transfer.delay_usecs = 0;
        // The ioctl returns the number of bytes transferred, so success is a positive number, not
        // 0.
        return ::ioctl(spi_.Get(), SPI_IOC_MESSAGE(1), &transfer) >= 1;
    }

    bool OpenLocalBus(std::string_view path) override
    {
        // localBus_ stays closed on such a build, so the later bus calls fail at their open checks
        // and no request with a missing address reaches the driver.
        if constexpr (!kPointersFitTheRecord) {
            std::fprintf(stderr, "FPGA: the local bus is unusable on a %zu-bit build: its requests carry 32-bit "
                                 "addresses\n", sizeof(void*) * 8);
            return false;
        }
        localBus_.Reset(::open(std::string(path).c_str(), O_RDWR | O_CLOEXEC));
        if (!localBus_.IsOpen()) {
            std::fprintf(stderr, "FPGA: cannot open %.*s: %s\n", static_cast<int>(path.size()), path.data(),
                         std::strerror(errno));
            return false;
        }
        // Whole pages, at a file offset equal to the length: the driver's convention.
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        // Rounds down to whole pages: with 4096-byte pages, a window of 10000 bytes would map
        // 8192.
        const size_t length = page * (kLocalBusWindowBytes / page);
        // A failed mapping is only reported, because read and write requests go through the
        // descriptor and do not need the window.
        if (!window_.Map(localBus_.Get(), length, static_cast<off_t>(length)))
            std::fprintf(stderr, "FPGA: cannot map the sample window: %s\n", std::strerror(errno));
        return true;
    }

    int ReadLocalBus(const LbusRequest& request) override
    {
        if (!localBus_.IsOpen())
            return -1;
        // The driver takes the request from the buffer argument of read.
        auto record = EncodeRequest(request);
        // The result is the driver's own return value, narrowed to int; -1 also stands for a bus
        // that is not open.
        return static_cast<int>(::read(localBus_.Get(), record.data(), kLbusReadRecordBytes));
    }

    int WriteLocalBus(const LbusRequest& request) override
    {
        if (!localBus_.IsOpen())
            return -1;
        const auto record = EncodeRequest(request);
        return static_cast<int>(::write(localBus_.Get(), record.data(), kLbusWriteRecordBytes));
    }

    std::span<uint8_t> Window() override { return window_.Bytes(); }

    bool SetFrameCompleteHandler(FrameCompleteHandler handler) override
    {
        if (!localBus_.IsOpen())
            return false;
        // Stored before the signal is enabled, so the first interrupt already finds its handler.
        frameComplete.store(handler);
        struct sigaction action {};
        action.sa_handler = OnSigio;
        sigemptyset(&action.sa_mask);
        // Lets interrupted system calls that support it resume, instead of failing with EINTR at
        // each frame.
        action.sa_flags = SA_RESTART;
        const int flags = ::fcntl(localBus_.Get(), F_GETFL);
        // The order is essential: SIGIO ends the process by default, so the handler must be in
        // place before O_ASYNC turns the signal on, and the owner must be set for the signal to
        // have a receiver.
        return ::sigaction(SIGIO, &action, nullptr) == 0 && ::fcntl(localBus_.Get(), F_SETOWN, ::getpid()) == 0 &&
               flags >= 0 && ::fcntl(localBus_.Get(), F_SETFL, flags | O_ASYNC) == 0;
    }

    GpioMapResult MapGpio() override
    {
        // O_SYNC asks for uncached access, so that register reads reach the hardware.
        UniqueFd memory(::open("/dev/mem", O_RDWR | O_SYNC | O_CLOEXEC));
        if (!memory.IsOpen())
            return GpioMapResult::CannotOpen;
        // The mapping stays valid once the descriptor is closed.
        return gpio_.Map(memory.Get(), kGpio1Bytes, kGpio1Base) ? GpioMapResult::Mapped : GpioMapResult::MapFailed;
    }

    std::optional<uint32_t> ReadGpioData() override
    {
        // The block is empty until MapGpio has succeeded, which gives no value rather than a false
        // reading of 0.
        const std::span<uint8_t> block = gpio_.Bytes();
        if (block.empty())
            return std::nullopt;
        // volatile makes each call perform a real load, since the pins change without the
        // compiler's knowledge.
        return reinterpret_cast<volatile const uint32_t*>(block.data())[kGpioDataWord];
    }

private:
    UniqueFd spi_;
    uint8_t spiBits_ = kSpiBitsPerWord;
    uint32_t spiSpeed_ = kSpiSpeedHz;
    UniqueFd localBus_;
    MemoryMapping window_;
    MemoryMapping gpio_;
};

}  // namespace

std::unique_ptr<FpgaPort> MakeDeviceFpgaPort() { return std::make_unique<DeviceFpgaPort>(); }
