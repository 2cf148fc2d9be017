/*
 * Talks to a ControlSocket over a real Unix socket in a temporary directory. The fixture starts
 * the server, and Ask plays the client with one connection per request. A reply is the command's
 * data lines followed by "ok", or a single "error:" line.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>


#include "platform/sim/control/control_socket.h"
#include "platform/unique_fd.h"
#include "platform/unix_socket.h"
#include "support/temp_dir.h"

namespace {

// Sends one request and collects the reply until recv returns 0 or fails. It therefore relies on
// the server closing the connection after each answer; otherwise it would wait forever.
std::string Ask(const std::filesystem::path& socketPath, const std::string& request)
{
    UniqueFd fd = ConnectUnixStream(socketPath);
    if (!fd.IsOpen())
        return "no connection";
    SendAll(fd.Get(), request);
    std::string reply;
    char chunk[256];
    for (ssize_t got; (got = ::recv(fd.Get(), chunk, sizeof(chunk), 0)) > 0;)
        reply.append(chunk, static_cast<size_t>(got));
    return reply;
}

class ControlSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(socket_.Start(error)) << error;
    }

    TempDir dir_;
    // Member order matters: the path is built from dir_ and the socket from path_. Destruction
    // runs the other way, so the socket goes before its directory.
    std::filesystem::path path_ = dir_.Path() / "simctl.sock";
    ControlSocket socket_{path_};
};

TEST_F(ControlSocketTest, AnswersRegisteredCommandsWithDataLinesThenOk)
{
    // The handler gets only the words after the command name, already split: "  echo a   b\r\n"
    // arrives as "a" and "b".
    socket_.Register("echo", "repeats its words", [](std::span<const std::string> words) {
        ControlReply reply;
        reply.lines.assign(words.begin(), words.end());
        return reply;
    });
    socket_.Register("fail", "always fails", [](std::span<const std::string>) { return ControlReply::Error("broken"); });

    struct Case {
        std::string request;
        std::string reply;
    };
    // "ping" is answered without being registered here. The 5000 bytes carry no line feed, so the
    // server must give up on them and still reply.
    const Case cases[] = {
        {"ping\n", "pong\nok\n"},
        {"  echo a   b\r\n", "a\nb\nok\n"},
        {"fail now\n", "error: broken\n"},
        {"nosuch\n", "error: unknown command 'nosuch'; try help\n"},
        {"\n", "error: empty request\n"},
        {std::string(5000, 'x'), "error: no request line\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ask(path_, c.request), c.reply) << c.request.substr(0, 40);

    const std::string help = Ask(path_, "help\n");
    EXPECT_NE(help.find("echo - repeats its words\n"), std::string::npos) << help;
    EXPECT_TRUE(help.ends_with("ok\n"));
}

TEST_F(ControlSocketTest, SocketIsPrivateAndRemovedOnStop)
{
    struct stat status {};
    ASSERT_EQ(::stat(path_.c_str(), &status), 0);
    // Only the owner may read or write the socket; group and others get no access.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    socket_.Stop();
    EXPECT_FALSE(std::filesystem::exists(path_));
    EXPECT_EQ(Ask(path_, "ping\n"), "no connection");
}

TEST_F(ControlSocketTest, SecondServerOnTheSameSocketIsRefused)
{
    ControlSocket second(path_);
    std::string error;
    EXPECT_FALSE(second.Start(error));
    EXPECT_NE(error.find("another instance"), std::string::npos) << error;
    // The refused second server must leave the first one's socket file in place and answering.
    EXPECT_EQ(Ask(path_, "ping\n"), "pong\nok\n");
}

}  // namespace
