#pragma once
// A test suite that shares one scopeapp and one SCPI client among its cases, started once
// after Suite::Prepare has written what the start reads.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "e2e/scopeapp_fixture.h"

template <typename Suite>
class SharedScopeAppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        scope_ = std::make_unique<ScopeAppInstance>();
        if (!scope_->Prepared())
            return;
        Suite::Prepare(*scope_);
        if (!scope_->Start())
            return;
        client_ = std::make_unique<ScpiTcpClient>(scope_->ConnectScpi());
    }
    static void TearDownTestSuite()
    {
        client_.reset();
        scope_.reset();
    }
    void SetUp() override
    {
        ASSERT_TRUE(scope_->Prepared());
        ASSERT_TRUE(client_ && client_->Connected()) << scope_->Stderr();
    }

    // Sends one command line, then gives the instrument `settle` to act on it.
    static void Send(const std::string& command, std::chrono::milliseconds settle = std::chrono::milliseconds(0))
    {
        ASSERT_TRUE(client_->Send(command + "\n")) << command;
        std::this_thread::sleep_for(settle);
    }

    // The reply to `query` is exactly `expected`; a longer one shows whole in the failure.
    static void Expect(const std::string& query, const std::string& expected, int replyMs = 2000)
    {
        std::string reply = client_->Ask(query + "\n", expected.size(), replyMs);
        if (reply != expected)
            reply += client_->ReadFor(200);
        EXPECT_EQ(reply, expected) << query;
    }

    inline static std::unique_ptr<ScopeAppInstance> scope_;
    inline static std::unique_ptr<ScpiTcpClient> client_;
};
