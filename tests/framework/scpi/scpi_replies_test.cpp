/*
 * Checks how replies are formatted, when the reply functions refuse, and how the store holds a
 * reply between the job that makes it and the transport that sends it. A request is opened, gets
 * replies stored, is finished by its job, is read in chunks and is then released. The store tests
 * take these steps in parts, and also out of order.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "framework/scpi/scpi.h"
#include "platform/clock.h"

namespace {

// Turns a refusal into a text of its own, so one table can hold both replies and refusals.
std::string Text(const std::optional<std::vector<uint8_t>>& bytes)
{
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<refused>";
}

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(ScpiReplyFormat, TextDropsOneTrailingBlankAndEndsInCrLf)
{
    struct Case {
        std::string text;
        std::string reply;
    };
    // The whole reply with its CR LF must stay below 0x200000 bytes: 0x200000 - 3 characters give
    // 0x1FFFFF and pass, one more reaches 0x200000 and is refused. The limit applies after the
    // trailing blank is dropped, and the last case is still too long then.
    const Case cases[] = {
        {"1 ", "1\r\n"},
        {"1", "1\r\n"},
        {"", "\r\n"},
        {"a  ", "a \r\n"},
        {std::string(0x200000 - 3, 'x'), std::string(0x200000 - 3, 'x') + "\r\n"},
        {std::string(0x200000 - 2, 'x'), "<refused>"},
        {std::string(0x200000 - 2, 'x') + " ", "<refused>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(FormatTextReply(c.text)), c.reply) << c.text.substr(0, 10);
}

TEST(ScpiReplyFormat, BlockCarriesItsLength)
{
    const std::string data1234(1234, 'd');
    struct Case {
        std::string data;
        std::string reply;
    };
    // The header is '#', the number of length digits, then the length: 1234 bytes give "#41234".
    // In the largest case 2097139 data bytes, 9 header bytes and CR LF make 2097150, below the
    // limit of 2097152. Two more data bytes reach it and are refused.
    const Case cases[] = {
        {data1234, "#41234" + data1234 + "\r\n"},
        {"", "#10\r\n"},
        {"abc", "#13abc\r\n"},
        {std::string(0x200000 - 13, 'd'), "#72097139" + std::string(0x200000 - 13, 'd') + "\r\n"},
        {std::string(0x200000 - 11, 'd'), "<refused>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(FormatBlockReply({reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size()})), c.reply)
            << c.data.size();
}

TEST(ScpiReplyFunctions, RefuseMissingDataLimitsAndCallsOutsideAJob)
{
    const uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(scpi::ReplyText(nullptr), -1);
    EXPECT_EQ(scpi::ReplyText("1", 0x200000), -1);
    EXPECT_EQ(scpi::ReplyBlock(nullptr, 0), -1);
    EXPECT_EQ(scpi::ReplyBlock(data, 0x200000), -1);
    EXPECT_EQ(scpi::ReplyRaw(nullptr, 1), -1);
    EXPECT_EQ(scpi::ReplyRaw(data, 0x200000), -1);
    // No job runs on this thread, so there is no request to answer.
    EXPECT_EQ(scpi::ReplyText("1"), -1);
    EXPECT_EQ(scpi::ReplyOperationComplete(), -1);
}

TEST(ScpiReplyStore, KeepsRepliesOnlyForOpenRequests)
{
    ScpiReplyStore store;
    // Request 7 was never opened, so its reply is dropped rather than kept for later.
    store.Store(7, Bytes("stray\r\n"));
    EXPECT_FALSE(store.IsReady(7));

    store.Open(1);
    store.Open(2);
    EXPECT_FALSE(store.IsReady(1));
    store.Store(2, Bytes("two\r\n"));
    EXPECT_FALSE(store.IsReady(1));
    ASSERT_TRUE(store.IsReady(2));
    EXPECT_EQ(store.Length(2), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(store.Chunk(2, 0)), 5), "two\r\n");
    EXPECT_EQ(store.Chunk(2, 1), nullptr);

    // The transport stopped waiting: a late reply goes nowhere.
    store.Release(1);
    store.Store(1, Bytes("late\r\n"));
    EXPECT_FALSE(store.IsReady(1));
    EXPECT_EQ(store.Length(1), 0u);
}

TEST(ScpiReplyStore, TakenReplyStaysInPlaceUntilReleased)
{
    ScpiReplyStore store;
    store.Open(3);
    // Until a chunk has been taken, a new reply replaces the stored one: the length becomes the 8
    // bytes of "second\r\n", not the sum of both.
    store.Store(3, Bytes("first\r\n"));
    store.Store(3, Bytes("second\r\n"));
    EXPECT_EQ(store.Length(3), 8u);
    std::vector<uint8_t> big(1300, 'b');
    store.Store(3, big);
    // Taking a chunk fixes the reply. Chunks are 512 bytes apart, so 1300 bytes fill chunks 0 to
    // 2: chunk 2 starts at 1024, and chunk 3 would start at 1536, past the end.
    const uint8_t* start = store.Chunk(3, 0);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(store.Chunk(3, 2), start + 1024);
    EXPECT_EQ(store.Chunk(3, 3), nullptr);
    // A reply after the transport took the first one must not move the bytes it sends.
    store.Store(3, Bytes("third\r\n"));
    EXPECT_EQ(store.Chunk(3, 0), start);
    EXPECT_EQ(store.Length(3), 1300u);
    store.Release(3);
    EXPECT_FALSE(store.IsReady(3));
}

TEST(ScpiReplyStore, WaitEndsWhenTheRequestFinishesOrTheTimeIsUp)
{
    MonotonicClock clock;
    ScpiReplyStore store;
    store.Open(1);
    const int64_t start = clock.NowMs();
    EXPECT_EQ(store.WaitFinished(1, clock, 50), ScpiWait::TimedOut);
    EXPECT_GE(clock.NowMs() - start, 50);

    // A reply alone does not end the wait: its job may still reply again.
    store.Open(2);
    store.Store(2, Bytes("first\r\n"));
    EXPECT_EQ(store.WaitFinished(2, clock, 20), ScpiWait::TimedOut);
    // The reply is stored before Finish, because Finish is what ends the wait and the result
    // depends on whether a reply is there by then.
    std::thread worker([&store] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        store.Store(2, Bytes("1\r\n"));
        store.Finish(2);
    });
    EXPECT_EQ(store.WaitFinished(2, clock, 60000), ScpiWait::Reply);
    worker.join();
    EXPECT_EQ(store.Length(2), 3u);

    store.Open(3);
    store.Finish(3);
    EXPECT_EQ(store.WaitFinished(3, clock, 60000), ScpiWait::NoReply);
    // An id that was never opened counts as finished, so this returns without using up the 60
    // seconds.
    EXPECT_EQ(store.WaitFinished(99, clock, 60000), ScpiWait::NoReply);
}

}  // namespace
