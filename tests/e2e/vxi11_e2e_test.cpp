// scopeapp as a VXI-11 instrument: registered with the machine's portmapper and driven by a
// standard client (PyVISA on Debian's python3). The program numbers are the machine's, so
// these suites never run beside each other.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/scopeapp_fixture.h"
#include "e2e/shared_scopeapp_test.h"
#include "e2e/transport_identity.h"
#include "support/wait_until.h"

namespace {

// Given in full because /usr/sbin is often not on an ordinary user's PATH.
constexpr char kRpcinfo[] = "/usr/sbin/rpcinfo";
// Debian's own interpreter: another python3 earlier on PATH would not see python3-pyvisa.
constexpr char kPython[] = "/usr/bin/python3";
constexpr int kRegisteredWithinMs = 10000;

// rpcinfo exits with an error when no portmapper answers, which tells a missing rpcbind apart from
// a scopeapp that has not registered yet.
bool PortmapperRuns() { return RunToEnd({kRpcinfo, "-p", "127.0.0.1"}, ".", {}, 10000).exitCode == 0; }

std::string RpcPrograms() { return RunToEnd({kRpcinfo, "-p", "127.0.0.1"}, ".", {}, 10000).out; }

// Searches the whole listing for one of the three program numbers, so a registration by another
// process on this machine would count too.
bool Registered() { return RpcPrograms().find("395184") != std::string::npos; }

std::string PyvisaClient(const std::string& step)
{
    const ChildResult run = RunToEnd({kPython, TESTS_SOURCE_DIR "/e2e/clients/vxi11_pyvisa_client.py", step}, ".", {}, 60000);
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_EQ(run.exitCode, 0) << step << ": " << run.err;
    // Only the first line is the result. Without a line break, find gives npos and the whole
    // output is returned.
    return run.out.substr(0, run.out.find('\n'));
}

class Vxi11E2eTest : public SharedScopeAppTest<Vxi11E2eTest> {
public:
    static void Prepare(ScopeAppInstance& scope)
    {
        WriteTransportIdentity(scope);
        scope.WriteBoardJson(R"("vxi11": {"enabled": true})");
    }

protected:
    void SetUp() override
    {
        SharedScopeAppTest::SetUp();
        // Checked before the wait below, so a missing rpcbind is named at once and not after ten
        // seconds of polling.
        ASSERT_TRUE(PortmapperRuns()) << "rpcbind is not running (scripts/bootstrap starts it)";
        ASSERT_TRUE(WaitUntil(Registered, kRegisteredWithinMs)) << RpcPrograms() << scope_->Stderr();
    }
};

TEST_F(Vxi11E2eTest, PortmapperListsTheThreeProgramsOnBothProtocols)
{
    const std::string programs = RpcPrograms();
    for (const char* program : {"395183", "395184", "395185"}) {
        for (const char* protocol : {"tcp", "udp"}) {
            bool found = false;
            // A program has a line for each protocol, so each place where its number occurs is
            // tried until one line fits both conditions.
            for (size_t at = programs.find(program); at != std::string::npos; at = programs.find(program, at + 1)) {
                const std::string line = programs.substr(at, programs.find('\n', at) - at);
                // The blanks around the 1 pick out the version column; a 1 inside a port number
                // does not match.
                found = found || (line.find(" 1 ") != std::string::npos && line.find(protocol) != std::string::npos);
            }
            EXPECT_TRUE(found) << program << " " << protocol << "\n" << programs;
        }
    }
    // The listing only proves registration. These calls, over TCP and then UDP, reach the server
    // itself and need its reply.
    for (const char* transport : {"-t", "-u"}) {
        const ChildResult ping = RunToEnd({kRpcinfo, transport, "127.0.0.1", "395183", "1"}, ".", {}, 10000);
        EXPECT_NE(ping.out.find("ready and waiting"), std::string::npos) << transport << ping.out << ping.err;
    }
}

TEST_F(Vxi11E2eTest, StandardClientGetsTheIdentity)
{
    EXPECT_EQ(PyvisaClient("identity"), kTransportIdentity);
    EXPECT_EQ(PyvisaClient("other-device"), "refused");
}

TEST_F(Vxi11E2eTest, ReadWithNothingAskedTimesOut)
{
    const std::string result = PyvisaClient("timeout");
    // ASSERT, because std::stod would throw on other text. The prefix with its blank is 13
    // characters long, so the seconds start at index 13.
    ASSERT_TRUE(result.starts_with("VI_ERROR_TMO ")) << result;
    const double seconds = std::stod(result.substr(13));
    // Bounded on both sides: the read must really wait for its time-out, yet not hang much beyond
    // it.
    EXPECT_GE(seconds, 0.4);
    EXPECT_LE(seconds, 1.5);
}

TEST_F(Vxi11E2eTest, LockWrittenOverVxi11IsSeenOverTcp)
{
    EXPECT_EQ(PyvisaClient("lock"), "written");
    // The lock is polled because the client may have finished before scopeapp has run the command.
    EXPECT_TRUE(WaitUntil([] { return client_->Ask("SYSTem:LOCK?\n", 3) == "1\r\n"; }, 3000));
    // The instance is shared, so the lock is taken off again for the tests that follow.
    ASSERT_TRUE(client_->Send("SYSTem:LOCK OFF\n"));
    EXPECT_TRUE(WaitUntil([] { return client_->Ask("SYSTem:LOCK?\n", 3) == "0\r\n"; }, 3000));
}

TEST_F(Vxi11E2eTest, TwentyClientThreadsGetOnlyTheirOwnAnswers)
{
    // The client does the comparing and prints the number of wrong answers and their list; both
    // must be empty.
    EXPECT_EQ(PyvisaClient("threads"), "mismatches 0 []");
}

// The fault is part of the board's settings, so these tests need a scopeapp of their own.
class Vxi11RegisterFaultE2eTest : public SharedScopeAppTest<Vxi11RegisterFaultE2eTest> {
public:
    static void Prepare(ScopeAppInstance& scope)
    {
        WriteTransportIdentity(scope);
        scope.WriteBoardJson(R"("vxi11": {"enabled": true, "fault": "register"})");
    }
};

TEST_F(Vxi11RegisterFaultE2eTest, RefusedRegistrationEndsOnlyTheService)
{
    // Waiting for this message first matters: the checks below mean something only once the
    // registration has failed.
    ASSERT_TRUE(WaitUntil(
        [] {
            return scope_->Stderr().find("unable to register (DEVICE_ASYNC, DEVICE_ASYNC_VERSION, udp).") !=
                   std::string::npos;
        },
        kRegisteredWithinMs))
        << scope_->Stderr();
    const std::string identity = std::string(kTransportIdentity) + "\r\n";
    EXPECT_EQ(client_->Ask("*IDN?\n", identity.size()), identity);
    // A wait of 0 ms only looks: no exit code means scopeapp is still running.
    EXPECT_FALSE(scope_->WaitForExit(0).has_value());
    // Registrations made before the failing one must be withdrawn as well, or the portmapper would
    // still list this number.
    EXPECT_FALSE(Registered()) << "nothing is left registered";
}

}  // namespace
