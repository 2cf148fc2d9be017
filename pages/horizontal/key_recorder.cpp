/*
 * Records panel keys to numbered files and plays them back, driven by repeated calls to Pass.
 * Recording and replay share one descriptor and exclude each other through the mode. A stopped
 * recording moves to a second descriptor, where later passes finish its timed close while a new
 * recording or replay may already run.
 */
#include "pages/horizontal/key_recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <system_error>

#include "core/panel/front_panel.h"
#include "platform/clock.h"
#include "platform/le_bytes.h"

namespace {

constexpr size_t kRecordBytes = 4;
constexpr int64_t kReplayIntervalMs = 100;
constexpr int64_t kSecondSyncMs = 200;
constexpr int64_t kCloseMs = 1200;
constexpr uint16_t kEndCode = 255;
constexpr uint16_t kEndStep = 1;
constexpr int kLastFileNumber = 255;

}  // namespace

// The result is clamped: 250 + 10 gives 255 and 1 - 5 gives 1, but a step to exactly 0 stays 0.
int StepFileNumber(int number, int steps)
{
    const int stepped = number + steps;
    if (stepped < 0)
        return 1;
    return stepped >= kLastFileNumber ? kLastFileNumber : stepped;
}

KeyRecorder::KeyRecorder(FrontPanel& panel, Clock& clock, std::filesystem::path folder)
    : panel_(panel), clock_(clock), folder_(std::move(folder))
{
}

std::filesystem::path KeyRecorder::FileOf(int number) const
{
    return folder_ / ("KeyRec-" + std::to_string(number));
}

bool KeyRecorder::StartRecording(int number)
{
    // Both stops come before the number check, so a refused number still ends the running mode.
    StopReplay();
    StopRecording();
    if (number < 0 || number > kLastFileNumber)
        return false;
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    // A new recording replaces the old one whole, also when it is shorter.
    file_.Reset(::open(FileOf(number).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file_.IsOpen())
        return false;
    mode_ = Mode::kRecording;
    counter_ = 0;
    return true;
}

bool KeyRecorder::StartReplay(int number)
{
    StopRecording();
    StopReplay();
    if (number < 0 || number > kLastFileNumber)
        return false;
    file_.Reset(::open(FileOf(number).c_str(), O_RDONLY | O_CLOEXEC));
    if (!file_.IsOpen())
        return false;
    mode_ = Mode::kReplaying;
    counter_ = 0;
    // Without a last injection time, the first pass replays a record at once.
    lastInjectMs_.reset();
    return true;
}

void KeyRecorder::StopRecording()
{
    if (mode_ != Mode::kRecording)
        return;
    mode_ = Mode::kOff;
    // One close at a time: an older recording still closing is finished now.
    if (closing_.IsOpen()) {
        ::fsync(closing_.Get());
        closing_.Reset();
    }
    ::fsync(file_.Get());
    // Moving the descriptor frees file_ for the next start while this recording waits for its
    // close.
    closing_ = std::move(file_);
    closingSinceMs_ = clock_.NowMs();
    secondSyncDone_ = false;
}

void KeyRecorder::StopReplay()
{
    if (mode_ != Mode::kReplaying)
        return;
    mode_ = Mode::kOff;
    file_.Reset();
}

void KeyRecorder::Pass(bool keyExcluded)
{
    if (mode_ == Mode::kRecording)
        RecordPass(keyExcluded);
    else if (mode_ == Mode::kReplaying)
        ReplayPass();
    if (closing_.IsOpen())
        ClosingPass();
}

void KeyRecorder::RecordPass(bool keyExcluded)
{
    uint16_t code = 0;
    uint16_t step = 0;
    // The key is asked for before the exclusion is looked at, so the panel call is made in
    // excluded passes too.
    if (panel_.TakeKey(code, step) != 1 || keyExcluded)
        return;
    std::array<uint8_t, kRecordBytes> record{};
    StoreLe<uint16_t>(record, 0, code);
    StoreLe<uint16_t>(record, 2, step);
    if (::write(file_.Get(), record.data(), record.size()) != static_cast<ssize_t>(record.size()))
        std::puts("KeyRecorder: a key record could not be written");
}

void KeyRecorder::ReplayPass()
{
    const int64_t now = clock_.NowMs();
    if (lastInjectMs_ && now - *lastInjectMs_ < kReplayIntervalMs)
        return;
    // Set before the read, so the end code takes up an interval like a key does. Late passes are
    // not caught up: one pass injects one code at most.
    lastInjectMs_ = now;
    std::array<uint8_t, kRecordBytes> record{};
    const ssize_t got = ::read(file_.Get(), record.data(), record.size());
    if (got == static_cast<ssize_t>(record.size())) {
        // The recorded step goes out as the key's step, so knob turns replay as recorded.
        const auto step = LoadLe<uint16_t>(record, 2);
        panel_.InjectKey(LoadLe<uint16_t>(record, 0), step, step);
        ++counter_;
        return;
    }
    // The end, or a torn last record, which is no key: the round starts again.
    ::lseek(file_.Get(), 0, SEEK_SET);
    counter_ = 0;
    // An empty file lands here at each interval and yields only end codes.
    panel_.InjectKey(kEndCode, kEndStep, kEndStep);
}

void KeyRecorder::ClosingPass()
{
    // Times count from the stop, and the steps wait for a pass: with passes at 150, 210 and 1300
    // ms, the sync comes at 210 and the close at 1300. If the first pass comes after 1200 ms, it
    // does both, sync first.
    const int64_t since = clock_.NowMs() - closingSinceMs_;
    if (!secondSyncDone_ && since >= kSecondSyncMs) {
        ::fsync(closing_.Get());
        secondSyncDone_ = true;
    }
    if (since >= kCloseMs)
        closing_.Reset();
}
