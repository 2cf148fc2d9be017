#pragma once
// The five user-defined measurement slots of the Measure page: each an item and its master
// (and, for a two-source item, slave) channel index, kept in slot order.

#include <array>
#include <cstdint>
#include <optional>

inline constexpr int kUserSlots = 5;
inline constexpr uint16_t kEmptyUserSlot = 0xFFFF;

struct UserSlots {
    std::array<uint16_t, kUserSlots> items{kEmptyUserSlot, kEmptyUserSlot, kEmptyUserSlot, kEmptyUserSlot,
                                           kEmptyUserSlot};
    std::array<uint16_t, kUserSlots> sources{};  // low byte master, high byte slave
    uint32_t mask = 0;                           // bit i: slot i used

    bool Used(int slot) const { return (mask >> slot & 1u) != 0; }
    int Master(int slot) const { return sources[static_cast<size_t>(slot)] & 0xFF; }
    int Slave(int slot) const { return sources[static_cast<size_t>(slot)] >> 8; }
};

// A channel index a slot may name: CH1 0, CH2 1, MATH 3.
bool IsUserChannel(int channel);

// The slot holding the item for the master (single-source item) or for the master and slave
// (two-source item); -1 when none does.
int FindUserSlot(const UserSlots& slots, int item, int master, int slave);
// Empties the slot and moves every later slot down by one; the last slot ends empty.
void RemoveUserSlot(UserSlots& slots, int slot);
// Puts the item into the first empty slot; with all five used, slot 0 is dropped and the
// others move down first. The slot it went to.
int AddUserItem(UserSlots& slots, int item, int master, int slave);

// The stored form of a slot: bits 0-7 item, 8-11 master, 12-15 slave; -1 for an empty slot.
int16_t StoredUserSlot(const UserSlots& slots, int slot);
// A stored form read back: its item and channels, or nothing when it is empty or names an
// item or a channel that does not exist.
struct StoredSlot {
    uint16_t item;
    uint16_t sources;
};
std::optional<StoredSlot> DecodeStoredUserSlot(int16_t stored);
