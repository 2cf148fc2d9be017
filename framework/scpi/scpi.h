#pragma once
// The SCPI engine. Transports post command lines on the command queue and get a request id
// back; the engine's thread (ScpiLoopFunc) matches each line against the command tables the
// pages registered and posts the chosen handler as a job; the one worker runs the jobs, and
// a handler's reply goes to the request it answers, where its transport collects it.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "framework/scpi/scpi_analysis.h"
#include "framework/scpi/scpi_command_row.h"
#include "framework/scpi/scpi_jobs.h"
#include "framework/scpi/scpi_match.h"
#include "framework/scpi/scpi_queues.h"
#include "framework/scpi/scpi_replies.h"

class Clock;

inline constexpr int64_t kScpiDefaultStartDelayMs = 10000;
// Row flag: the command is refused when the request comes from the restricted source.
inline constexpr uint32_t kScpiRowRestricted = 2;
// A transport waits for its query until the request has finished; it gives up only on a job
// that never ends.
inline constexpr int64_t kScpiRequestCapMs = 60000;
// Who locked the panel with "SYSTem:LOCK ON": nobody, the USB device transport, or a network
// transport (TCP, VXI-11).
inline constexpr uint32_t kScpiLockOwnerNone = 0;
inline constexpr uint32_t kScpiLockOwnerUsb = 1;
inline constexpr uint32_t kScpiLockOwnerNetwork = 2;

class scpi;

// Loads a settings block sent after "SYSTem:SETup" or "CONFIG"; runs as a job.
using ScpiSetupLoader = std::function<void(std::span<const uint8_t> block)>;
// Starts one transport; ScpiLoopFunc runs the starters in the order they were added.
using ScpiTransportStarter = std::function<void(scpi& engine)>;
// Returns once the work the jobs handed on has been done (the main loop's keys); runs in the
// "*OPC?" job, under _SysMutex.
using ScpiHandedOnWait = std::function<void()>;

class scpi {
public:
    // Makes the queues of <workDir>/Data/Scpi and Data/Web (see ScpiMessageQueues). The
    // start delay is slept on `clock` before the transports start.
    scpi(const std::filesystem::path& workDir, Clock& clock, int64_t startDelayMs = kScpiDefaultStartDelayMs);
    // Ends the worker after its job. The program never destroys its engine; a test removes
    // the command queue first, which ends ScpiLoopFunc.
    ~scpi();
    scpi(const scpi&) = delete;
    scpi& operator=(const scpi&) = delete;

    // --- Composition, before ScpiLoopFunc starts ---
    // 0, or -1 for a null table or an id outside 0..63.
    int RegisterTable(int32_t id, const ScpiCommandRow* table);
    void AddTransportStarter(ScpiTransportStarter starter);
    void SetSetupLoader(ScpiSetupLoader loader);
    void SetHandedOnWait(ScpiHandedOnWait wait);

    // The engine's thread: sleeps the start delay, starts the transports and the worker,
    // then handles one queue message after another until the command queue is removed.
    void ScpiLoopFunc();
    // At a clean stop: the system keeps no queue of an instance that has ended.
    void RemoveQueues() const { queues_.Remove(); }

    // --- Steps of the loop thread, one message at a time ---
    // Takes the request's source from mtype and trims the line into the command; its
    // length, or -1 for a blank line ("Input Invalid Instruction .").
    int Trim(uint32_t mtype, const char* text);
    // Matches the command and posts its handler: 0 when posted or when the chosen row has no
    // handler, -1 for no match ("###### INSTR_ERR ########") or a refused restricted row.
    int InstrAnalysis();
    // Keeps a received set-up message; -1 when it is longer than a block.
    int ReceiveSetupBlock(std::span<const uint8_t> message);
    // Checks the kept block and posts a job that gives its data to the set-up loader.
    void DoSystemSetupCmd();

    // --- Transport side, any thread. Each post returns its request id, or -1 ---
    // A line of at most 0x1FFFF characters (longer text is cut).
    int SendText(uint32_t mtype, const char* text);
    // A definite-length block on its own, or one that followed a set-up announcement.
    int SendBinary(uint32_t mtype, const uint8_t* data, uint32_t n);
    int SendSetup(uint32_t mtype, const uint8_t* data, uint32_t n);
    bool IsReplyReady(int requestId) const { return replies_.IsReady(requestId); }
    // Waits until the request has finished, at most `timeoutMs` on the engine's clock.
    ScpiWait WaitForRequest(int requestId, int64_t timeoutMs)
    {
        return replies_.WaitFinished(requestId, clock_, timeoutMs);
    }
    uint32_t GetReplyLength(int requestId) const { return replies_.Length(requestId); }
    // 512-byte chunk i of the reply; the chunks are contiguous and stay until ReleaseReply.
    const uint8_t* GetReplyChunk(int requestId, uint32_t i) { return replies_.Chunk(requestId, i); }
    // Every request a transport posted is released once: after its reply went out, when
    // its wait ended, or at once when no reply is awaited. A reply after that is dropped.
    void ReleaseReply(int requestId) { replies_.Release(requestId); }

    void SetLockOwner(uint32_t owner) { lockOwner_.store(owner); }
    uint32_t GetLockOwner() const { return lockOwner_.load(); }
    // Cleared at construction and never set, so "*OPC?" answers 1 once it is answered at all.
    uint8_t GetOpcFlag() const { return opcFlag_.load(); }

    // --- Handler side: the running job knows its request ---
    // Each returns the reply length, or -1 for missing data, a reply of 0x200000 bytes or
    // more, or a call outside a job. Replies to the restricted source are never delivered.
    static int ReplyText(const char* text, uint32_t sizeHint = 0);
    static int ReplyBlock(const uint8_t* data, uint32_t n);
    static int ReplyRaw(const uint8_t* data, uint32_t n);
    // The answer to "*OPC?", given once every earlier job of any client has finished and
    // what those jobs handed on has been done.
    static int ReplyOperationComplete();
    // The declared length of the set-up block the running job loads.
    static uint32_t GetSetupLength();

    // 1 when `input` names `pattern`, else -1 (see scpi_match.h).
    static int Match(const char* pattern, const char* input);
    // The index of the first row whose keyword the text names; -1 for none, or for a null or
    // empty table or text. The NoDigit form refuses a shortened text that ends in a digit.
    static int FindKeyword(const ScpiKeywordRow* rows, const char* text);
    static int FindKeywordNoDigit(const ScpiKeywordRow* rows, const char* text);

private:
    static int Deliver(std::optional<std::vector<uint8_t>> reply);

    int Post(uint32_t mtype, ScpiMessageKind kind, std::span<const uint8_t> content);
    int NewRequestId();
    void HandleMessage(ScpiQueueMsg& message, size_t contentBytes);
    void HandleRequest(ScpiQueueMsg& message, size_t contentBytes);
    void PostJob(ScpiJob job);
    void PostOperationComplete();

    Clock& clock_;
    const int64_t startDelayMs_;
    ScpiMessageQueues queues_;
    ScpiCommandRegistry registry_;
    ScpiJobQueue jobs_;
    ScpiReplyStore replies_;
    std::atomic<uint32_t> lockOwner_{0};
    std::atomic<uint8_t> opcFlag_{0};
    std::atomic<uint32_t> nextRequestId_{1};

    // Set while the program is composed, before ScpiLoopFunc starts; read-only afterwards.
    std::vector<ScpiTransportStarter> starters_;
    ScpiSetupLoader setupLoader_;
    ScpiHandedOnWait handedOnWait_;

    // Used only by the loop thread: the message being handled.
    int requestId_ = 0;
    bool jobPosted_ = false;  // a job will finish the request
    uint32_t sourceFlag_ = 0;
    std::array<char, kScpiCommandChars + 1> command_{};
    size_t commandLength_ = 0;
    std::vector<uint8_t> setupData_;

    std::thread worker_;  // started by ScpiLoopFunc, joined by the destructor
};
