// A failed accept never spins: the retry rule on a manual clock.

#include "platform/accept_backoff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "platform/clock.h"

namespace {

size_t Lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(AcceptBackoff, OutOfDescriptorsWaitsAndSaysSoOnceUntilAnAcceptWorks)
{
    ManualClock clock;
    AcceptBackoff backoff(clock, "test listener");
    struct Case {
        int error;
        int64_t sleptMs;
    };
    // The interrupted and aborted accepts come first and cost no wait, while running out of
    // descriptors, buffers or memory costs kAcceptRetryMs each time.
    const Case cases[] = {
        {EINTR, 0}, {ECONNABORTED, 0}, {EMFILE, kAcceptRetryMs}, {ENFILE, kAcceptRetryMs},
        {ENOBUFS, kAcceptRetryMs}, {ENOMEM, kAcceptRetryMs},
    };
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        // The wait is measured as movement of the manual clock, so no real time passes.
        const int64_t before = clock.NowMs();
        backoff.Failed(c.error);
        EXPECT_EQ(clock.NowMs() - before, c.sleptMs) << c.error;
    }
    for (int n = 0; n < 10; ++n)
        backoff.Failed(EMFILE);
    // The capture spans four waiting errors with different codes and ten more EMFILE failures, and
    // still holds one line, so the message is not repeated per error code.
    EXPECT_EQ(Lines(testing::internal::GetCapturedStdout()), 1u);

    // A working accept rearms the message, so the next failure prints again and names the
    // listener.
    backoff.Succeeded();
    testing::internal::CaptureStdout();
    backoff.Failed(EMFILE);
    const std::string again = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Lines(again), 1u);
    EXPECT_NE(again.find("test listener"), std::string::npos) << again;
}

}  // namespace
