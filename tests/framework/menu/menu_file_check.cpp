/*
 * Loads a page's menu file for each listed language and measures its texts in the real wide fonts
 * against the room the soft-key column leaves them. ExpectMenuFilesFit drives the work: it loads
 * into a fresh copy of the static block, compares page and option counts, lets TextRoom measure
 * each page of that copy, and then has the column drawn into a picture. One ScreenTextRig serves
 * all languages, for the widths as well as the drawing. Texts that do not fit are reported and the
 * check goes on, while a file that does not load ends it.
 */
#include "framework/menu/menu_file_check.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "core/text/language_list.h"
#include "framework/menu/menu_model.h"
#include "framework/menu/menu_value_text.h"
#include "support/screen_text_rig.h"

namespace {

// The soft-key column: columns 667..799 of the menu layer, a menu page a strip of the sheet.
constexpr int kColumnLeft = 667;
constexpr int kColumnWidth = 133;
constexpr int kMenuLayer = 4;

constexpr int kLabelSize = 3;
constexpr int kSmallSize = 1;
constexpr int kTitleRoom = 125;          // from column 673 to the box's right edge
// Text from column 673 ends at 780 at the latest, which leaves two columns clear before the hold
// mark.
constexpr int kHeldLabelRoom = 108;      // up to the hold mark at column 783
// Centred text spreads 62 columns to each side of column 734, from 672 to 796.
constexpr int kButtonRoom = 124;         // centred on column 734 inside the box
constexpr int kButtonLines = 2;
constexpr int kPageSlotRoom = 114;       // right-aligned to column 786 from the box's left edge
constexpr int kListRightEdge = 792;      // option text right-aligned here
constexpr int kListMarkColumn = 680;     // picture 100
constexpr int kListMarkGap = 4;
constexpr int kOptionRowMargin = 6;      // inside picture 141 of the pop-up
constexpr uint32_t kListMarkPicture = 100;
constexpr uint32_t kOptionRowPicture = 141;

// True when at least one of the bits is set, not only when all are; the test for the Next and
// Return slots relies on that.
bool Has(uint64_t flags, uint64_t bits) { return (flags & bits) != 0; }

class TextRoom {
public:
    TextRoom(ScreenTextRig& rig, std::string language) : rig_(rig), language_(std::move(language))
    {
        // An option text is shown both beside the list mark and in a pop-up row, so the tighter of
        // the two limits counts. A mark 12 pixels wide, for example, would leave 792 - 692 - 4 =
        // 96 in the column.
        optionRoom_ = std::min(kListRightEdge - (kListMarkColumn + rig_.PictureWidth(kListMarkPicture)) - kListMarkGap,
                               rig_.PictureWidth(kOptionRowPicture) - kOptionRowMargin);
    }

    void ExpectPageFits(const MenuPageDef& page, int pageIndex)
    {
        ExpectFits(kLabelSize, page.titleText, kTitleRoom, "title of page " + std::to_string(pageIndex));
        for (size_t slot = 0; slot < page.items.size(); ++slot) {
            const MenuItemDef& item = page.items[slot];
            // An item with no flags is an empty slot and is not measured. The number in the
            // message counts through all pages, the same numbering that SetPage is given below.
            if (item.flags != 0)
                ExpectItemFits(item, "item " + std::to_string(pageIndex * kItemsPerMenuPage + static_cast<int>(slot)));
        }
    }

private:
    void ExpectItemFits(const MenuItemDef& item, const std::string& what)
    {
        // The order matters: the page slots are tested first, so one of them is held to the small
        // font whatever other flags it has, and a button is never measured as a value.
        if (Has(item.flags, menu_flag::kNextPageSlot | menu_flag::kReturnSlot)) {
            ExpectFits(kSmallSize, item.text, kPageSlotRoom, what);
        } else if (Has(item.flags, menu_value_flag::kButton)) {
            int lines = 0;
            for (const ItemOptionNode* line = item.textLines; line != nullptr; line = line->next, ++lines)
                ExpectFits(kLabelSize, line->text, kButtonRoom, what + " line " + std::to_string(lines));
            EXPECT_LE(lines, kButtonLines) << language_ << " " << what;
            // Without separate lines the item's single text is the label. The loop has then run
            // zero times, so the line count passes.
            if (item.textLines == nullptr)
                ExpectFits(kLabelSize, item.text, kButtonRoom, what);
        } else if (Has(item.flags, menu_value_flag::kValue)) {
            const int room = Has(item.flags, menu_flag::kHold) ? kHeldLabelRoom : kTitleRoom;
            for (const ItemOptionNode* line = item.textLines; line != nullptr; line = line->next)
                ExpectFits(kLabelSize, line->text, room, what + " label line");
            if (item.textLines == nullptr)
                ExpectFits(kLabelSize, item.text, room, what + " label");
        }
        // This stands outside the chain above because a list item has a label to measure as well
        // as its options.
        if (!menu_value_flag::IsList(item.flags))
            return;
        const ItemOptionNode* option = item.options;
        // The walk ends at the option count or at the end of the chain, whichever comes first, so
        // a count that is too high does not follow a null pointer.
        for (uint32_t n = 0; option != nullptr && n < item.optionCount; option = option->next, ++n)
            ExpectFits(kSmallSize, option->text, optionRoom_, what + " option " + std::to_string(n));
    }

    void ExpectFits(int size, const char16_t* text, int room, const std::string& what)
    {
        if (text == nullptr)
            return;
        const int width = rig_.WideWidth(size, text);
        // A negative width means a missing character. It would pass the upper limit below, so it
        // needs a check of its own.
        EXPECT_GE(width, 0) << language_ << " " << what << ": a character of '" << LineText(text)
                            << "' is missing from the font";
        EXPECT_LE(width, room) << language_ << " " << what << ": '" << LineText(text) << "' is " << width
                               << " px wide";
    }

    ScreenTextRig& rig_;
    std::string language_;
    int optionRoom_ = 0;
};

// Every menu page drawn by the soft-key column, side by side.
void WriteMenuSheet(ScreenTextRig& rig, MenuModel& menu, const std::string& name)
{
    // The last page is a zero-based index, hence the added one. The sheet is made at least one
    // column wide even if there are no pages.
    const int pages = menu.GetLastPage() + 1;
    ContactSheet sheet(kColumnWidth * std::max(pages, 1), keo_draw::kRows);
    for (int page = 0; page < pages; ++page) {
        menu.SetPage(page * kItemsPerMenuPage);
        // The layer is cleared for each page so that nothing of the previous one shows through.
        // The strip is then copied from column 667 to page times 133, which puts page 2 at 266.
        rig.ClearLayer(kMenuLayer);
        rig.Drawer().DrawSoftKeyMenu(0, &menu);
        sheet.Paste(rig.Drawer().GetBuffer(kMenuLayer), 0, kColumnLeft, keo_draw::kRows, kColumnWidth, 0,
                    page * kColumnWidth);
    }
    EXPECT_FALSE(sheet.Write(name).empty()) << name;
}

}  // namespace

void ExpectMenuFilesFit(const std::filesystem::path& dataDir, const std::string& pageFile,
                        const MenuBlock& staticBlock, std::span<const ExpectedOptionCount> lists)
{
    ScreenTextRig rig;
    ASSERT_TRUE(rig.Loaded());
    std::array<uint8_t, kLanguageListBytes> languages{};
    ASSERT_EQ(LoadLanguageList(languages, (dataDir / "Menu" / "Language.txt").c_str()), 0);
    const int count = LanguageCount(languages);
    ASSERT_GT(count, 0);
    for (int index = 0; index < count; ++index) {
        std::array<char, kLanguageTextBytes> name{};
        ASSERT_GT(GetLanguageName(languages, index, name), 0);
        // With the page file "Display", a language named English gives
        // Menu/English/DisplayEnglish.txt.
        const std::filesystem::path path = dataDir / "Menu" / name.data() / (pageFile + name.data() + ".txt");
        // Adds the path to each failure reported below, including those from the helpers, which do
        // not know the file.
        SCOPED_TRACE(path.string());

        // The loader rewrites counts, values and the current page: a copy keeps the page's own.
        const auto block = std::make_unique<MenuBlock>(staticBlock);
        MenuModel menu;
        ASSERT_EQ(menu.LoadMenuFile(path.c_str(), block.get()), 0);
        EXPECT_EQ(block->lastPage, staticBlock.lastPage);
        for (const ExpectedOptionCount& list : lists)
            EXPECT_EQ(menu.GetOptionCount(list.itemId), static_cast<int32_t>(list.options)) << "item " << list.itemId;

        TextRoom room(rig, name.data());
        // The second condition keeps the index inside the page array should the last page be
        // larger than the block can hold.
        for (int page = 0; page <= block->lastPage && page < kMenuPageCount; ++page)
            room.ExpectPageFits(block->pages[static_cast<size_t>(page)], page);
        WriteMenuSheet(rig, menu, "menu-" + pageFile + "-" + name.data() + ".png");
    }
}
