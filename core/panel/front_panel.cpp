/*
 * Reads key frames from the panel port and turns the time between equal codes into a step count,
 * so fast turns move further. ReadKeyFrame stores the latest code and step, and TakeKey hands them
 * out once per stored frame. InjectKey puts a synthetic key ahead of the port for one read. The
 * key locks are a separate set of atomics, indexed by the key's row in KeyMap.
 */
#include "core/panel/front_panel.h"

#include <unistd.h>

#include <algorithm>

#include "core/panel/serial_port.h"

namespace {

constexpr size_t kKeyFrameMaxBytes = 50;
// Bounds the flush at 1001 reads of 50 bytes, so a panel that keeps sending cannot hold the caller
// for ever.
constexpr int kFlushMaxReads = 1001;
constexpr uint16_t kNoStep = 0xFFFF;

// A knob turned fast steps further: by the time since its previous detent, in 10 ms units.
constexpr std::array<uint16_t, 11> kKnobAcceleration = {20, 17, 15, 13, 11, 9, 7, 5, 3, 2, 1};

bool IsMultipurposeKnobTurn(uint16_t code) { return code == 83 || code == 84; }

}  // namespace

FrontPanel::FrontPanel(Clock& clock, const PortPathFor& portPathFor) : clock_(clock), ring_(clock)
{
    panelPort_ = OpenRawSerialPort(portPathFor("/dev/ttymxc1"), B115200);
    powerPort_ = OpenRawSerialPort(portPathFor("/dev/ttymxc4"), B19200);
    auxPort_ = OpenRawSerialPort(portPathFor("/dev/ttymxc0"), B115200);
    if (auxPort_.IsOpen())
        SetBlocking(auxPort_.Get());
}

int FrontPanel::ReadKeyFrame(std::span<uint8_t> buffer, uint16_t& stepOut)
{
    if (buffer.empty())
        return -1;
    if (injected_) {
        // One shot: the read after this goes to the port again. received_, lastCode_ and
        // lastFrameMs_ stay untouched, so the next panel frame is still timed from the last real
        // one.
        injected_ = false;
        buffer[0] = static_cast<uint8_t>(code_);
        stepOut = injectedStep_;
        return 1;
    }
    stepOut = kNoStep;
    if (!panelPort_.IsOpen())
        return -1;
    const ssize_t got = ::read(panelPort_.Get(), buffer.data(), std::min(buffer.size(), kKeyFrameMaxBytes));
    if (got <= 0)
        return -1;
    received_ = true;
    const int64_t now = clock_.NowMs();
    const uint16_t code = buffer[0];
    // StepFor compares with the previous frame, so it must run before lastCode_ and lastFrameMs_
    // are overwritten.
    step_ = StepFor(code, now);
    code_ = code;
    lastCode_ = code;
    lastFrameMs_ = now;
    return static_cast<int>(got);
}

// The interval comes from the monotonic clock: a turn that straddles a whole second keeps
// its acceleration.
uint16_t FrontPanel::StepFor(uint16_t code, int64_t nowMs) const
{
    if (code != lastCode_ || !lastFrameMs_)
        return 1;
    const int64_t intervalUs = (nowMs - *lastFrameMs_) * 1000;
    if (IsMultipurposeKnobTurn(code)) {
        // A detent 50 ms after the last gives (250000 - 50000) / 10000 = 20; from 240 ms on the
        // step is 1.
        const int64_t step = (250000 - intervalUs) / 10000;
        return step >= 1 ? static_cast<uint16_t>(step) : 1;
    }
    // 35 ms gives index 3 and a step of 13; from 110 ms on the index is past the table and the
    // step is 1.
    const int64_t index = intervalUs / 10000;
    return index <= 10 ? kKnobAcceleration[static_cast<size_t>(index)] : 1;
}

int FrontPanel::TakeKey(uint16_t& codeOut, uint16_t& stepOut)
{
    if (!received_)
        return -1;
    // Two frames read before one take leave just the newer to be taken.
    received_ = false;
    codeOut = code_;
    stepOut = step_;
    return 1;
}

int FrontPanel::InjectKey(uint16_t code, uint16_t step, uint16_t injectedStep)
{
    code_ = code;
    step_ = step;
    injectedStep_ = injectedStep;
    injected_ = true;
    return code;
}

void FrontPanel::FlushInput()
{
    if (!panelPort_.IsOpen())
        return;
    std::array<uint8_t, kKeyFrameMaxBytes> discarded;
    // A short read, an error included, means nothing more is waiting and ends the flush.
    for (int reads = 0; reads < kFlushMaxReads; ++reads)
        if (::read(panelPort_.Get(), discarded.data(), discarded.size()) < static_cast<ssize_t>(discarded.size()))
            return;
}

int FrontPanel::GetKeyTask(int code) const
{
    const int row = KeyMapRowOf(code);
    return row < 0 ? -1 : KeyMap[static_cast<size_t>(row)].taskId;
}

int FrontPanel::LockAllKeys()
{
    panelLocked_ = 1;
    for (auto& lock : keyLocks_)
        lock = 1;
    return 1;
}

int FrontPanel::UnlockAllKeys()
{
    panelLocked_ = 0;
    for (auto& lock : keyLocks_)
        lock = 0;
    return 0;
}

void FrontPanel::UnlockIf(int flag)
{
    if (flag == 1)
        UnlockAllKeys();
}

int FrontPanel::SetKeyLock(int code, int flag)
{
    const int row = KeyMapRowOf(code);
    if ((flag != 0 && flag != 1) || row < 0)
        return -1;
    // Changes this key alone: panelLocked_ keeps its value, so IsPanelLocked can stay true after
    // single keys are unlocked.
    keyLocks_[static_cast<size_t>(row)] = static_cast<uint16_t>(flag);
    return flag;
}

int FrontPanel::GetKeyLock(int code) const
{
    const int row = KeyMapRowOf(code);
    return row < 0 ? -1 : keyLocks_[static_cast<size_t>(row)].load();
}
