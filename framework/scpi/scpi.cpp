/*
 * Carries a command from the transports to its handler and ties the reply to the request. The Send
 * functions give each message an id, open a place for its reply and put it on the queue. On the
 * loop thread, Trim must run before InstrAnalysis, since it stores the command text and source
 * that the analysis uses. The matched handler then runs later, as a job on the worker thread.
 */
#include "framework/scpi/scpi.h"

#include <cstdio>
#include <cstring>

scpi::scpi(const std::filesystem::path& workDir, Clock& clock, int64_t startDelayMs)
    : clock_(clock), startDelayMs_(startDelayMs), queues_(workDir)
{
}

scpi::~scpi()
{
    // The queue is closed first, because join would otherwise wait for a worker still waiting for
    // jobs. The worker is not joinable if it was never started.
    jobs_.Close();
    if (worker_.joinable())
        worker_.join();
}

int scpi::RegisterTable(int32_t id, const ScpiCommandRow* table) { return registry_.RegisterTable(id, table); }

void scpi::AddTransportStarter(ScpiTransportStarter starter) { starters_.push_back(std::move(starter)); }

void scpi::SetSetupLoader(ScpiSetupLoader loader) { setupLoader_ = std::move(loader); }

void scpi::SetHandedOnWait(ScpiHandedOnWait wait) { handedOnWait_ = std::move(wait); }

int scpi::Trim(uint32_t mtype, const char* text)
{
    sourceFlag_ = ScpiSourceFlag(mtype);
    const std::optional<std::string_view> command = TrimScpiLine(text ? text : "");
    if (!command) {
        std::puts("Input Invalid Instruction .");
        std::fflush(stdout);
        return -1;
    }
    // The buffer holds kScpiCommandChars characters and the NUL, so the trimmed command must not
    // be longer.
    command->copy(command_.data(), command->size());
    command_[command->size()] = '\0';
    commandLength_ = command->size();
    return static_cast<int>(commandLength_);
}

int scpi::InstrAnalysis()
{
    ScpiAnalysis found = registry_.Analyse({command_.data(), commandLength_});
    if (found.outcome == ScpiAnalysisOutcome::Empty)
        return -1;
    if (found.outcome == ScpiAnalysisOutcome::NoMatch) {
        std::fputs("###### INSTR_ERR ########\n ", stdout);
        std::fflush(stdout);
        return -1;
    }
    const ScpiCommandRow& row = *found.row;
    // A row without a handler counts as handled: nothing is posted and jobPosted_ stays as it was.
    if (!row.handler)
        return 0;
    if (sourceFlag_ == kScpiRestrictedSource && (row.flags & kScpiRowRestricted))
        return -1;
    ScpiJob job;
    job.context = {this, &replies_, requestId_, 0};
    // The job owns copies of the indexes and the parameter, since it runs after this function has
    // returned and command_ may already hold the next line. The handler gets null when there is no
    // parameter.
    job.run = [handler = row.handler, index = found.index, parameter = std::move(found.parameter)] {
        handler(index.data(), parameter ? parameter->c_str() : nullptr);
    };
    PostJob(std::move(job));
    return 0;
}

void scpi::PostJob(ScpiJob job)
{
    jobPosted_ = true;
    jobs_.Post(std::move(job));
}

int scpi::SendText(uint32_t mtype, const char* text)
{
    if (!text)
        return -1;
    // strnlen stops at the limit, so longer text is cut there.
    const size_t length = ::strnlen(text, kScpiMaxLineChars);
    return Post(mtype, ScpiMessageKind::Line, {reinterpret_cast<const uint8_t*>(text), length});
}

int scpi::SendBinary(uint32_t mtype, const uint8_t* data, uint32_t n)
{
    if (!data || n > kScpiMaxBlockBytes)
        return -1;
    return Post(mtype, ScpiMessageKind::Block, {data, n});
}

int scpi::SendSetup(uint32_t mtype, const uint8_t* data, uint32_t n)
{
    if (!data || n > kScpiMaxBlockBytes)
        return -1;
    return Post(mtype, ScpiMessageKind::Setup, {data, n});
}

int scpi::Post(uint32_t mtype, ScpiMessageKind kind, std::span<const uint8_t> content)
{
    const int id = NewRequestId();
    // Opened before the post, so that even the quickest reply finds its request.
    if (ScpiSourceFlag(mtype) != kScpiRestrictedSource)
        replies_.Open(id);
    if (!queues_.Send(static_cast<long>(mtype), {static_cast<uint32_t>(id), kind}, content)) {
        // A message that was not queued gets no answer, so its reply entry is given up at once.
        replies_.Release(id);
        return -1;
    }
    return id;
}

int scpi::NewRequestId()
{
    for (;;) {
        // The mask keeps ids positive, apart from the -1 that reports failure. After 0x7FFFFFFF
        // the masked counter gives 0, which is skipped, and ids start again at 1. Relaxed order is
        // enough because only distinct numbers are needed.
        const uint32_t id = nextRequestId_.fetch_add(1, std::memory_order_relaxed) & 0x7FFFFFFF;
        if (id != 0)
            return static_cast<int>(id);
    }
}
