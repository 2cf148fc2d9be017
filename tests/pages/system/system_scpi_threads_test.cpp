#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "system_scpi_rig.h"

namespace {

constexpr int kRounds = 60;
// Between passes the main loop sleeps on the clock with _SysMutex released; on the manual
// clock that sleep takes no time, so a short real pause gives the job worker its turn.
constexpr auto kBetweenPasses = std::chrono::microseconds(200);

// The setters that call into the page from the job worker, and a key posted while the main
// loop drains the rings: every job holds _SysMutex, as every main-loop pass does.
TEST(SystemScpiThreads, CommandsRunBesideTheMainLoop)
{
    SystemScpiRig rig;
    EXPECT_EQ(rig.instrument.startError, "");
    std::atomic<bool> clientDone{false};
    std::thread client([&] {
        for (int round = 0; round < kRounds; ++round) {
            const bool odd = round % 2 != 0;
            rig.Send(odd ? "CHANnel1:OFFSet 1" : "CHANnel1:OFFSet -0.6");
            rig.Send(odd ? "TIMebase1:POSition 420" : "TIMebase1:POSition 300");
            rig.Send("KEY:VPKNLeft");
        }
        clientDone.store(true);
    });
    int passes = 0;
    while (!clientDone.load()) {
        rig.instrument.Pass();
        rig.instrument.clock.Advance(kPassSleepMs);
        ++passes;
        std::this_thread::sleep_for(kBetweenPasses);
    }
    client.join();
    EXPECT_GT(passes, 0);
    const std::optional<std::string> offset = rig.Ask("CHANnel1:OFFSet?");
    ASSERT_TRUE(offset);
    EXPECT_EQ(offset->substr(offset->size() - 2), "\r\n");
    EXPECT_EQ(rig.Ask("TIMebase1:POSition?"), RawU16(420));
}

}  // namespace
