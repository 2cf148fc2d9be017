#pragma once
// The simulated framebuffer: the memory is the shared file run/fb0 (two pages of the
// configured panel), and the offset on show with the counts of pans and vsync waits sit in
// run/fb0.state, rewritten in place, so tools and tests read both without the program.

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/framebuffer.h"
#include "platform/memory_mapping.h"
#include "platform/sim/devices/framebuffer_config.h"
#include "platform/unique_fd.h"

struct SimFramebufferState {
    uint32_t yoffset = 0;
    uint32_t pans = 0;
    uint32_t vsyncs = 0;

    bool operator==(const SimFramebufferState&) const = default;
};

std::filesystem::path SimFramebufferPath(const std::filesystem::path& root);
std::filesystem::path SimFramebufferStatePath(const std::filesystem::path& root);

// "yoffset=0 pans=0 vsyncs=0"
std::string FormatSimFramebufferState(const SimFramebufferState& state);
bool ReadSimFramebufferState(const std::filesystem::path& root, SimFramebufferState& state, std::string& error);

// Bytes of the simulated memory: two pages of the panel.
uint64_t SimFramebufferBytes(const SimFramebufferConfig& config);

// Only the thread that composes the screen calls it.
class SimFramebuffer final : public Framebuffer {
public:
    SimFramebuffer(std::filesystem::path root, const SimFramebufferConfig& config, int vsyncHz, Clock& clock);

    // Makes both files afresh: black memory, offset 0, no pans, no vsync waits.
    bool Create(std::string& error);

    int Open() override;
    int GetFixedInfo(FixedScreenInfo& info) override;
    int GetVariableInfo(VariableScreenInfo& info) override;
    int PutVariableInfo(VariableScreenInfo& info) override;
    int Pan(uint32_t yoffset) override;
    int WaitForVsync() override;
    std::span<uint8_t> Map(size_t bytes) override;

private:
    int Refuse(int error) const;
    int WriteState();

    std::filesystem::path root_;
    SimFramebufferConfig config_;
    int vsyncHz_;
    Clock& clock_;
    VariableScreenInfo variable_;
    SimFramebufferState state_;
    UniqueFd memory_;
    UniqueFd stateFile_;
    MemoryMapping mapping_;
};
