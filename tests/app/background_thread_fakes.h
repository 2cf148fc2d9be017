/*
 * Each fake replaces one platform interface with public members. A test sets the members that
 * decide the answers, lets the code under test call in, then reads the vectors that recorded the
 * calls in order. The fakes neither wait nor touch a device, so a test can run one step at a time
 * on its own thread.
 */
#pragma once
// Hand-set stand-ins for the seams the background threads use.

#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/backlight.h"
#include "platform/block_devices.h"
#include "platform/command_runner.h"
#include "platform/link_query.h"
#include "platform/uevent_source.h"

class FakeUevents final : public UeventSource {
public:
    bool Open() override { return opens; }
    // An empty queue returns 0 at once, which stands for a time-out. An event longer than out is
    // cut to fit, and its tail is lost because the whole event has already been popped.
    size_t Receive(std::span<char> out, int) override
    {
        if (pending.empty())
            return 0;
        const std::string event = pending.front();
        pending.pop_front();
        const size_t n = std::min(out.size(), event.size());
        std::memcpy(out.data(), event.data(), n);
        return n;
    }

    bool opens = true;
    std::deque<std::string> pending;
};

class FakeDisks final : public BlockDevices {
public:
    bool ReadFirstSector(const std::string& device, DiskSector& sector) override
    {
        // Recorded before the lookup, so opened also lists devices that could not be read.
        opened.push_back(device);
        sector.fill(0);
        const auto found = images.find(device);
        if (found == images.end())
            return false;
        // The copy needs offset plus text length to fit in the sector: Fat32() fills bytes 82 to
        // 86. A device with an empty signature still succeeds and leaves zeros.
        if (found->second)
            std::memcpy(sector.data() + found->second->offset, found->second->text.data(), found->second->text.size());
        return true;
    }

    struct Signature {
        size_t offset;
        std::string text;
    };
    static std::optional<Signature> Fat32() { return Signature{82, "FAT32"}; }
    static std::optional<Signature> Fat16() { return Signature{54, "FAT16"}; }
    static std::optional<Signature> Ntfs() { return Signature{3, "NTFS"}; }

    std::map<std::string, std::optional<Signature>> images;  // empty signature: a blank sector
    std::vector<std::string> opened;
};

class FakeLink final : public LinkQuery {
public:
    bool Open() override { return opens; }
    int Query(const std::string& name) override
    {
        asked.push_back(name);
        return state;
    }

    bool opens = true;
    int state = 1;
    std::vector<std::string> asked;
};

class RecordingBacklight final : public Backlight {
public:
    void WriteLevel(uint8_t level) override { levels.push_back(level); }
    std::vector<int> levels;
};

class RecordingCommands final : public CommandRunner {
public:
    int RunShell(std::string_view command) override
    {
        commands.emplace_back(command);
        return 0;
    }
    // Only RunShell leaves a trace.
    int RunArgv(std::span<const std::string>) override { return 0; }
    std::optional<std::string> ReadLine(std::string_view) override { return std::nullopt; }
    void NoteRefused(std::string_view) override {}

    std::vector<std::string> commands;
};
