// The engine with its real queues and loop, driven through the transport side.

#include <gtest/gtest.h>

#include <sys/msg.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/scpi/scpi.h"
#include "platform/clock.h"
#include "support/scpi_queues.h"
#include "support/temp_dir.h"

namespace {

constexpr uint32_t kTypeTcp = 1;
// The top byte carries the source; the low bits are the same 1 as in kTypeTcp.
constexpr uint32_t kTypeRestricted = (kScpiRestrictedSource << 24) | 1;

// What the test handlers saw; reset by each test.
struct Seen {
    std::atomic<int> counts{0};
    std::atomic<int> restrictedRuns{0};
    std::atomic<int> queriesRun{0};
    std::atomic<bool> slowDone{false};
    std::atomic<bool> holding{false};        // HOLD runs until this is cleared
    // Starts true so that *OPC? is held up only in the test that clears it.
    std::atomic<bool> handedOnDone{true};    // the work the jobs handed on
    std::mutex mutex;  // guards the members below
    std::vector<int> limitResults;
    std::vector<std::string> loadedBlocks;
    std::vector<uint32_t> setupLengths;
};
// Row handlers are plain function pointers without a context argument, so they reach the running
// test's record through this global.
Seen* seen = nullptr;

void Count(const uint16_t*, const char*) { ++seen->counts; }
void Restricted(const uint16_t*, const char*) { ++seen->restrictedRuns; }
void Query(const uint16_t*, const char*)
{
    ++seen->queriesRun;
    // ReplyText adds CR LF, so the client reads "answer\r\n".
    scpi::ReplyText("answer");
}
void Slow(const uint16_t*, const char*)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Set after the sleep, so an *OPC? answered too early would find it still false.
    seen->slowDone = true;
}
// Spins rather than blocks, so the test can let it go from its own thread.
void WaitWhile(const std::atomic<bool>& flag, bool value)
{
    while (flag == value)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
void Hold(const uint16_t*, const char*) { WaitWhile(seen->holding, true); }
void Echo(const uint16_t*, const char* parameter) { scpi::ReplyText(parameter ? parameter : "none"); }
void Late(const uint16_t*, const char*)
{
    // Longer than the 100 ms its test waits, so the reply is sure to come after the wait has
    // ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    scpi::ReplyText("late");
}
void Limits(const uint16_t*, const char*)
{
    const std::vector<uint8_t> big(0x200000, 'b');
    // Two characters below the limit of 0x200000 bytes, so the added CR LF brings the reply to
    // exactly the limit, which is refused.
    const std::string longText(0x200000 - 2, 't');
    const std::lock_guard lock(seen->mutex);
    // Braces evaluate from left to right, so the results keep the order of the calls. The block of
    // 0x200000 - 11 bytes is refused although its data is below the limit, so its framing counts
    // too. Only the last call succeeds, giving its length, 3.
    seen->limitResults = {
        scpi::ReplyText("1", 0x200000),
        scpi::ReplyText(longText.c_str()),
        scpi::ReplyBlock(big.data(), 0x200000),
        scpi::ReplyBlock(big.data(), 0x200000 - 11),
        scpi::ReplyRaw(big.data(), 0x200000),
        scpi::ReplyRaw(reinterpret_cast<const uint8_t*>("raw"), 3),
    };
}

constexpr ScpiCommandRow kTestTable[] = {
    {0, "COUNt", Count},
    {kScpiRowRestricted, "RESTricted", Restricted},
    {0, "QUERy?", Query},
    {0, "SLOW", Slow},
    {0, "HOLD", Hold},
    {0, "ECHO?", Echo},
    {0, "LATE?", Late},
    {0, "LIMits?", Limits},
    {0, "", nullptr},
};

class ScpiEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to be set before the loop starts, because the handlers read through it without a
        // check.
        seen = &seen_;
        engine_ = std::make_unique<scpi>(dir_.Path(), clock_, 0);
        ASSERT_EQ(engine_->RegisterTable(0, kTestTable), 0);
        // Stands in for work that jobs pass to other threads: *OPC? is answered only once this
        // wait returns.
        engine_->SetHandedOnWait([] { WaitWhile(seen->handedOnDone, false); });
        engine_->SetSetupLoader([](std::span<const uint8_t> block) {
            const std::lock_guard lock(seen->mutex);
            // Copies the bytes, so the test can compare them after the loader has returned.
            seen->loadedBlocks.emplace_back(block.begin(), block.end());
            // Read inside the loader, where the length must be that of the block being loaded.
            seen->setupLengths.push_back(scpi::GetSetupLength());
        });
        // Started last, so the loop finds the table and both callbacks in place.
        loop_ = std::thread([this] { engine_->ScpiLoopFunc(); });
    }

    void TearDown() override
    {
        // A removed queue ends the loop; then the engine ends its worker.
        testing::internal::CaptureStdout();
        RemoveScpiQueues(dir_.Path());
        // The loop runs inside the engine, so it must have ended before the engine is destroyed.
        loop_.join();
        engine_.reset();
        testing::internal::GetCapturedStdout();
        seen = nullptr;
    }

    // Posts the line and collects its reply; empty when none came in time.
    std::string Ask(const char* line, int64_t timeoutMs = 2000, uint32_t type = kTypeTcp)
    {
        const int id = engine_->SendText(type, line);
        std::string reply;
        if (id > 0 && engine_->WaitForRequest(id, timeoutMs) == ScpiWait::Reply) {
            // The bytes are copied out here because the reply is given up by ReleaseReply below.
            const uint8_t* bytes = engine_->GetReplyChunk(id, 0);
            if (bytes)
                reply.assign(reinterpret_cast<const char*>(bytes), engine_->GetReplyLength(id));
        }
        // Reached after a timeout as well, so a reply that comes later finds nobody waiting and
        // cannot reach another request.
        engine_->ReleaseReply(id);
        return reply;
    }

    // Releases the request at once: the command still runs, but its reply, if any, is not
    // collected.
    void Post(const char* line, uint32_t type = kTypeTcp) { engine_->ReleaseReply(engine_->SendText(type, line)); }

    void PostSetup(const std::string& block)
    {
        engine_->ReleaseReply(engine_->SendSetup(kTypeTcp, reinterpret_cast<const uint8_t*>(block.data()),
                                                 static_cast<uint32_t>(block.size())));
    }

    TempDir dir_;
    MonotonicClock clock_;
    Seen seen_;
    std::unique_ptr<scpi> engine_;
    std::thread loop_;
};

TEST_F(ScpiEngineTest, AnswersEachRequestWithItsOwnReply)
{
    // kTestTable has no row for *OPC?; the engine answers it itself.
    EXPECT_EQ(Ask("*OPC?\n"), "1\r\n");
    EXPECT_EQ(Ask("*OPC?\r\n"), "1\r\n");
    EXPECT_EQ(Ask("ECHO? hello world\n"), "hello world\r\n");
    // Leading blanks and the colon are dropped, and without a parameter the handler gets null and
    // replies "none".
    EXPECT_EQ(Ask("  :ECHO?\r\n"), "none\r\n");
    EXPECT_EQ(Ask("QUER?\n"), "answer\r\n");
}

TEST_F(ScpiEngineTest, BlankLineDoesNotRunThePreviousCommandAgain)
{
    testing::internal::CaptureStdout();
    Post("COUNT\n");
    Post("\n");
    Post("   \r\n");
    // *OPC? is answered only after the earlier lines are done, so the console text and the count
    // are final here.
    EXPECT_EQ(Ask("*OPC?\n"), "1\r\n");
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(seen_.counts, 1);
    size_t blanks = 0;
    for (size_t at = console.find("Input Invalid Instruction .\n"); at != std::string::npos;
         at = console.find("Input Invalid Instruction .\n", at + 1))
        ++blanks;
    // Exactly one report for each of the two blank lines.
    EXPECT_EQ(blanks, 2u) << console;
}

TEST_F(ScpiEngineTest, UnknownCommandIsReportedAndItsWaitEndsAtOnce)
{
    testing::internal::CaptureStdout();
    const int id = engine_->SendText(kTypeTcp, "NOSUCH?\n");
    // NoReply, not TimedOut: the wait ends because the request is finished, not because the cap
    // ran out.
    EXPECT_EQ(engine_->WaitForRequest(id, kScpiRequestCapMs), ScpiWait::NoReply);
    engine_->ReleaseReply(id);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("###### INSTR_ERR ########\n "), std::string::npos) << console;
    // The engine goes on serving requests after an unknown command.
    EXPECT_EQ(Ask("*OPC?\n"), "1\r\n");
}

TEST_F(ScpiEngineTest, OperationCompleteWaitsForEveryEarlierJob)
{
    Post("SLOW\n");
    EXPECT_EQ(Ask("*OPC?\n"), "1\r\n");
    EXPECT_TRUE(seen_.slowDone);
}

TEST_F(ScpiEngineTest, OperationCompleteWaitsForTheWorkJobsHandedOn)
{
    seen_.handedOnDone = false;
    // Sent without Ask, which would release the id after one wait; this request is waited for
    // twice.
    const int opc = engine_->SendText(kTypeTcp, "*OPC?\n");
    // A wait that times out leaves the request open, so the second wait on the same id can still
    // get the reply.
    EXPECT_EQ(engine_->WaitForRequest(opc, 200), ScpiWait::TimedOut);
    seen_.handedOnDone = true;
    EXPECT_EQ(engine_->WaitForRequest(opc, 5000), ScpiWait::Reply);
    engine_->ReleaseReply(opc);
}

TEST_F(ScpiEngineTest, QueryBehindALongJobGetsItsReplyAndNoOtherRequestDoes)
{
    seen_.holding = true;
    // Keeps the worker busy, so the three requests below queue up behind it.
    Post("HOLD\n");
    const int first = engine_->SendText(kTypeTcp, "ECHO? first\n");
    // Sent between the two queries and replies nothing; a reply given to the wrong request would
    // show up here or in the loop below.
    const int setter = engine_->SendText(kTypeTcp, "COUNT\n");
    const int second = engine_->SendText(kTypeTcp, "ECHO? second\n");
    EXPECT_EQ(engine_->WaitForRequest(first, 300), ScpiWait::TimedOut);
    seen_.holding = false;
    for (const auto& [id, expected] : {std::pair{first, "first\r\n"}, std::pair{second, "second\r\n"}}) {
        ASSERT_EQ(engine_->WaitForRequest(id, kScpiRequestCapMs), ScpiWait::Reply);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(engine_->GetReplyChunk(id, 0)), engine_->GetReplyLength(id)),
                  expected);
        engine_->ReleaseReply(id);
    }
    // The job has run without a reply, which ends its wait with NoReply.
    EXPECT_EQ(engine_->WaitForRequest(setter, kScpiRequestCapMs), ScpiWait::NoReply);
    engine_->ReleaseReply(setter);
}

TEST_F(ScpiEngineTest, RestrictedSourceIsRefusedRestrictedRowsAndNeverGetsReplies)
{
    Post("REST\n", kTypeRestricted);
    const int query = engine_->SendText(kTypeRestricted, "QUERY?\n");
    // The request is accepted and given an id; only its reply is withheld.
    ASSERT_GT(query, 0);
    EXPECT_EQ(Ask("*OPC?\n"), "1\r\n");
    EXPECT_EQ(seen_.restrictedRuns, 0);
    // The query itself did run, so it is the source that decides that no reply is kept.
    EXPECT_EQ(seen_.queriesRun, 1);
    EXPECT_FALSE(engine_->IsReplyReady(query));

    // The same line from an ordinary source does run, which shows that the refusal above came from
    // the source and not from the command.
    Post("REST\n");
    EXPECT_EQ(Ask("*OPC?\n"), "1\r\n");
    EXPECT_EQ(seen_.restrictedRuns, 1);
}

TEST_F(ScpiEngineTest, ReplyThatComesAfterTheWaitIsDropped)
{
    const int late = engine_->SendText(kTypeTcp, "LATE?\n");
    EXPECT_EQ(engine_->WaitForRequest(late, 100), ScpiWait::TimedOut);
    // Gives up the request while its handler is still asleep.
    engine_->ReleaseReply(late);
    // Queued behind LATE?, so once "mine" has arrived the late reply has been made and dropped,
    // and the check below means something.
    EXPECT_EQ(Ask("ECHO? mine\n"), "mine\r\n");
    EXPECT_FALSE(engine_->IsReplyReady(late));
}

TEST_F(ScpiEngineTest, RepliesOfTheLimitOrMoreAreRefused)
{
    // The refused replies leave nothing behind: only the raw one arrives, and without CR LF.
    EXPECT_EQ(Ask("LIM?\n"), "raw");
    const std::lock_guard lock(seen_.mutex);
    EXPECT_EQ(seen_.limitResults, (std::vector<int>{-1, -1, -1, -1, -1, 3}));
}

TEST_F(ScpiEngineTest, SetupBlocksAreCheckedAndLoadedAsReceived)
{
    struct Case {
        std::string block;
        const char* loaded;  // null: refused
        const char* console;
    };
    // After '#' comes the count of length digits, then the length, then the data: "#210" announces
    // two digits and 10 bytes. A line end after the data is not loaded. "#9999999999" declares
    // 999999999 bytes and is refused for that length, though no data follows.
    const Case cases[] = {
        {"#15hello\n", "hello", ""},
        {"#15hello", "hello", ""},
        {"#210abcdefghij\r\n", "abcdefghij", ""},
        {"#15hel", nullptr, "Setup block refused: data cut short (5 bytes declared, 3 received)"},
        {"#0hello", nullptr, "Setup block refused: length digit count is not 1..9"},
        {"#A5hello", nullptr, "Setup block refused: length digit count is not 1..9"},
        {"#3x5hello", nullptr, "Setup block refused: length is not decimal digits"},
        {"#9999999999", nullptr, "Setup block refused: longer than 131072 bytes"},
        {"#", nullptr, "Setup block refused: header cut short"},
    };
    for (const Case& c : cases) {
        {
            // The lock lives only in this inner block: the loader takes the same mutex, so holding
            // it while Ask waits below would block the load and with it the *OPC? reply.
            const std::lock_guard lock(seen_.mutex);
            seen_.loadedBlocks.clear();
            seen_.setupLengths.clear();
        }
        testing::internal::CaptureStdout();
        PostSetup(c.block);
        EXPECT_EQ(Ask("*OPC?\n"), "1\r\n");
        const std::string console = testing::internal::GetCapturedStdout();
        const std::lock_guard lock(seen_.mutex);
        if (c.loaded) {
            EXPECT_EQ(seen_.loadedBlocks, std::vector<std::string>{c.loaded}) << c.block;
            EXPECT_EQ(seen_.setupLengths, std::vector<uint32_t>{static_cast<uint32_t>(std::strlen(c.loaded))});
        } else {
            EXPECT_TRUE(seen_.loadedBlocks.empty()) << c.block;
        }
        // An accepted row expects "", which is found in any output, so only refused rows check the
        // console.
        EXPECT_NE(console.find(c.console), std::string::npos) << c.block << ": " << console;
    }
}

TEST_F(ScpiEngineTest, LargestSetupBlockArrivesWhole)
{
    msginfo info{};
    // With IPC_INFO, Linux fills a msginfo instead of a msqid_ds, hence the cast.
    ASSERT_GE(::msgctl(0, IPC_INFO, reinterpret_cast<msqid_ds*>(&info)), 0);
    const std::string data(kScpiMaxBlockData, 's');
    const std::string block = "#6131072" + data + "\r\n";
    // The kernel refuses a message larger than msgmax, so the test stops here with the size
    // needed: 8 bytes of block header, 131072 of data, CR LF and the message header.
    ASSERT_GE(info.msgmax, static_cast<int>(block.size() + sizeof(ScpiMessageHeader)))
        << "kernel.msgmax is " << info.msgmax << "; a whole set-up block needs "
        << block.size() + sizeof(ScpiMessageHeader) << " (scripts/bootstrap raises it)";
    PostSetup(block);
    EXPECT_EQ(Ask("*OPC?\n"), "1\r\n");
    const std::lock_guard lock(seen_.mutex);
    ASSERT_EQ(seen_.loadedBlocks.size(), 1u);
    EXPECT_EQ(seen_.loadedBlocks[0], data);
    EXPECT_EQ(seen_.setupLengths, std::vector<uint32_t>{kScpiMaxBlockData});
}

TEST(ScpiEngineQueues, OwnerOnlyEmptyAndAFormerProcessesMessagesNeverRun)
{
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "Data/Scpi");
    // Made under the same key as the engine's own queue, so the engine meets a queue that already
    // holds a message.
    const int former = ::msgget(ScpiQueueKey(dir.Path(), "Data/Scpi"), IPC_CREAT | 0600);
    ASSERT_GE(former, 0);
    struct {
        // msgsnd needs a message to begin with a long type above zero.
        long mtype;
        ScpiMessageHeader header;
        char text[8];
    } stale{1, {1, ScpiMessageKind::Line}, "COUNT\n"};
    // The size leaves out mtype and counts the header and the 6 characters of "COUNT\n", without
    // its NUL.
    ASSERT_EQ(::msgsnd(former, &stale, sizeof(stale.header) + 6, 0), 0);

    Seen local;
    seen = &local;
    MonotonicClock clock;
    {
        scpi engine(dir.Path(), clock, 0);
        engine.RegisterTable(0, kTestTable);
        for (const char* folder : {"Data/Scpi", "Data/Web"}) {
            // Checked before the loop runs, so an empty queue means that constructing the engine
            // discarded the old message.
            const std::optional<msqid_ds> status = ScpiQueueStatus(dir.Path(), folder);
            ASSERT_TRUE(status) << folder;
            EXPECT_EQ(status->msg_perm.mode & 0777, 0600u) << folder;
            EXPECT_EQ(status->msg_qnum, 0u) << folder;
        }
        std::thread loop([&engine] { engine.ScpiLoopFunc(); });
        const int id = engine.SendText(kTypeTcp, "*OPC?\n");
        // Had the old COUNT still been queued, it would have run before this reply.
        EXPECT_EQ(engine.WaitForRequest(id, 2000), ScpiWait::Reply);
        engine.ReleaseReply(id);
        testing::internal::CaptureStdout();
        RemoveScpiQueues(dir.Path());
        loop.join();
        testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(local.counts, 0);
    // Cleared only after the engine's scope has closed, when no handler can run any more.
    seen = nullptr;
}

}  // namespace
