#pragma once
// One command line taken as the engine takes it, on the calling thread: trimmed, matched
// against the registered tables, the chosen handler run holding _SysMutex as the job worker
// runs it, and its reply kept in a buffer. No queues, sockets or threads, so a table of
// "line -> reply" reads what the engine and a page's handlers do.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/state/sys_mutex.h"
#include "framework/scpi/scpi_analysis.h"
#include "framework/scpi/scpi_jobs.h"
#include "framework/scpi/scpi_replies.h"

// Run's answer to a line the engine stops at; a handler's reply always ends in CR LF, or is raw.
inline constexpr const char* kScpiNoReply = "";
inline constexpr const char* kScpiBlankLine = "<blank line>";
inline constexpr const char* kScpiUnknownHeader = "<unknown header>";

class ScpiLineRunner {
public:
    void Register(int32_t id, const ScpiCommandRow* table) { EXPECT_EQ(registry_.RegisterTable(id, table), 0); }

    // The handler's reply, kScpiNoReply when it gave none, or where the engine stopped.
    std::string Run(std::string_view line)
    {
        const std::optional<std::string_view> command = TrimScpiLine(line);
        if (!command)
            return kScpiBlankLine;
        const ScpiAnalysis found = registry_.Analyse(*command);
        if (found.outcome != ScpiAnalysisOutcome::Chosen)
            return kScpiUnknownHeader;
        if (!found.row->handler)
            return kScpiNoReply;
        ScpiReplyStore replies;
        replies.Open(kRequest);
        {
            const ScpiJobContext context{nullptr, &replies, kRequest, 0};
            const ScopedScpiJob job(context);
            const std::lock_guard sysLock(_SysMutex());
            found.row->handler(found.index.data(), found.parameter ? found.parameter->c_str() : nullptr);
        }
        std::string reply;
        const uint32_t length = replies.Length(kRequest);
        for (uint32_t chunk = 0; reply.size() < length; ++chunk) {
            const size_t take = std::min<size_t>(kScpiReplyChunkBytes, length - reply.size());
            reply.append(reinterpret_cast<const char*>(replies.Chunk(kRequest, chunk)), take);
        }
        return reply;
    }

private:
    static constexpr int kRequest = 1;

    ScpiCommandRegistry registry_;
};
