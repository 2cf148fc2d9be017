/*
 * Maintains the five slots together with their used mask and packs single slots into 16 bits. New
 * items take the first free slot and removal closes the gap, so slots filled this way stay
 * contiguous with the oldest first. AddUserItem does not look for duplicates; FindUserSlot is
 * there for that.
 */
#include "measure/page/user_slots.h"

#include "measure/engine/measure_vocabulary.h"

bool IsUserChannel(int channel) { return channel == 0 || channel == 1 || channel == 3; }

int FindUserSlot(const UserSlots& slots, int item, int master, int slave)
{
    const bool twoSource = IsTwoSourceItem(item);
    for (int slot = 0; slot < kUserSlots; ++slot) {
        if (!slots.Used(slot) || slots.items[static_cast<size_t>(slot)] != item || slots.Master(slot) != master)
            continue;
        // A single-source item matches whatever slave its slot holds.
        if (!twoSource || slots.Slave(slot) == slave)
            return slot;
    }
    return -1;
}

void RemoveUserSlot(UserSlots& slots, int slot)
{
    if (slot < 0 || slot >= kUserSlots)
        return;
    for (int i = slot; i + 1 < kUserSlots; ++i) {
        const auto at = static_cast<size_t>(i);
        slots.items[at] = slots.items[at + 1];
        slots.sources[at] = slots.sources[at + 1];
        // Bit i takes the state of slot i + 1 before the next pass rewrites that slot. Removing
        // slot 1 from mask 0b00111 leaves 0b00011.
        slots.mask = (slots.mask & ~(1u << i)) | (slots.Used(i + 1) ? 1u << i : 0u);
    }
    slots.items[kUserSlots - 1] = kEmptyUserSlot;
    slots.sources[kUserSlots - 1] = 0;
    slots.mask &= ~(1u << (kUserSlots - 1));
}

int AddUserItem(UserSlots& slots, int item, int master, int slave)
{
    int slot = 0;
    while (slot < kUserSlots && slots.Used(slot))
        ++slot;
    if (slot == kUserSlots) {
        // Dropping slot 0 shifts the rest down and frees the last slot for the new item.
        RemoveUserSlot(slots, 0);
        slot = kUserSlots - 1;
    }
    const auto at = static_cast<size_t>(slot);
    slots.items[at] = static_cast<uint16_t>(item);
    slots.sources[at] = static_cast<uint16_t>(slave << 8 | master);
    slots.mask |= 1u << slot;
    return slot;
}

int16_t StoredUserSlot(const UserSlots& slots, int slot)
{
    if (slot < 0 || slot >= kUserSlots || !slots.Used(slot))
        return -1;
    const auto at = static_cast<size_t>(slot);
    // Item 5 with master 1 and slave 3 becomes 0x3105. The item must fit in 8 bits, and slaves up
    // to 3 keep the result positive, clear of the -1 for empty.
    return static_cast<int16_t>(slots.items[at] | slots.Master(slot) << 8 | slots.Slave(slot) << 12);
}

std::optional<StoredSlot> DecodeStoredUserSlot(int16_t stored)
{
    if (stored == -1)
        return std::nullopt;
    const auto bits = static_cast<uint16_t>(stored);
    const int item = bits & 0xFF;
    const int master = bits >> 8 & 0xF;
    const int slave = bits >> 12 & 0xF;
    // Other negative values are refused here, as their slave bits read 8 or more.
    if (!IsItem(item) || !IsUserChannel(master) || !IsUserChannel(slave))
        return std::nullopt;
    return StoredSlot{static_cast<uint16_t>(item), static_cast<uint16_t>(slave << 8 | master)};
}
