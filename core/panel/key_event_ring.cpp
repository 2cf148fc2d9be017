/*
 * Passes key events from posting threads to a consumer through a circular buffer, oldest first. A
 * soft key first reserves a time slot under softKeyMutex_, waits for it unlocked, and then enters
 * through Insert like the other keys. Insert and Pop also advance running counts under ringMutex_,
 * which lets a caller tell when earlier posts have been taken.
 */
#include "core/panel/key_event_ring.h"

#include <algorithm>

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

    // The key's turn is reserved under the lock and waited for outside it: the wait may give
    // up and take back _SysMutex, and holding a lock of ours across it would order the two
    // locks both ways.
    int64_t waitMs = 0;
    {
        std::lock_guard spacing(softKeyMutex_);
        const int64_t now = clock_.NowMs();
        // With the last turn at 1000 ms, two posts at 1050 ms get turns 1200 and 1400 and wait 150
        // and 350 ms.
        const int64_t turn = lastSoftKeyPostMs_ ? std::max(now, *lastSoftKeyPostMs_ + kSoftKeySpacingMs) : now;
        waitMs = turn - now;
        // Stored before the wait, so a poster arriving meanwhile queues behind this turn. The turn
        // stays used even if Insert then refuses the key.
        lastSoftKeyPostMs_ = turn;
    }
    if (waitMs > 0)
        softKeyWait_(waitMs);
    // The duplicate check runs after the wait, so it sees the ring as it is when the key would go
    // in.
    return Insert(code, value, true);
}

int KeyEventRing::Insert(uint16_t code, int16_t value, bool refuseIfQueued)
{
    std::lock_guard lock(ringMutex_);
    if (refuseIfQueued)
        for (uint8_t index = readIndex_; index != writeIndex_; index = NextSlot(index))
            if (slots_[index].code == code)
                return -1;
    // One slot stays empty to tell full from empty, so 50 slots hold 49 events.
    if (NextSlot(writeIndex_) == readIndex_)
        return -1;
    slots_[writeIndex_] = {code, value, 0};
    writeIndex_ = NextSlot(writeIndex_);
    // Refused posts return earlier and are not counted, so taken_ can catch up with queued_.
    ++queued_;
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
    ++taken_;
}

uint64_t KeyEventRing::QueuedCount() const
{
    std::lock_guard lock(ringMutex_);
    return queued_;
}

uint64_t KeyEventRing::TakenCount() const
{
    std::lock_guard lock(ringMutex_);
    return taken_;
}
