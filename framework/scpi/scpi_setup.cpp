// The set-up data path: a settings block that a client sent after "SYSTem:SETup" or
// "CONFIG" reaches the registered loader, checked and only as far as it was received.

#include <cstdio>

#include "framework/scpi/scpi.h"
#include "framework/scpi/scpi_block_header.h"

namespace {

// A declared length of 0 leaves the byte counts out of the message.
void RefuseSetup(const char* why, unsigned long declared = 0, unsigned long received = 0)
{
    std::printf("Setup block refused: %s", why);
    if (declared > 0)
        std::printf(" (%lu bytes declared, %lu received)", declared, received);
    std::puts("");
    std::fflush(stdout);
}

}  // namespace

int scpi::ReceiveSetupBlock(std::span<const uint8_t> message)
{
    if (message.size() > kScpiMaxBlockBytes)
        return -1;
    // Keeps its own copy, which replaces the previous block and is parsed later by
    // DoSystemSetupCmd.
    setupData_.assign(message.begin(), message.end());
    return 0;
}

void scpi::DoSystemSetupCmd()
{
    const ScpiBlockHeader header = ParseScpiBlockHeader(setupData_);
    if (header.status == ScpiBlockHeaderStatus::Bad) {
        RefuseSetup(header.problem);
        return;
    }
    if (header.status == ScpiBlockHeaderStatus::Incomplete) {
        RefuseSetup("header cut short");
        return;
    }
    // Counts everything after the header, a terminator included: "#15hello" with CR LF has 7 bytes
    // received for 5 declared. The job below takes only the declared 5.
    const size_t received = setupData_.size() - header.headerBytes;
    if (header.dataBytes > received) {
        RefuseSetup("data cut short", header.dataBytes, received);
        return;
    }
    if (!setupLoader_) {
        RefuseSetup("nothing loads settings blocks yet");
        return;
    }
    const auto data = setupData_.begin() + header.headerBytes;
    ScpiJob job;
    job.context = {this, &replies_, requestId_, header.dataBytes};
    // The job owns its copy of the data, so a block received before it runs cannot change what it
    // loads. The loader itself is looked up through the engine when the job runs.
    job.run = [this, block = std::vector<uint8_t>(data, data + header.dataBytes)] { setupLoader_(block); };
    PostJob(std::move(job));
}
