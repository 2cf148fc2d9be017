#pragma once
// The link to the front panel's keyboard controller: key frames in and LED frames out over
// "/dev/ttymxc1", the ring of key events posted by everything that is not the panel, the key
// locks, and the power-management ("/dev/ttymxc4") and auxiliary ("/dev/ttymxc0") ports.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/panel/key_event_ring.h"
#include "core/panel/key_map.h"
#include "platform/board_path.h"
#include "platform/clock.h"
#include "platform/unique_fd.h"

class SysRunState;

class FrontPanel {
public:
    // Turns a board path such as "/dev/ttymxc1" into the path to open.
    using PortPathFor = std::function<std::string(std::string_view boardPath)>;

    // Opens and configures the three ports; one that fails stays closed and its operations
    // answer -1. Key-frame steps and the soft-key spacing are timed on `clock`.
    explicit FrontPanel(Clock& clock, const PortPathFor& portPathFor = BoardPath);
    FrontPanel(const FrontPanel&) = delete;
    FrontPanel& operator=(const FrontPanel&) = delete;

    // Key frames from the panel: main thread only.
    // A waiting synthetic key first (1); else the bytes read (at most 50, byte 0 the key code)
    // or -1 when nothing could be read. stepOut is 0xFFFF unless a synthetic key came.
    int ReadKeyFrame(std::span<uint8_t> buffer, uint16_t& stepOut);
    // The latest frame's code and step once after each frame: 1, else -1.
    int TakeKey(uint16_t& codeOut, uint16_t& stepOut);
    // Makes code and step the latest ones; the next ReadKeyFrame hands out code with
    // injectedStep instead of reading the port. Returns code.
    int InjectKey(uint16_t code, uint16_t step, uint16_t injectedStep);
    uint16_t GetLastCode() const { return lastCode_; }
    uint16_t GetStepCount() const { return step_; }
    // Discards what the panel sent so far.
    void FlushInput();
    // The page that owns the key; -1 for a code that is no key.
    int GetKeyTask(int code) const;

    // The key-event ring; any thread.
    // Replaces the sleep that spaces soft keys; set while wiring, before threads post.
    void SetSoftKeyWait(KeyEventRing::Wait wait) { ring_.SetSoftKeyWait(std::move(wait)); }
    int PostKeyEvent(uint16_t code, int16_t value) { return ring_.Post(code, value); }
    bool HasKeyEvent() const { return ring_.HasEvent(); }
    int PeekKeyEvent(uint16_t& codeOut, int16_t& valueOut) const { return ring_.Peek(codeOut, valueOut); }
    void PopKeyEvent() { ring_.Pop(); }
    uint64_t KeyEventsQueued() const { return ring_.QueuedCount(); }
    uint64_t KeyEventsTaken() const { return ring_.TakenCount(); }

    // Key locks; any thread.
    int LockAllKeys();
    int UnlockAllKeys();
    void UnlockIf(int flag);
    // flag 0 or 1; returns it, or -1 for another flag or a code that is no key.
    int SetKeyLock(int code, int flag);
    // 0 or 1; -1 for a code that is no key (255 included).
    int GetKeyLock(int code) const;
    bool IsPanelLocked() const { return panelLocked_.load() == 1; }

    // Key LEDs; any thread. A frame equal to the last one sent is not sent again.
    // Lights the LEDs from the bound system state; not for knob codes, while unbound, or
    // while a key, LED or screen test runs.
    void UpdateLeds(int keyCode);
    void LedsOff() { SetLeds(0); }
    void LedsAllOn() { SetLeds(0x00FFFF); }
    void SetLeds(uint32_t bits);
    // The LED bits of the last frame sent.
    uint32_t GetLedBits() const;
    // Null is ignored.
    void Bind(SysRunState* state);

    // Power-management line protocol: 1 when the controller reported "PW_OFF", else -1.
    int PowerPoll();
    // Sends line n (0..4); the write's result, or -1.
    int SendPowerCommand(int n);
    // Raw access to the auxiliary port (blocking): 0, or -1 without a buffer or a port.
    int AuxRead(std::span<uint8_t> buffer);
    int AuxWrite(std::span<const uint8_t> buffer);
    // Set or clear O_NONBLOCK on a descriptor: 0, or -1.
    int SetNonBlocking(int fd);
    int SetBlocking(int fd);

private:
    uint16_t StepFor(uint16_t code, int64_t nowMs) const;
    void SendLedBits(uint32_t bits);

    // Frame reading and synthetic keys: main thread only.
    bool injected_ = false;
    uint16_t injectedStep_ = 0;
    bool received_ = false;
    uint16_t lastCode_ = 255;
    uint16_t code_ = 0;
    uint16_t step_ = 0;
    std::optional<int64_t> lastFrameMs_;

    Clock& clock_;
    UniqueFd panelPort_;
    UniqueFd powerPort_;
    UniqueFd auxPort_;

    KeyEventRing ring_;

    // The link monitor unlocks from its own thread, so the lock words are atomics.
    std::atomic<int32_t> panelLocked_ = 0;
    std::array<std::atomic<uint16_t>, kKeyMapKeys> keyLocks_{};

    // SCPI jobs and the self-test screens both send frames.
    mutable std::mutex ledMutex_;  // guards lastLedFrame_, state_ and the writes to panelPort_
    uint32_t lastLedFrame_ = 0;
    SysRunState* state_ = nullptr;
};
