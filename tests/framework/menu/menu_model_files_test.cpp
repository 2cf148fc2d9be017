// Loading menu files: the grammar, the stored values of a first load, failures that keep the
// previous texts, and reloads that leave no pointer into a freed buffer.

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "core/store/param_store.h"
#include "menu_rig.h"
#include "menu_text_files.h"

namespace {

// Loads UTF-16 menu files into a menu block and reads back the texts, options and values. In the
// text a '#' line titles a page, '$' opens a slot, '@' lines are its options and "@0" ends it,
// while a slot reading "0" is empty. Tests write a file with Write, pass it to LoadMenuFile or
// ReloadMenuText, and inspect the result through the model or directly in block_. A first load
// also sets the item values, whereas a reload exchanges the texts and keeps the values, and a
// failed one keeps the old texts too.
const std::u16string kEmptySlot = u"0";

class MenuFileTest : public MenuRig {
protected:
    // Starting away from page 0 makes it visible that a load resets the current page.
    MenuFileTest() { block_->currentPage = 2; }

    // The tail is for raw bytes that do not form a UTF-16 unit. The returned string is a temporary
    // in most calls, and its c_str() stays valid until the load statement ends.
    std::string Write(const char* name, std::u16string_view text, std::string_view tail = {})
    {
        const std::filesystem::path path = dir_.Path() / name;
        WriteUtf16File(path, text, tail);
        return path.string();
    }

    // An item without options has a null head and gives an empty vector.
    std::vector<std::u16string> Options(int32_t itemId) const
    {
        std::vector<std::u16string> texts;
        for (const ItemOptionNode* node = menu_.GetItemOptions(itemId); node != nullptr; node = node->next)
            texts.push_back(LineOf(node->text));
        return texts;
    }

    // Reads the block rather than the model, so pages other than the current one can be checked.
    std::u16string Title(int page) const { return LineOf(block_->pages[static_cast<size_t>(page)].titleText); }
};

// Two pages: page 0 with a list item and a plain item, page 1 with one item.
std::u16string TwoPages(std::u16string_view language)
{
    // Item ids run on across pages, seven to a page, so "Invert" in the first slot of page 1 is
    // item 7.
    return MenuPageText(std::u16string(u"Channel ").append(language),
                        {u"Coupling\r\n@DC\r\n@AC\r\n@GND", u"Probe", kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot,
                         kEmptySlot}) +
           MenuPageText(u"More", {u"Invert\r\n@Off\r\n@On", kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot,
                                  kEmptySlot});
}

TEST_F(MenuFileTest, PagesSlotsAndOptionsComeFromTheFile)
{
    ASSERT_EQ(menu_.LoadMenuFile(Write("a.txt", TwoPages(u"A")).c_str(), block_.get()), 0);

    // This is the index of the last page, not the number of pages.
    EXPECT_EQ(menu_.GetLastPage(), 1);
    EXPECT_EQ(menu_.GetPage(), 0);
    EXPECT_EQ(Title(0), u"Channel A");
    EXPECT_EQ(LineOf(menu_.GetPageTitle()), u"Channel A");
    EXPECT_EQ(LineOf(menu_.GetItemText(0)), u"Coupling");
    EXPECT_EQ(Options(0), (std::vector<std::u16string>{u"DC", u"AC", u"GND"}));
    EXPECT_EQ(menu_.GetOptionCount(0), 3);
    EXPECT_EQ(LineOf(menu_.GetItemText(1)), u"Probe");
    EXPECT_EQ(menu_.GetOptionCount(1), 0);
    EXPECT_EQ(Options(7), (std::vector<std::u16string>{u"Off", u"On"}));
}

TEST_F(MenuFileTest, AByteOrderMarkAloneIsAnEmptyMenu)
{
    ASSERT_EQ(menu_.LoadMenuFile(Write("empty.txt", u"").c_str(), block_.get()), 0);
    // With no pages the last index is -1, while the current page still goes back from 2 to 0.
    EXPECT_EQ(block_->lastPage, -1);
    EXPECT_EQ(block_->currentPage, 0);
}

TEST_F(MenuFileTest, AnEmptySlotKeepsTheStaticItem)
{
    // Slot 2 is empty in the file, so everything set here must survive the load.
    MenuItemDef& item = Item(2);
    item.flags = 0x2000'0006;
    item.value = 2;
    item.optionCount = 4;
    item.paramId = kItemNotStored;
    ASSERT_EQ(menu_.LoadMenuFile(Write("a.txt", TwoPages(u"A")).c_str(), block_.get()), 0);
    EXPECT_EQ(item.flags, 0x2000'0006u);
    EXPECT_EQ(item.value, 2u);  // not cleared although it has no parameter
    EXPECT_EQ(item.optionCount, 4u);
    EXPECT_EQ(item.text, nullptr);
}

TEST_F(MenuFileTest, AMultiLineLabelBecomesAChainUpToTheOptions)
{
    // A '^' marks a line of a label, and "$^" continues the same label instead of opening the next
    // slot. The '^' itself is not part of the stored text.
    const std::u16string text =
        MenuPageText(u"T", {u"^First\r\n$^Second\r\n$^Third\r\n@X", u"Next", kEmptySlot, kEmptySlot, kEmptySlot,
                            kEmptySlot, kEmptySlot});
    ASSERT_EQ(menu_.LoadMenuFile(Write("lines.txt", text).c_str(), block_.get()), 0);

    std::vector<std::u16string> lines;
    for (const ItemOptionNode* node = menu_.GetItemTextNodes(0); node != nullptr; node = node->next)
        lines.push_back(LineOf(node->text));
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"First", u"Second", u"Third"}));
    // A label held as a chain leaves the single text null, so a reader has to look at the nodes as
    // well.
    EXPECT_EQ(menu_.GetItemText(0), nullptr);
    EXPECT_EQ(Options(0), std::vector<std::u16string>{u"X"});
    EXPECT_EQ(LineOf(menu_.GetItemText(1)), u"Next");  // the chain's '$' lines are not slots
}

TEST_F(MenuFileTest, TheTextEndingInsideAPageEndsTheParseThere)
{
    // The page has one finished slot and no others. That is still a valid file, unlike a text that
    // breaks off before its closing "@0".
    ASSERT_EQ(menu_.LoadMenuFile(Write("short.txt", u"#Only\r\n$One\r\n@0\r\n").c_str(), block_.get()), 0);
    EXPECT_EQ(block_->lastPage, 0);
    EXPECT_EQ(LineOf(menu_.GetItemText(0)), u"One");
}

TEST_F(MenuFileTest, AnOddLastByteIsIgnored)
{
    ASSERT_EQ(menu_.LoadMenuFile(Write("odd.txt", TwoPages(u"A"), "\x41").c_str(), block_.get()), 0);
    EXPECT_EQ(block_->lastPage, 1);
    EXPECT_EQ(Options(7), (std::vector<std::u16string>{u"Off", u"On"}));
}

TEST_F(MenuFileTest, PagesAfterTheSixtiethAreIgnored)
{
    // Pages 0 to 60 are written; the block takes sixty, so the last index is 59 and page 60 is
    // dropped without making the load fail.
    std::u16string text;
    for (int page = 0; page < 61; ++page) {
        std::u16string title(u"P");
        for (const char c : std::to_string(page))
            title.push_back(static_cast<char16_t>(c));
        text += MenuPageText(title, {u"A", kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot});
    }
    ASSERT_EQ(menu_.LoadMenuFile(Write("61.txt", text).c_str(), block_.get()), 0);
    EXPECT_EQ(block_->lastPage, 59);
    EXPECT_EQ(Title(59), u"P59");
}

TEST_F(MenuFileTest, FailuresReturnMinusOneAndKeepThePreviousTexts)
{
    ASSERT_EQ(menu_.LoadMenuFile(Write("a.txt", TwoPages(u"A")).c_str(), block_.get()), 0);
    std::u16string unended = TwoPages(u"B");
    // Cutting from the last "@0" onward leaves the text without its closing mark, which makes the
    // parse fail.
    unended.resize(unended.rfind(u"@0"));

    const std::string missing = (dir_.Path() / "missing.txt").string();
    // The list is built before the loop starts, so all the files are already on disk when the
    // first pass runs. The tiny one is shortened inside the loop because Write puts a two-byte
    // mark at its start.
    for (const std::string& path : {Write("unended.txt", unended), Write("tiny.txt", u""), missing}) {
        SCOPED_TRACE(path);
        if (path.ends_with("tiny.txt"))  // shorter than the byte-order mark
            std::filesystem::resize_file(path, 1);
        // The block's texts still point into the old buffer, so a failing reload must not release
        // it or change any pointer.
        EXPECT_EQ(menu_.ReloadMenuText(path.c_str(), block_.get()), -1);
        EXPECT_EQ(Title(0), u"Channel A");
        EXPECT_EQ(Options(0), (std::vector<std::u16string>{u"DC", u"AC", u"GND"}));
        EXPECT_EQ(block_->lastPage, 1);
    }
    EXPECT_EQ(menu_.LoadMenuFile(nullptr, block_.get()), -1);
    EXPECT_EQ(menu_.LoadMenuFile(missing.c_str(), nullptr), -1);
}

TEST_F(MenuFileTest, AFailedFirstLoadStillBindsTheBlock)
{
    // A separate model is used so that the failed load is the first one it sees.
    MenuModel fresh;
    fresh.Init(&owner_);
    Item(3).flags = 0x1;
    EXPECT_EQ(fresh.LoadMenuFile((dir_.Path() / "missing.txt").c_str(), block_.get()), -1);
    EXPECT_EQ(fresh.GetBlock(), block_.get());
    // Although no text was loaded, the static items of the bound block can be read and set.
    EXPECT_EQ(fresh.SetItemValue(3, 4), 4u);
    EXPECT_EQ(fresh.GetItemFlags(3), 1u);
    EXPECT_EQ(fresh.GetItemText(3), nullptr);
}

TEST_F(MenuFileTest, AFirstLoadReadsStoredValuesByTypeAndClearsUnstoredOnes)
{
    struct Case {
        uint32_t storageType;
        uint16_t paramId;
        MenuValue before;
        MenuValue after;
    };
    params_->PutU8(100, 7);
    params_->PutI16(110, -2);
    params_->PutU32(120, 0x1234'5678);
    params_->PutF64(300, 2.5);
    // Only the part belonging to the storage type changes. A u8 or i16 replaces the low 16 bits,
    // so -2 becomes FFFE without sign extension into the upper bits; a u32 replaces the low 32 and
    // an f64 all 64. Items with no parameter have the same part cleared, and type 3, which has no
    // reader, ends with its low bits zero.
    const Case cases[] = {
        {menu_storage::kU8, 100, 0xAAAA'0000'BBBB'CCCC, 0xAAAA'0000'BBBB'0007},
        {menu_storage::kI16, 110, 0x1'0000'0000, 0x1'0000'FFFE},
        {menu_storage::kU32, 120, 0xABCD'0000'0000'0001, 0xABCD'0000'1234'5678},
        {menu_storage::kF64, 300, 1, std::bit_cast<MenuValue>(2.5)},
        {3, 100, 0x5'0000'0009, 0x5'0000'0000},
        {menu_storage::kU8, kItemNotStored, 0x5'0001'0009, 0x5'0001'0000},
        {menu_storage::kU32, kItemNotStored, 0x5'0001'0009, 0x5'0000'0000},
        {menu_storage::kF64, kItemNotStored, 0x5'0001'0009, 0},
    };
    std::u16string text;
    for (size_t i = 0; i < std::size(cases); ++i) {
        MenuItemDef& item = Item(static_cast<int32_t>(i));
        item.storageType = cases[i].storageType;
        item.paramId = cases[i].paramId;
        item.value = cases[i].before;
        // Eight cases fill one page and the first slot of a second, so a new page title is needed
        // before items 0 and 7.
        if (i % kItemsPerMenuPage == 0)
            text += u"#Page\r\n";
        text += u"$Item\r\n@0\r\n";
    }

    ASSERT_EQ(menu_.LoadMenuFile(Write("values.txt", text).c_str(), block_.get()), 0);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Item(static_cast<int32_t>(i)).value, cases[i].after) << "item " << i;

    // 42 is neither a stored value nor a cleared one, so a reload that read the parameters again
    // would show.
    for (size_t i = 0; i < std::size(cases); ++i)
        Item(static_cast<int32_t>(i)).value = 42;
    ASSERT_EQ(menu_.ReloadMenuText(Write("values.txt", text).c_str(), block_.get()), 0);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Item(static_cast<int32_t>(i)).value, 42u) << "a reload keeps item " << i;
}

TEST_F(MenuFileTest, AReloadLeavesNoPointerIntoTheFreedBufferAndKeepsBoundData)
{
    const std::u16string bound = u"12.5mV";
    ASSERT_EQ(menu_.LoadMenuFile(Write("a.txt", TwoPages(u"A")).c_str(), block_.get()), 0);
    // Item 1 has no options in the file, so the bound text becomes its only one.
    ASSERT_EQ(menu_.BindItemData(1, bound.c_str()), 0);
    // A first load would clear this value because the item has no parameter; a reload must leave
    // it at 1.
    Item(7).value = 1;
    Item(7).paramId = kItemNotStored;

    // One page, whose second slot is now empty: nothing of page 1 or slot 1 is set again.
    const std::u16string text = MenuPageText(
        u"Kanal", {u"Kopplung\r\n@DC\r\n@AC", kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot});
    ASSERT_EQ(menu_.ReloadMenuText(Write("b.txt", text).c_str(), block_.get()), 0);

    EXPECT_EQ(Title(0), u"Kanal");
    EXPECT_EQ(Options(0), (std::vector<std::u16string>{u"DC", u"AC"}));
    EXPECT_EQ(block_->pages[1].titleText, nullptr);
    EXPECT_EQ(menu_.GetItemText(1), nullptr);
    EXPECT_EQ(menu_.GetItemText(7), nullptr);
    EXPECT_EQ(menu_.GetItemOptions(7), nullptr);
    EXPECT_EQ(Options(1), std::vector<std::u16string>{bound});
    EXPECT_EQ(Item(7).value, 1u);
    EXPECT_EQ(block_->lastPage, 0);

    // Every text pointer left in the block is read: under AddressSanitizer a stale one fails.
    size_t units = 0;
    for (const MenuPageDef& page : block_->pages) {
        // Pages and items without text hold null here, and LineOf adds nothing for them.
        units += LineOf(page.titleText).size();
        for (const MenuItemDef& item : page.items) {
            units += LineOf(item.text).size();
            for (const ItemOptionNode* node = item.options; node != nullptr; node = node->next)
                units += LineOf(node->text).size();
            for (const ItemOptionNode* node = item.textLines; node != nullptr; node = node->next)
                units += LineOf(node->text).size();
        }
    }
    // "Kanal", "Kopplung", "DC", "AC" and the six units of the bound text make 23. Any text left
    // over from the first file would raise the sum.
    EXPECT_EQ(units, 5u + 8u + 2u + 2u + bound.size());
}

TEST_F(MenuFileTest, BoundDataTakesTheFirstOptionsPlace)
{
    const std::u16string bound = u"value";
    ASSERT_EQ(menu_.BindItemData(0, bound.c_str()), 0);
    EXPECT_EQ(Options(0), std::vector<std::u16string>{bound});
    // The load puts the file's options behind the bound text, which stands in for "DC" while "AC"
    // and "GND" follow as usual.
    ASSERT_EQ(menu_.LoadMenuFile(Write("a.txt", TwoPages(u"A")).c_str(), block_.get()), 0);
    EXPECT_EQ(Options(0), (std::vector<std::u16string>{bound, u"AC", u"GND"}));
    EXPECT_EQ(menu_.BindItemData(0, nullptr), -1);
}

}  // namespace
