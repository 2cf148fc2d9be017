/*
 * Gives 32-bit access to a block of processor registers mapped from physical memory. The calls go
 * in the order Open, Map, register access, Unmap, Close; reading or writing before a successful
 * Map would dereference a null pointer.
 */
#include "platform/board/gpio5.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr char kMemoryDevice[] = "/dev/mem";

class DeviceGpio5 final : public Gpio5 {
public:
    ~DeviceGpio5() override
    {
        // Both calls do nothing when already done, so an earlier explicit Unmap or Close is
        // harmless.
        Unmap();
        Close();
    }

    bool Open() override
    {
        fd_ = ::open(kMemoryDevice, O_RDWR | O_SYNC | O_CLOEXEC);
        return fd_ >= 0;
    }

    bool Map() override
    {
        void* address = ::mmap(nullptr, gpio5::kMappedBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd_,
                               static_cast<off_t>(gpio5::kBaseAddress));
        // mmap signals failure with MAP_FAILED, not null; base_ is left unset then.
        if (address == MAP_FAILED)
            return false;
        base_ = static_cast<volatile uint32_t*>(address);
        return true;
    }

    // Offsets are in bytes: offset 8 becomes word index 2.
    uint32_t Read32(uint32_t offset) override { return base_[offset / sizeof(uint32_t)]; }
    void Write32(uint32_t offset, uint32_t value) override { base_[offset / sizeof(uint32_t)] = value; }

    void Unmap() override
    {
        if (base_ != nullptr)
            ::munmap(const_cast<uint32_t*>(base_), gpio5::kMappedBytes);
        base_ = nullptr;
    }

    void Close() override
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    volatile uint32_t* base_ = nullptr;
};

}  // namespace

std::unique_ptr<Gpio5> MakeDeviceGpio5() { return std::make_unique<DeviceGpio5>(); }
