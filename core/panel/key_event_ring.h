#pragma once
// Key presses that do not come over the panel link (SCPI key emulation, the web remote, the
// pages themselves) wait here until the main loop takes them, one per pass.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/clock.h"

struct KeyEvent {
    uint16_t code;
    int16_t value;
    uint16_t unused;
};

inline constexpr uint16_t kConsumedKeyCode = 255;
inline constexpr int kKeyEventSlots = 50;

class KeyEventRing {
public:
    // Waits the given milliseconds in the posting thread.
    using Wait = std::function<void(int64_t milliseconds)>;

    // The soft-key spacing sleeps on the clock until another wait is set.
    explicit KeyEventRing(Clock& clock);
    KeyEventRing(const KeyEventRing&) = delete;
    KeyEventRing& operator=(const KeyEventRing&) = delete;

    // Set while the program is wired, before any thread posts.
    void SetSoftKeyWait(Wait wait);

    // 0 when queued; -1 when the ring is full or the soft key already waits in it. Soft keys
    // are spaced at least 200 ms apart, the poster waiting for its turn.
    int Post(uint16_t code, int16_t value);
    bool HasEvent() const;
    // The oldest event without removing it: 1, or -1 when the ring is empty.
    int Peek(uint16_t& code, int16_t& value) const;
    // Drops the oldest event; nothing when the ring is empty.
    void Pop();
    // Events queued and events taken since the start: once Taken reaches an earlier Queued
    // figure, every event posted before that moment has been taken.
    uint64_t QueuedCount() const;
    uint64_t TakenCount() const;

private:
    int Insert(uint16_t code, int16_t value, bool refuseIfQueued);

    Clock& clock_;
    Wait softKeyWait_;  // set before threads start, read-only afterwards

    // Soft-key posters reserve their turn here and wait for it holding no lock of ours.
    std::mutex softKeyMutex_;                   // guards lastSoftKeyPostMs_
    std::optional<int64_t> lastSoftKeyPostMs_;  // the turn of the latest soft-key post

    mutable std::mutex ringMutex_;  // guards slots_, the indices and the counts
    std::array<KeyEvent, kKeyEventSlots> slots_;
    uint8_t readIndex_ = 0;
    uint8_t writeIndex_ = 0;  // equal to readIndex_ when empty
    uint64_t queued_ = 0;
    uint64_t taken_ = 0;
};
