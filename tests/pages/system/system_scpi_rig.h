#pragma once
// The SYSTEM commands as a client sends them: the instrument started in process, and the
// SYSTEM table on an engine of its own whose loop thread and job worker run as in the
// program (each job holding _SysMutex), without a transport.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "framework/scpi/scpi.h"
#include "pages/system/system_page.h"
#include "pages/system/system_scpi.h"
#include "platform/clock.h"
#include "support/instrument_rig.h"
#include "support/scpi_queues.h"
#include "support/temp_dir.h"

struct PostedKey {
    uint16_t code;
    int16_t value;
    friend bool operator==(const PostedKey&, const PostedKey&) = default;
};

inline void PrintTo(const PostedKey& key, std::ostream* os) { *os << "{" << key.code << ", " << key.value << "}"; }

class SystemScpiRig {
public:
    // `prepare` may put pages into the instrument's table and more tables on the engine
    // before the instrument starts.
    explicit SystemScpiRig(const std::function<void(InstrumentRig&, scpi&)>& prepare = {})
    {
        if (prepare)
            prepare(instrument, engine);
        instrument.StartUp();
        engine.RegisterTable(0, TaskForSystem::ScpiTable());
        engine.SetSetupLoader(LoadClientSettings);
        loop_ = std::thread([this] { engine.ScpiLoopFunc(); });
        TakeKeys();
    }
    ~SystemScpiRig()
    {
        RemoveScpiQueues(dir.Path());
        loop_.join();
    }
    SystemScpiRig(const SystemScpiRig&) = delete;
    SystemScpiRig& operator=(const SystemScpiRig&) = delete;

    // The reply to the line once every job before it ran, or nothing when it gave none.
    std::optional<std::string> Ask(std::string_view line)
    {
        const int request = engine.SendText(kTransport, std::string(line).c_str());
        WaitUntilDone();
        std::optional<std::string> reply;
        if (request > 0 && engine.IsReplyReady(request))
            reply = ReplyText(request);
        engine.ReleaseReply(request);
        return reply;
    }

    // Sends the line and returns once it ran; a reply is discarded.
    void Send(std::string_view line) { (void)Ask(line); }

    // A settings block after its announcement, as the transports pass it on.
    void SendSetup(std::string_view block)
    {
        const int request =
            engine.SendSetup(kTransport, reinterpret_cast<const uint8_t*>(block.data()), static_cast<uint32_t>(block.size()));
        WaitUntilDone();
        engine.ReleaseReply(request);
    }

    // The keys posted to the front-panel ring so far, oldest first; the ring is left empty.
    std::vector<PostedKey> TakeKeys()
    {
        std::vector<PostedKey> keys;
        PostedKey key{};
        while (instrument.panel.PeekKeyEvent(key.code, key.value) == 1) {
            keys.push_back(key);
            instrument.panel.PopKeyEvent();
        }
        return keys;
    }

    template <typename Action>
    decltype(auto) Locked(Action&& action)
    {
        SysMutexLock lock(_SysMutex());
        return std::forward<Action>(action)();
    }

    InstrumentRig instrument;
    TempDir dir;
    MonotonicClock replyClock;
    scpi engine{dir.Path(), replyClock, 0};

private:
    static constexpr uint32_t kTransport = 1;
    static constexpr int64_t kOpcWaitMs = 20000;

    // "*OPC?" is answered once the jobs before it finished.
    void WaitUntilDone()
    {
        const int opc = engine.SendText(kTransport, "*OPC?\n");
        EXPECT_EQ(engine.WaitForRequest(opc, kOpcWaitMs), ScpiWait::Reply);
        engine.ReleaseReply(opc);
    }

    std::string ReplyText(int request)
    {
        const uint32_t length = engine.GetReplyLength(request);
        std::string text;
        for (uint32_t chunk = 0; text.size() < length; ++chunk) {
            const uint8_t* bytes = engine.GetReplyChunk(request, chunk);
            if (!bytes)
                break;
            const size_t take = std::min<size_t>(kScpiReplyChunkBytes, length - text.size());
            text.append(reinterpret_cast<const char*>(bytes), take);
        }
        return text;
    }

    std::thread loop_;
};

// The raw little-endian reply of a u16.
inline std::string RawU16(uint16_t value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}
