// The Trigger page's static menu block: pages 0..56, every item with its label, kind,
// storage and parameter id.

#include <algorithm>
#include <utility>

#include "trigger/page/trigger_items.h"
#include "trigger/page/trigger_page.h"

namespace {

namespace item = trigger_item;
namespace menu_page = trigger_menu_page;
using Kind = TriggerItemKind;

constexpr uint64_t kList = 0x2000'0006;
constexpr uint64_t kTime = 0x2002'0032;
constexpr uint64_t kDecimal = 0x2000'4032;
constexpr uint64_t kHex = 0x2000'8032;
// Pattern texts carry the hold flag: with the knob list editing one, PAUSE opens its editor.
constexpr uint64_t kPatternText = 0x2000'1072;
constexpr uint64_t kNameText = 0x2000'1032;
constexpr uint64_t kButton = 0x1;
// Label-less items whose handler still gets the slot's key.
constexpr uint64_t kHiddenButton = kButton | menu_flag::kHidden;

constexpr uint32_t kU8 = menu_storage::kU8;
constexpr uint32_t kI16 = menu_storage::kI16;
constexpr uint32_t kU32 = menu_storage::kU32;
constexpr uint32_t kF64 = menu_storage::kF64;
constexpr uint16_t kNone = kItemNotStored;

constexpr uint16_t kTypeParam = 0x102;
// One id serves the source items of several types (1, 15, 29 and 64), so they name the same
// parameter.
constexpr uint16_t kSourceParam = 0x103;
// Pulse's "Polarity", item 16, carries this id as well as Edge's "Slope".
constexpr uint16_t kSlopeParam = 0x104;
constexpr uint16_t kTimeParam = 0x164;
// Taken from the type count, so every "Type" list offers as many options as there are trigger
// types, 17 now.
constexpr uint32_t kTypes = trigger_type::kCount;

// The option count must match the choices the item offers. Without a param the item is marked as
// not stored, and target stays -1 because only links use it.
constexpr TriggerItemRow List(int32_t id, std::string_view label, uint32_t options, uint16_t param = kNone)
{
    return {id, label, Kind::kList, kList, kU8, options, param, -1};
}
// Has the flags and storage of an ordinary list but its own kind, so a key leads to the trigger
// type selection instead of the plain list handling.
constexpr TriggerItemRow Type(int32_t id, uint16_t param = kNone)
{
    return {id, "Type", Kind::kType, kList, kU8, kTypes, param, -1};
}
constexpr TriggerItemRow Button(int32_t id, std::string_view label, Kind kind, int32_t target = -1)
{
    return {id, label, kind, kButton, kU8, 0, kNone, target};
}
// Flags and storage are passed separately and must suit each other: times pair kTime with kF64,
// while decimal values use kU8, kI16 or kU32 depending on the item.
constexpr TriggerItemRow Value(int32_t id, std::string_view label, uint64_t flags, uint32_t storage,
                               uint16_t param = kNone)
{
    return {id, label, Kind::kHook, flags, storage, 0, param, -1};
}
// The caller chooses the kind, so a slot without a label can still act: item 195 walks the knob
// list just as the visible "ParaSet" button 190 on the same page does.
constexpr TriggerItemRow Hidden(int32_t id, Kind kind)
{
    return {id, "", kind, kHiddenButton, kU8, 0, kNone, -1};
}
constexpr TriggerItemRow ParaSet(int32_t id) { return Button(id, "ParaSet", Kind::kParaSet); }
// This page and the "When" page are reached from many types, so their "Back" items 181 and 188
// return to the saved page. A link with a fixed target could lead back to only one type.
constexpr TriggerItemRow CommonSet(int32_t id) { return Button(id, "CommonSet", Kind::kCommonSet); }
constexpr TriggerItemRow When(int32_t id) { return Button(id, "When", Kind::kWhen); }
// The target is an item number, not a page number. With seven items to a page, "Next" at 83 names
// item 84 and so shows page 12; a target in mid-page works too, as 359 does for page 51.
constexpr TriggerItemRow Link(int32_t id, std::string_view label, int32_t target)
{
    return Button(id, label, Kind::kLink, target);
}
constexpr TriggerItemRow Hook(int32_t id, std::string_view label) { return Button(id, label, Kind::kHook); }
constexpr TriggerItemRow NoOp(int32_t id, std::string_view label) { return Button(id, label, Kind::kNoOp); }
// Empty slots of second pages whose soft key still reaches the page.
constexpr TriggerItemRow Empty(int32_t id) { return {id, "", Kind::kNoOp, 0, kU8, 0, kNone, -1}; }

// Rows must stay in ascending item order, since the lookup is a binary search. The number alone
// fixes the place on screen: item 82 is page 11, slot 5, because 82 = 11 * 7 + 5. Numbers left
// out, such as 4 to 6, are unused slots, so moving an item means changing its number here and
// wherever links, knob lists or the type table mention it.
constexpr TriggerItemRow kRows[] = {
    // Edge
    Type(0, kTypeParam), List(1, "Source", 4, kSourceParam), List(2, "Slope", 3, kSlopeParam), CommonSet(3),
    // Pulse
    Type(7, kTypeParam), ParaSet(8), CommonSet(9),
    Type(14, kTypeParam), List(15, "Source", 4, kSourceParam), List(16, "Polarity", 2, kSlopeParam), When(17),
    CommonSet(18),
    // Video; its parameter page is never shown
    Type(21), ParaSet(22),
    Type(28, kTypeParam), List(29, "Source", 4, kSourceParam), List(30, "Standard", 3, 0x109),
    List(31, "Sync", 4, 0x10a), Value(32, "Line Num", kDecimal, kI16, 0x10b),
    // Slope
    Type(35), ParaSet(36), CommonSet(37),
    Type(42), List(43, "Source", 4), Link(44, "SlopeSet", 49), CommonSet(45),
    List(49, "Polarity", 2), List(50, "Threshold", 3), When(51), Link(55, "Back", 42),
    // Runt
    Type(56), ParaSet(57), CommonSet(58),
    Type(63), List(64, "Source", 4, kSourceParam), List(65, "Polarity", 2), List(66, "TrigLevel", 3), When(67),
    CommonSet(68),
    // Window
    Type(70), ParaSet(71), CommonSet(72),
    Type(77), List(78, "Source", 4), List(79, "Slope", 3), List(80, "Position", 3), List(81, "TrigLevel", 3),
    Value(82, "Setting", kTime, kF64, kTimeParam), Link(83, "Next", 84),
    CommonSet(84), Empty(85), Empty(86), Empty(87), Link(90, "Back", 77),
    // Delay
    Type(91), ParaSet(92), CommonSet(93),
    Type(98), List(99, "Source1", 2), List(100, "Edge1", 2), List(101, "Source2", 2), List(102, "Edge2", 2),
    When(103), Link(104, "Next", 105),
    CommonSet(105), Empty(107), Empty(108), Link(111, "Back", 98),
    // TimeOut
    Type(112), List(113, "Source", 4), List(114, "Slope", 3), Value(115, "TimeOut", kTime, kF64, kTimeParam),
    CommonSet(116),
    // Duration
    Type(119), ParaSet(120), CommonSet(121),
    Type(126), List(127, "Source", 2), List(128, "Code", 3), When(129), CommonSet(130),
    // SetupHold
    Type(133), ParaSet(134), CommonSet(135),
    Type(140), List(141, "DataSour", 2), List(142, "Code", 2), List(143, "ClkSour", 2), List(144, "Edge", 2),
    List(145, "Setup/Hold", 2), Link(146, "Next", 147),
    Value(147, "Time", kTime, kF64, kTimeParam), CommonSet(148), Link(153, "Back", 140),
    // NthEdge
    Type(154), ParaSet(155), CommonSet(156),
    Type(161), List(162, "Source", 4), List(163, "Slope", 2), Value(164, "IdleTime", kTime, kF64, kTimeParam),
    Value(165, "Edge Num", kDecimal, kI16, 0x16c), CommonSet(166),
    // Pattern
    Type(168), List(169, "Source", 2), List(170, "Code", 5), CommonSet(171),
    // Common Set and When
    List(175, "Mode", 3, 0x100), List(176, "Coupling", 5, 0x101), Button(181, "Back", Kind::kBackToSaved),
    List(182, "WhenSel", 4), Value(183, "LowLimit", kTime, kF64, 0x154), Value(184, "UppLimit", kTime, kF64, 0x15c),
    Button(188, "Back", Kind::kBackToSaved),
    // RS232
    Type(189, kTypeParam), ParaSet(190), CommonSet(191), Hook(192, "DecodeSet"), Hidden(195, Kind::kParaSet),
    Type(196), List(197, "Source", 2), List(198, "BaudRate", 15, 0x8077),
    Value(199, "SpecialBPS", kDecimal, kU32, 0x8078), List(200, "Polarity", 2, 0x8076),
    List(201, "DataWide", 4, 0x8075), Link(202, "Next", 203),
    List(203, "BitSeq", 2, 0x8079), List(204, "StopBit", 2, 0x807A), List(205, "Parity", 3, 0x807B),
    List(206, "When", 4, 0x807C), Value(207, "Data(Hex)", kHex, kU8, 0x807D), CommonSet(208), Link(209, "Next", 210),
    NoOp(210, "AutoDecode"), Link(216, "Back", 196),
    // I2C
    Type(217, kTypeParam), ParaSet(218), CommonSet(219), Hook(220, "DecodeSet"), Hidden(223, Kind::kParaSet),
    Type(224), List(225, "SCL", 2, 0x807E), List(226, "SDA", 2, 0x807F), List(227, "DIRECTION", 3, 0x8080),
    List(228, "When", 7, 0x8081), Link(229, "AddrSet", 238), Link(230, "Next", 231),
    Link(231, "DataSet", 245), CommonSet(232), NoOp(233, "AutoDecode"), Link(237, "Back", 224),
    List(238, "Addr Mode", 2, 0x8082), Value(239, "Addr Hex", kPatternText, kI16, 0x8083), Link(244, "Back", 224),
    List(245, "Data Bytes", 5, 0x8084), Value(246, "Data Hex", kPatternText, kU8), Link(251, "Back", 231),
    // Decode display and file name
    List(252, "Bus state", 2), List(253, "DisType", 4), List(254, "EventTable", 2),
    Value(255, "VerPos", kDecimal, kI16), Hook(256, "trigger set"), Link(257, "save Set", 259),
    Link(258, "Back", item::kDecodeType),
    Value(259, "Input Name", kNameText, kU8), Hook(260, "save"), Link(265, "Back", item::kDecodeType),
    // SPI
    Type(266, kTypeParam), ParaSet(267), CommonSet(268), Hook(269, "DecodeSet"), Hidden(272, Kind::kParaSet),
    Type(273), List(274, "SCLK", 2, 0x8089), List(276, "Data", 2, 0x808A), List(278, "SCKL Edge", 2, 0x808B),
    Link(279, "Next", 280),
    List(280, "Data Polarity", 2, 0x808C), List(281, "BitSeq", 2, 0x808D),
    Value(282, "BitWide", kDecimal, kU8, 0x808E), List(283, "When", 2, 0x808F), List(285, "MISO Polarity", 2),
    Link(286, "Next", 287),
    Value(287, "IdleTime", kTime, kF64, 0x8091), Value(288, "Data_len", kDecimal, kU32, 0x8090),
    Value(289, "Data", kPatternText, kU8), Hidden(290, Kind::kHook), CommonSet(291), NoOp(292, "AutoDecode"),
    Link(293, "Back", 273),
    Hook(294, "Delete"), Hook(295, "Sure"), Hook(300, "Back"),
    Hook(301, "Cancel"), Hook(302, "Overlay"),
    // CAN
    Type(308, kTypeParam), ParaSet(309), CommonSet(310), Hidden(314, Kind::kParaSet),
    Type(315), List(316, "Source", 2), List(317, "Source_type", 2), CommonSet(318), List(319, "When", 11),
    Link(320, "IDSet", 329), Link(321, "Next", 322),
    Link(322, "DataSet", 336), List(323, "BaudRate", 20), Value(324, "SpecialBPS", kDecimal, kU32),
    NoOp(325, "AutoDecode"), Link(328, "Back", 315),
    List(329, "Format", 2), Value(330, "ID", kPatternText, kU8), List(331, "Direction", 3), Hidden(332, Kind::kHook),
    Button(335, "Back", Kind::kBackToSaved),
    List(336, "Bytes", 8), Value(337, "Data", kPatternText, kU8), Hidden(339, Kind::kHook),
    Button(342, "Back", Kind::kBackToSaved),
    // LIN
    Type(343, kTypeParam), ParaSet(344), CommonSet(345), Hidden(349, Kind::kParaSet),
    Type(350), List(351, "Source", 2), List(352, "polarity_type", 2), CommonSet(353), List(354, "Version", 3),
    List(355, "ID_Parity", 2), Link(356, "Next", 357),
    List(357, "BaudRate", 7), Value(358, "SpecialBPS", kDecimal, kU32), List(359, "When", 7),
    Link(360, "IDSet", 371), Link(361, "DataSet", 378), Link(362, "error", 385), Link(363, "Next", 364),
    List(364, "DataLeng", 2), List(365, "DataLengValue", 8), NoOp(366, "AutoDecode"), Link(370, "Back", 350),
    Value(371, "ID", kPatternText, kU8), Hidden(374, Kind::kHook), Link(377, "Back", 359),
    List(378, "Bytes", 8), Value(379, "DataValue", kPatternText, kU8), Hidden(381, Kind::kHook), Link(384, "Back", 359),
    List(385, "Bytes", 3), Link(389, "Back", 359),
    // Decode
    List(392, "Type", 3), Hook(393, "ParaSet"), Link(394, "decode save", 259),
};

// Checks the table at compile time. The >= comparison rejects a repeated number as well as a
// misplaced one.
constexpr bool InItemOrder()
{
    for (size_t i = 1; i < std::size(kRows); ++i)
        if (kRows[i - 1].itemId >= kRows[i].itemId)
            return false;
    // Once the order is proven, testing the last row bounds all the others: 394 is below 57 * 7 =
    // 399.
    return kRows[std::size(kRows) - 1].itemId < (menu_page::kLast + 1) * kItemsPerMenuPage;
}
// Stops the build on a misplaced row, which would otherwise make lookups miss or have the block
// builder write beyond the last page.
static_assert(InItemOrder());

// Counts every slot, used or not, so that an item number can index the handler table directly.
constexpr int kItemSlots = (menu_page::kLast + 1) * kItemsPerMenuPage;

// A menu handler receives only the key, so the item number is fixed as a template argument and
// each slot gets its own function. The page is looked up at each key press; with none bound, the
// key is dropped.
template <int ItemId>
void OnItem(KeyArg key)
{
    if (TaskForTrigger* page = BoundTriggerPage())
        page->OnItem(ItemId, key);
}

// Expands 0, 1, 2 and so on into the matching OnItem instances, which puts the handler of item n
// at index n.
template <size_t... Ids>
constexpr std::array<MenuHandler, sizeof...(Ids)> MakeItemHandlers(std::index_sequence<Ids...>)
{
    return {&OnItem<static_cast<int>(Ids)>...};
}
// Template arguments must be compile-time constants, while the block builder reads item numbers
// from rows in a loop. This table bridges the two, at the cost of one instance even for unused
// slots.
constexpr std::array<MenuHandler, kItemSlots> kItemHandlers = MakeItemHandlers(std::make_index_sequence<kItemSlots>());

void OnDispatchPage(KeyArg key)
{
    if (TaskForTrigger* page = BoundTriggerPage())
        page->TriggerDispatch(key);
}

void OnCommonSetPage(KeyArg key)
{
    if (TaskForTrigger* page = BoundTriggerPage())
        page->CommonSetPage(key);
}

void OnFileNamePage(KeyArg key)
{
    if (TaskForTrigger* page = BoundTriggerPage())
        page->FileNameKeyboardKey(key);
}

// Page 25 has its own handler, and pages 36, 42 and 43 share the file name keyboard's. Any other
// page, "When" on 26 included, falls through to the general dispatch.
MenuHandler PageHandlerOf(int page)
{
    if (page == menu_page::kCommonSet)
        return &OnCommonSetPage;
    const bool ownHandler =
        page == menu_page::kDecodeBus || page == menu_page::kStorageInput || page == menu_page::kStorageSave;
    return ownHandler ? &OnFileNamePage : &OnDispatchPage;
}

}  // namespace

// The span refers to the static table and stays valid for the whole run of the program.
std::span<const TriggerItemRow> TriggerItemRows() { return kRows; }

std::optional<TriggerItemRow> FindTriggerItem(int32_t itemId)
{
    // Finds the first row whose number is not below itemId. For the unused item 4 that is row 7,
    // so a hit still has to be compared.
    const auto* row = std::lower_bound(std::begin(kRows), std::end(kRows), itemId,
                                       [](const TriggerItemRow& r, int32_t id) { return r.itemId < id; });
    // The end test comes first because a number above 394 leaves no row to read.
    if (row == std::end(kRows) || row->itemId != itemId)
        return std::nullopt;
    // Returns a copy, whose label still views a string literal and so does not dangle.
    return *row;
}

// Builds a new block that the caller owns. Page handlers are set for all pages first, then the
// rows fill their slots. No Trigger page need be bound yet, since the handlers look for it only
// when a key arrives.
std::unique_ptr<MenuBlock> MakeTriggerMenuBlock()
{
    // Slots without a row keep the values they are given here, as nothing below touches them.
    auto block = std::make_unique<MenuBlock>();
    block->lastPage = menu_page::kLast;
    // Eight characters: the seven letters and the terminating null.
    std::copy_n("Trigger", 8, block->name);
    for (int page = 0; page <= menu_page::kLast; ++page)
        block->pages[static_cast<size_t>(page)].pageHandler = PageHandlerOf(page);
    for (const TriggerItemRow& row : kRows) {
        // Division gives the page and the remainder the slot: item 394 goes to page 56, slot 2.
        // The static order check keeps the page index in range.
        MenuItemDef& def = block->pages[static_cast<size_t>(row.itemId / kItemsPerMenuPage)]
                               .items[static_cast<size_t>(row.itemId % kItemsPerMenuPage)];
        // Copies the characters only, with no terminator and no length check. What follows them
        // stays as the new block had it, and a new label must fit the field; the longest now has
        // 13 characters.
        std::copy(row.label.begin(), row.label.end(), def.label);
        def.flags = row.flags;
        def.storageType = row.storage;
        def.optionCount = row.options;
        def.paramId = row.param;
        // Kind and target are not copied into the block. The handler passes on just the item
        // number and key, and FindTriggerItem gives the rest of the row for that number.
        def.handler = kItemHandlers[static_cast<size_t>(row.itemId)];
    }
    return block;
}
