// The engine's thread: it reads the command queue for the life of the program.

#include <pthread.h>

#include <memory>
#include <string_view>

#include "framework/scpi/scpi.h"
#include "platform/clock.h"

void scpi::ScpiLoopFunc()
{
    ::pthread_setname_np(::pthread_self(), "scpi-loop");
    clock_.SleepFor(startDelayMs_);
    for (const ScpiTransportStarter& start : starters_)
        start(*this);
    worker_ = std::thread([this] {
        ::pthread_setname_np(::pthread_self(), "scpi-worker");
        jobs_.RunWorker();
    });

    const auto message = std::make_unique<ScpiQueueMsg>();
    for (;;) {
        size_t contentBytes = 0;
        const ScpiReceiveResult result = queues_.Receive(*message, contentBytes);
        if (result == ScpiReceiveResult::QueueGone)
            return;
        if (result == ScpiReceiveResult::Message)
            HandleMessage(*message, contentBytes);
    }
}

void scpi::HandleMessage(ScpiQueueMsg& message, size_t contentBytes)
{
    requestId_ = static_cast<int>(message.header.requestId);
    sourceFlag_ = ScpiSourceFlag(message.mtype);
    jobPosted_ = false;
    HandleRequest(message, contentBytes);
    // Its transport stops waiting at once when no job will answer.
    if (!jobPosted_)
        replies_.Finish(requestId_);
}

void scpi::HandleRequest(ScpiQueueMsg& message, size_t contentBytes)
{
    if (message.header.kind == ScpiMessageKind::Setup) {
        if (ReceiveSetupBlock({message.content, contentBytes}) == 0)
            DoSystemSetupCmd();
        return;
    }
    const std::string_view text(reinterpret_cast<const char*>(message.content), contentBytes);
    if (text == "*OPC?\n" || text == "*OPC?\r\n") {
        PostOperationComplete();
        return;
    }
    message.content[contentBytes] = '\0';
    // A blank line must not run the previous command again.
    if (Trim(static_cast<uint32_t>(message.mtype), reinterpret_cast<const char*>(message.content)) >= 0)
        InstrAnalysis();
}

// A job like any other: the one worker runs jobs in posting order, so every earlier job of
// any client has finished when it runs.
void scpi::PostOperationComplete()
{
    ScpiJob job;
    job.context = {this, &replies_, requestId_, 0};
    job.run = [this] {
        if (handedOnWait_)
            handedOnWait_();
        ReplyOperationComplete();
    };
    PostJob(std::move(job));
}
