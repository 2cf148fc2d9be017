#pragma once
// A USBTMC device whose host side the caller plays.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "platform/usbtmc_device.h"

// The host's side of the cable: what it sends, piece by piece, and every write it received.
class FakeUsbtmc final : public UsbtmcDevice {
public:
    bool Open() override
    {
        ++opens;
        if (openFails) {
            errno = ENOENT;
            return false;
        }
        open_ = true;
        return true;
    }
    bool IsOpen() const override { return open_; }
    // Nothing left to send reads as a host that has gone.
    ssize_t Read(std::span<uint8_t> packet) override
    {
        if (!open_)
            return -1;
        if (packets.empty())
            return 0;
        const std::vector<uint8_t> next = packets.front();
        packets.pop_front();
        std::copy(next.begin(), next.end(), packet.begin());
        return static_cast<ssize_t>(next.size());
    }
    ssize_t Write(std::span<const uint8_t> bytes) override
    {
        if (!open_ || failWriteAt == static_cast<int>(writes.size())) {
            failWriteAt = -1;
            return -1;
        }
        writes.emplace_back(bytes.begin(), bytes.end());
        return static_cast<ssize_t>(bytes.size());
    }
    int Close() override
    {
        open_ = false;
        return 0;
    }

    // One bulk message as the host's controller cuts it into 512-byte pieces.
    void Send(const std::vector<uint8_t>& message)
    {
        for (size_t at = 0; at < message.size(); at += kUsbtmcPacketBytes)
            packets.emplace_back(message.begin() + static_cast<ptrdiff_t>(at),
                                 message.begin() + static_cast<ptrdiff_t>(std::min(message.size(), at + kUsbtmcPacketBytes)));
    }

    std::deque<std::vector<uint8_t>> packets;
    std::vector<std::vector<uint8_t>> writes;
    int opens = 0;
    bool openFails = false;
    int failWriteAt = -1;  // the index of the write that fails

private:
    bool open_ = false;
};
