#pragma once
// A page's view of its MenuBlock: which menu page is current, and the item records. Writes
// take the menu lock and mirror into the parameter store through the page's owner record.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "core/fpga/sem_lock.h"
#include "framework/menu/knob_list.h"
#include "framework/menu/menu_block.h"

class Clock;
class PageMenus;
class ParamStore;
struct MenuTextParse;

// Parameter 92: the current page's menu page, restored at start.
inline constexpr uint16_t kParamMenuPage = 92;

// What the value getters and setters return for a bad item id.
inline constexpr MenuValue kBadItemValue = 0xFFFF;

// What a registered page reaches the shared objects through; filled by TaskManager::Register.
struct MenuOwner {
    SemLock* menuLock = nullptr;
    const PageMenus* pages = nullptr;
    ParamStore* params = nullptr;
    Clock* clock = nullptr;  // stamps the pop-up; the process's monotonic clock without one
};

class MenuModel {
public:
    MenuModel() = default;
    MenuModel(const MenuModel&) = delete;
    MenuModel& operator=(const MenuModel&) = delete;

    void Init(const MenuOwner* owner) { owner_ = owner; }

    void BindBlock(MenuBlock* block) { block_ = block; }
    void DetachBlock() { block_ = nullptr; }
    bool IsEmpty() const { return block_ == nullptr; }
    MenuBlock* GetBlock() const { return block_; }

    // Current menu page; 0 without a block.
    int32_t GetPage() const;
    // Index of the last menu page; 0 without a block.
    int32_t GetLastPage() const;

    // Makes the menu page of `itemId` current and stores it in parameter 92; the shown items
    // of the page it leaves lose their knob mark. Returns the page, or -1 for a negative id,
    // an id past the block's 60 pages or a model without a block.
    int32_t SetPage(int32_t itemId);

    // The item's record; null for a model without a block or an id outside 0..419.
    const MenuItemDef* FindItem(int32_t itemId) const;

    // Every operation below checks for a block and for ids 0..419 (pages 0..59): a bad id
    // returns -1 (all ones for flags, 0xFFFF in the low 16 bits of a value) or does nothing.

    // Menu files. Both bind `block` before reading, so values, flags and defaults work even
    // without texts. 0, or -1 for a null path or block, a file that cannot be read whole or
    // a text whose option list is not ended; after -1 the previous texts stay.
    int32_t LoadMenuFile(const char* path, MenuBlock* block);    // texts and stored values
    int32_t ReloadMenuText(const char* path, MenuBlock* block);  // texts only, values kept

    // Copies the current page to the saved page and returns it.
    int32_t SavePage();
    int32_t GetSavedPage() const;
    static int32_t PageOfItem(int32_t itemId);
    static int32_t ItemPage(int32_t itemId) { return PageOfItem(itemId); }
    // Another page's current menu page, without the parameter store; its page, or -1.
    int32_t SetOtherTaskPage(int32_t taskId, int32_t itemId);
    const char16_t* GetPageTitle() const;
    int32_t GetPageWord(int32_t page) const;
    // The bytes of the current page's word; 0, or -1 without a block.
    int32_t GetPageWordBytes(uint8_t& high, uint8_t& low) const;

    const char16_t* GetItemText(int32_t itemId) const;
    const ItemOptionNode* GetItemTextNodes(int32_t itemId) const;
    const ItemOptionNode* GetItemOptions(int32_t itemId) const;
    // Shows `data` as the item's first option, also after a reload; 0, or -1.
    int32_t BindItemData(int32_t itemId, const char16_t* data);

    static int32_t ItemToKey(int32_t itemId);
    // Soft keys F1..F5 (33..37) of menu page `page`; -1 for other codes.
    static int32_t KeyToItem(int32_t page, int32_t code);
    int32_t KeyToItem(int32_t code) const;  // on the current page

    MenuValue GetItemValue(int32_t itemId) const;
    const MenuValue* GetItemValuePtr(int32_t itemId) const;
    // Another page's item (task ids 0..19, through the task manager).
    MenuValue GetOtherItemValue(int32_t taskId, int32_t itemId) const;
    // Stores the value and mirrors it into the parameter store by storage type (none for
    // parameter 0xFFFF or types 3 and 4); returns it.
    MenuValue SetItemValue(int32_t itemId, MenuValue value);
    MenuValue SetOtherItemValue(int32_t taskId, int32_t itemId, MenuValue value);
    // 32-bit halves; a set clears the other half and never writes the parameter store.
    uint32_t GetValueLow(int32_t itemId) const;
    int32_t SetValueLow(int32_t itemId, uint32_t word);
    uint32_t GetValueHigh(int32_t itemId) const;
    int32_t SetValueHigh(int32_t itemId, uint32_t word);

    uint64_t GetItemFlags(int32_t itemId) const;
    int32_t SetItemFlags(int32_t itemId, uint64_t flags);
    uint64_t GetOtherItemFlags(int32_t taskId, int32_t itemId) const;
    // The 32-bit flags are sign-extended to 64.
    int32_t SetOtherItemFlags(int32_t taskId, int32_t itemId, int32_t flags);
    int32_t GetOptionCount(int32_t itemId) const;
    // Returns the count; -1 for a negative count.
    int32_t SetOptionCount(int32_t itemId, int32_t count);
    int32_t SetOtherOptionCount(int32_t taskId, int32_t itemId, int32_t count);
    // The disabled-option mask, or -1.
    int64_t GetOptionMask(int32_t itemId) const;
    int32_t SetOptionMask(int32_t itemId, uint32_t mask);
    int32_t SetOtherOptionMask(int32_t taskId, int32_t itemId, uint32_t mask);

    // The option pop-up of one list item; its time is on the owner's clock.
    void OpenPopup(int32_t itemId, int32_t cursor);
    void ClosePopup();
    bool IsPopupShown() const;
    bool IsPopupShownFor(int32_t itemId) const;
    int32_t GetPopupCursor() const;
    void SetPopupCursor(int32_t cursor);
    // The state (-1 without a block); the whole record is copied while open.
    int32_t GetPopupInfo(MenuPopup& out) const;

    uint32_t SetMenuFlags(uint32_t flags);
    uint32_t GetMenuFlags() const;
    void ClearMenuFlagsLow();
    const int32_t* GetKnobItems() const;

    // One key to a list, toggle or bit-field item: the first key opens its pop-up. Returns
    // the value.
    MenuValue ApplyKey(KeyArg key, int32_t itemId);
    // ApplyKey, then the value goes to every item of `linked` (up to -1) and the pop-up moves
    // to linked[value]; past the list's end it stays.
    MenuValue ApplyKeyLinked(KeyArg key, int32_t itemId, std::span<const int16_t> linked);
    // Knob stepping of a time value in seconds (f64); returns the new value, -1 for a bad id.
    double StepRealValue(KeyArg key, int32_t itemId);
    // Routes a key on the current page and then to the page handler: 0; 1 when KEY_MENU only
    // closed the pop-up; -1 without a block or for an empty soft-key slot.
    int32_t HandleKey(KeyArg key);
    // The multipurpose knob walking and editing `list`; 0, or -1 without a list.
    int32_t ApplyKnobKey(KnobList* list, KeyArg key);
    // Whether the knob has an item on the current page (never while the pop-up is open).
    bool HasKnobItem() const;

    // The knob list last used with ApplyKnobKey.
    KnobList* GetKnobList() const { return knobList_; }
    int32_t KnobListSize() const;
    bool KnobItemEnabled(int32_t index) const;
    // Of the item at the list's position: its option count (255 without a list) and its
    // knob-active flag (false when hidden).
    int32_t KnobItemOptionCount() const;
    bool KnobItemActive() const;

    // First index in from..to-1 with values[i] == value, else -1.
    static int32_t IndexOfValue(std::span<const int16_t> values, int32_t from, int32_t to, int16_t value);
    // Widens at most out.size() - 1 characters and ends them with 0; the number copied, or -1
    // for a null text or no room.
    static int32_t CopyTextToWide(const char* text, std::span<char16_t> out);
    // The 8-byte values of the 7 items of pages 0..last, little-endian, 56 bytes a page: the
    // byte count, 0 for an empty menu, -1 for a null block or a buffer too small.
    static int32_t SaveValues(const MenuBlock* block, std::span<uint8_t> out);
    int32_t LoadValues(MenuBlock* block, std::span<const uint8_t> in);

private:
    // The menu lock for one write; nothing to take before the page is registered. The lock
    // is not recursive, so it is never held across a call that takes it again.
    std::optional<SemLockGuard> LockForWrite() const;
    int64_t NowMs() const;
    void ClearKnobMarksOfShownItems(int32_t page);

    MenuItemDef* MutableItem(int32_t itemId);
    MenuPageDef* CurrentPageDef() const;
    // The menu of registered page 0..19; null otherwise.
    MenuModel* OtherMenu(int32_t taskId) const;
    // Write under the menu lock, one field at a time.
    void WriteValue(MenuItemDef& item, MenuValue value);
    void WriteFlags(MenuItemDef& item, uint64_t flags);
    void MirrorToStore(const MenuItemDef& item, MenuValue value);
    void CallItemHandler(int32_t itemId, KeyArg key) const;
    void CallPageHandler(int32_t page, KeyArg key) const;

    // ApplyKey's steps once the pop-up is open on the item.
    MenuValue StepOpenItem(MenuItemDef& item, int32_t itemId, KeyArg key, int32_t value);
    // The item the knob keys go to on `page` when no pop-up is open; -1 for none.
    int32_t KnobTargetOf(int32_t page) const;

    // The item at the knob list's position; null without one.
    const MenuItemDef* KnobItemAtPosition() const;
    bool KnobEntryEnabled(const KnobList& list, int32_t index) const;
    void MoveKnobPosition(KnobList& list, int32_t count, int32_t direction, int32_t steps) const;
    void CallKnobHandlers(int32_t itemId, KeyArg key) const;
    void KnobSelect(KnobList& list, int32_t itemId, KeyArg key);
    void PublishKnobState(KnobList& list, int32_t count);

    // Menu files.
    enum class TextMode { kLoad, kReload };
    int32_t LoadTexts(const char* path, MenuBlock* block, TextMode mode);
    // Clears every pointer into the current text buffer before it is replaced.
    void ForgetFileTexts();
    void ApplyParsedMenu(const MenuTextParse& parsed, TextMode mode);
    const ItemOptionNode* ChainOf(std::span<const char16_t* const> texts);
    ItemOptionNode* BoundNodeOf(int32_t itemId);
    void ReadStoredValue(MenuItemDef& item);

    MenuBlock* block_ = nullptr;
    const MenuOwner* owner_ = nullptr;
    KnobList* knobList_ = nullptr;  // set by ApplyKnobKey, like the pop-up under _SysMutex

    // The menu file's texts and the nodes chaining them, and the items' bound data. Written
    // only by the loaders and BindItemData, which like every reader run under _SysMutex.
    struct BoundData {
        int32_t itemId;
        ItemOptionNode node;
    };
    std::vector<char16_t> text_;
    MenuBlock* textBlock_ = nullptr;     // the block holding pointers into text_
    std::deque<ItemOptionNode> nodes_;   // deque: nodes never move while it grows
    std::deque<BoundData> boundData_;
};
