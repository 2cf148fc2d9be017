/*
 * Tests the queue that carries key events from posting threads to a reader: its capacity and
 * order, the 200 ms spacing of soft keys, and its behaviour under concurrent use. A reader looks
 * at the oldest event with Peek and removes it with a separate Pop. Time comes from a manual
 * clock, so soft-key waits take no real time unless a test installs a wait function that blocks.
 */
#include "core/panel/key_event_ring.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

constexpr uint16_t kF1 = 33;
constexpr uint16_t kF2 = 34;
constexpr uint16_t kF3 = 35;

// Reads without removing; the caller has to Pop before the next event can be seen.
std::pair<uint16_t, int16_t> Oldest(const KeyEventRing& ring)
{
    uint16_t code = 0;
    int16_t value = 0;
    EXPECT_EQ(ring.Peek(code, value), 1);
    return {code, value};
}

TEST(KeyEventRing, HoldsFortyNineEventsInOrderAcrossTheWrap)
{
    ManualClock clock;
    KeyEventRing ring(clock);
    uint16_t code = 0;
    int16_t value = 0;
    EXPECT_FALSE(ring.HasEvent());
    EXPECT_EQ(ring.Peek(code, value), -1);
    ring.Pop();  // nothing to drop

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The codes run from 40 to 59 and then repeat, which is allowed because none of them is a
        // soft key.
        for (int16_t i = 0; i < 49; ++i)
            ASSERT_EQ(ring.Post(static_cast<uint16_t>(40 + i % 20), i), 0) << i;
        EXPECT_EQ(ring.Post(52, 99), -1) << "50 slots hold at most 49 events";
        for (int16_t i = 0; i < 49; ++i) {
            ASSERT_TRUE(ring.HasEvent());
            EXPECT_EQ(Oldest(ring), std::make_pair(static_cast<uint16_t>(40 + i % 20), i));
            ring.Pop();
        }
        EXPECT_FALSE(ring.HasEvent());
        // Leave one behind so the next round starts elsewhere in the ring.
        ASSERT_EQ(ring.Post(41, -1), 0);
        ring.Pop();
    }
    // A refused post and a pop of an empty ring count nothing.
    ring.Pop();
    // Three rounds of 49 + 1 accepted events make 150; the refused post in each round is left out.
    EXPECT_EQ(ring.QueuedCount(), 150u);
    EXPECT_EQ(ring.TakenCount(), 150u);
}

TEST(KeyEventRing, SoftKeysAreSpacedTwoHundredMillisecondsApart)
{
    ManualClock clock;
    KeyEventRing ring(clock);
    std::vector<int64_t> waits;
    // The replacement has to move the clock itself, as the manual clock stands still otherwise.
    ring.SetSoftKeyWait([&](int64_t ms) {
        waits.push_back(ms);
        clock.SleepFor(ms);
    });

    EXPECT_EQ(ring.Post(kF1, 0), 0);
    EXPECT_TRUE(waits.empty()) << "the first soft key goes in at once";
    clock.Advance(50);
    EXPECT_EQ(ring.Post(kF2, 0), 0);
    // The previous soft key went in at 0 and it is now 50, so 150 ms remain.
    EXPECT_EQ(waits, std::vector<int64_t>{150});
    EXPECT_EQ(clock.NowMs(), 200);

    EXPECT_EQ(ring.Post(40, 0), 0);
    EXPECT_EQ(waits.size(), 1u) << "other keys never wait";
    clock.Advance(300);
    EXPECT_EQ(ring.Post(kF3, 0), 0);
    EXPECT_EQ(waits.size(), 1u) << "enough time has passed";
}

TEST(KeyEventRing, ASoftKeyStillWaitingInTheRingIsRefused)
{
    ManualClock clock;
    KeyEventRing ring(clock);
    EXPECT_EQ(ring.Post(kF1, 0), 0);
    EXPECT_EQ(ring.Post(40, 0), 0);
    EXPECT_EQ(ring.Post(40, 0), 0) << "only soft keys are refused twice";
    // The duplicate is refused for its code alone; the different value 5 does not make it a new
    // event.
    EXPECT_EQ(ring.Post(kF1, 5), -1);
    EXPECT_EQ(clock.NowMs(), 200) << "the refused post waited its turn first";

    ring.Pop();  // F1 is taken
    EXPECT_EQ(ring.Post(kF1, 5), 0);
}

TEST(KeyEventRing, ABurstOfSoftKeysReachesTheRingTwoHundredMillisecondsApart)
{
    ManualClock clock;
    KeyEventRing ring(clock);
    std::vector<int64_t> postedAt;
    EXPECT_EQ(ring.Post(kF1, 0), 0);
    postedAt.push_back(clock.NowMs());
    clock.Advance(50);
    // The second key waits from 50 to 200. The third must then wait until 400; counting from 50,
    // when the second post began, would let it in at 250.
    for (const uint16_t code : {kF2, kF3}) {
        EXPECT_EQ(ring.Post(code, 0), 0);
        postedAt.push_back(clock.NowMs());
    }
    ASSERT_EQ(postedAt.size(), 3u);
    EXPECT_GE(postedAt[1] - postedAt[0], 200);
    EXPECT_GE(postedAt[2] - postedAt[1], 200) << "spacing measured from before the previous wait";
}

TEST(KeyEventRing, ReadersAreNotBlockedWhileASoftKeyWaits)
{
    ManualClock clock;
    KeyEventRing ring(clock);
    std::promise<void> waiting;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Tells the test that the wait has begun, then holds the poster there. A promise can be set
    // only once, so this works for a single waiting soft key.
    ring.SetSoftKeyWait([&](int64_t) {
        waiting.set_value();
        released.wait();
    });

    ASSERT_EQ(ring.Post(kF1, 0), 0);
    auto poster = std::async(std::launch::async, [&] { return ring.Post(kF2, 0); });
    // From here on the poster is known to be inside its wait, so the reader's attempt really
    // overlaps it.
    ASSERT_EQ(waiting.get_future().wait_for(2s), std::future_status::ready);

    auto reader = std::async(std::launch::async, [&] {
        uint16_t code = 0;
        int16_t value = 0;
        return ring.HasEvent() && ring.Peek(code, value) == 1 && code == kF1;
    });
    // The result is stored and the poster released before any check, since a blocked reader could
    // not finish until then.
    const bool readWhileWaiting = reader.wait_for(2s) == std::future_status::ready;
    release.set_value();
    EXPECT_TRUE(readWhileWaiting);
    EXPECT_TRUE(reader.get());
    EXPECT_EQ(poster.get(), 0);
}

TEST(KeyEventRing, TwoPostersAndADrainerLoseNothing)
{
    ManualClock clock;
    KeyEventRing ring(clock);
    constexpr int kEach = 2000;
    std::atomic<int> accepted = 0;
    std::atomic<int> postersDone = 0;

    const auto poster = [&](uint16_t code, uint16_t softKey) {
        for (int16_t i = 0; i < kEach; ++i) {
            // A full ring refuses the event, so the poster retries until the drainer has made
            // room.
            while (ring.Post(code, i) != 0)
                std::this_thread::yield();
            ++accepted;
            // A soft key is tried once in a hundred events and not retried, so only accepted ones
            // are counted.
            if (i % 100 == 0 && ring.Post(softKey, i) == 0)
                ++accepted;
        }
        // Raised last, so once the drainer reads 2, no further events can arrive and an empty ring
        // means the end.
        ++postersDone;
    };
    std::thread first(poster, 40, kF1);
    std::thread second(poster, 41, kF2);

    int drained = 0;
    // Starting at -1 lets the first value, 0, pass the strictly-greater test.
    std::array<int, 2> lastValue = {-1, -1};
    bool inOrder = true;
    while (postersDone < 2 || ring.HasEvent()) {
        uint16_t code = 0;
        int16_t value = 0;
        if (ring.Peek(code, value) != 1) {
            std::this_thread::yield();
            continue;
        }
        // Peek and Pop are separate calls, which is sound here because a single thread drains the
        // ring.
        ring.Pop();
        ++drained;
        if (code == 40 || code == 41) {
            inOrder = inOrder && value > lastValue[code - 40];
            lastValue[code - 40] = value;
        }
    }
    first.join();
    second.join();
    EXPECT_EQ(drained, accepted.load());
    EXPECT_TRUE(inOrder) << "each poster's events come out in the order posted";
    EXPECT_EQ(lastValue[0], kEach - 1);
    EXPECT_EQ(lastValue[1], kEach - 1);
}

}  // namespace
