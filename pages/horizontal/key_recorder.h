#pragma once
// Key recording and replay of the horizontal page's service menu: the front-panel keys go into
// "Data/KeyRec/KeyRec-<n>" as 4-byte records {u16 code, u16 step} little-endian, and a file
// plays back into the key input, one record every 100 ms, in an endless loop with the end
// code 255 between the rounds. Main thread only: the descriptors are not shared.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/unique_fd.h"

class Clock;
class FrontPanel;

class KeyRecorder {
public:
    enum class Mode { kOff, kRecording, kReplaying };

    // `folder` holds the numbered files ("Data/KeyRec" in the working directory).
    KeyRecorder(FrontPanel& panel, Clock& clock, std::filesystem::path folder);

    // Each ends the other mode first, as its stop does. False when the file does not open.
    bool StartRecording(int number);
    bool StartReplay(int number);
    // Recording ends with fsync, 200 ms, fsync, 1 s, close, done by the next passes.
    void StopRecording();
    void StopReplay();

    // One main-loop pass: the panel's latest key is written unless `keyExcluded`, or the next
    // record is injected; and a pending close moves on.
    void Pass(bool keyExcluded);

    Mode GetMode() const { return mode_; }
    // A mode is on or a recording is still being closed: the passes are needed.
    bool NeedsPasses() const { return mode_ != Mode::kOff || closing_.IsOpen(); }
    uint32_t ReplayCounter() const { return counter_; }
    std::filesystem::path FileOf(int number) const;

private:
    void RecordPass(bool keyExcluded);
    void ReplayPass();
    void ClosingPass();

    FrontPanel& panel_;
    Clock& clock_;
    std::filesystem::path folder_;

    Mode mode_ = Mode::kOff;
    UniqueFd file_;
    uint32_t counter_ = 0;
    std::optional<int64_t> lastInjectMs_;

    // A stopped recording on its way to the close, and when it was stopped.
    UniqueFd closing_;
    int64_t closingSinceMs_ = 0;
    bool secondSyncDone_ = false;
};

// The FileSel item's step: below 0 gives 1, 255 or more gives 255.
int StepFileNumber(int number, int steps);
