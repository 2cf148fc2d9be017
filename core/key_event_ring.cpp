/*
 * Queues key events in a circular buffer: posters add at the write index, and the consumer reads
 * the oldest with Peek and then drops it with Pop. Post sends codes 33 to 39 through a spacing
 * wait and a duplicate check, while other codes go straight to Insert. ringMutex_ covers the slots
 * and indices, softKeyMutex_ the time of the last soft key.
 */
#include "core/key_event_ring.h"

namespace {

constexpr int64_t kSoftKeySpacingMs = 200;

bool IsSoftKey(uint16_t code) { return code >= 33 && code <= 39; }

uint8_t NextSlot(uint8_t index) { return static_cast<uint8_t>((index + 1) % kKeyEventSlots); }

}  // namespace

KeyEventRing::KeyEventRing(Clock& clock)
    : clock_(clock), softKeyWait_([&clock](int64_t milliseconds) { clock.SleepFor(milliseconds); })
{
    slots_.fill({kConsumedKeyCode, 0, 0});
}

void KeyEventRing::SetSoftKeyWait(Wait wait) { softKeyWait_ = std::move(wait); }

int KeyEventRing::Post(uint16_t code, int16_t value)
{
    if (!IsSoftKey(code))
        return Insert(code, value, false);

    std::lock_guard spacing(softKeyMutex_);
    if (lastSoftKeyPostMs_) {
        const int64_t since = clock_.NowMs() - *lastSoftKeyPostMs_;
        // With the last soft key in at 1000 ms, a post at 1050 ms waits 150 ms.
        if (since < kSoftKeySpacingMs)
            softKeyWait_(kSoftKeySpacingMs - since);
    }
    const int result = Insert(code, value, true);
    // Timed from the moment the key went in, so the next soft key keeps the full spacing.
    if (result == 0)
        lastSoftKeyPostMs_ = clock_.NowMs();
    // A refused soft key leaves the time unchanged, so it does not delay the next one.
    return result;
}

int KeyEventRing::Insert(uint16_t code, int16_t value, bool refuseIfQueued)
{
    std::lock_guard lock(ringMutex_);
    if (refuseIfQueued)
        for (uint8_t index = readIndex_; index != writeIndex_; index = NextSlot(index))
            if (slots_[index].code == code)
                return -1;
    // One slot stays empty, because equal indices already mean an empty ring.
    if (NextSlot(writeIndex_) == readIndex_)
        return -1;
    slots_[writeIndex_] = {code, value, 0};
    writeIndex_ = NextSlot(writeIndex_);
    return 0;
}

bool KeyEventRing::HasEvent() const
{
    std::lock_guard lock(ringMutex_);
    return readIndex_ != writeIndex_;
}

int KeyEventRing::Peek(uint16_t& code, int16_t& value) const
{
    std::lock_guard lock(ringMutex_);
    if (readIndex_ == writeIndex_)
        return -1;
    code = slots_[readIndex_].code;
    value = slots_[readIndex_].value;
    return 1;
}

void KeyEventRing::Pop()
{
    std::lock_guard lock(ringMutex_);
    if (readIndex_ == writeIndex_)
        return;
    slots_[readIndex_] = {kConsumedKeyCode, 0, 0};
    readIndex_ = NextSlot(readIndex_);
}
