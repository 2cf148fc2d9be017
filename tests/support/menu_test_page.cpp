/*
 * Gives SCPI rows control over two menu pages and lets a test read back what the menus hold.
 * BindMenuTestPages must run first: the handlers are plain functions and find their page through
 * the pointers it stores. Values go straight to a page's menu, while a language change goes by
 * message: the index is set on both pages, then a broadcast makes each page's OnMessage read its
 * texts again from the path MenuPath builds.
 */
#include "menu_test_page.h"

#include <string>

#include "framework/scpi/scpi.h"
#include "framework/scpi/scpi_parameters.h"
#include "framework/tasks/task_manager.h"

namespace {

struct Bound {
    MenuTestPage* withFiles = nullptr;
    MenuTestPage* bare = nullptr;
    TaskManager* tasks = nullptr;
};

// Set before the engine starts; the rows run on the SCPI worker.
Bound& Pages()
{
    static Bound bound;
    return bound;
}

// Converts up to the first line end or terminator; a null pointer gives an empty string. U+00B5
// takes the two-byte branch: 0xC0 | 2 and 0x80 | 0x35 give C2 B5. U+4E2D takes the three-byte one
// and gives E4 B8 AD.
std::string Utf8Of(const char16_t* text)
{
    std::string utf8;
    for (; text != nullptr && *text != u'\0' && *text != u'\r' && *text != u'\n'; ++text) {
        const char16_t c = *text;
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// -1 without a parameter, 0 for one without digits.
int32_t Number(const char* parameter) { return parameter ? ParseScpiInteger(parameter).value_or(0) : -1; }

void ReplyValue(MenuTestPage* page, int32_t itemId)
{
    scpi::ReplyText(std::to_string(page->Menu().GetValueLow(itemId)).c_str());
}

void SetMode(const uint16_t*, const char* parameter) { Pages().withFiles->Menu().SetItemValue(0, Number(parameter)); }
void Mode(const uint16_t*, const char*) { ReplyValue(Pages().withFiles, 0); }
void SetLevel(const uint16_t*, const char* parameter) { Pages().withFiles->Menu().SetItemValue(1, Number(parameter)); }
void Level(const uint16_t*, const char*) { ReplyValue(Pages().withFiles, 1); }
void SetBareMode(const uint16_t*, const char* parameter) { Pages().bare->Menu().SetItemValue(0, Number(parameter)); }
void BareMode(const uint16_t*, const char*) { ReplyValue(Pages().bare, 0); }

void Label(const uint16_t*, const char* parameter)
{
    const MenuModel& menu = Pages().withFiles->Menu();
    const int32_t itemId = Number(parameter);
    // An item with text nodes answers with the first node's text; GetItemText serves the items
    // that have none.
    const ItemOptionNode* lines = menu.GetItemTextNodes(itemId);
    scpi::ReplyText(Utf8Of(lines ? lines->text : menu.GetItemText(itemId)).c_str());
}

void Language(const uint16_t*, const char* parameter)
{
    // Both indices are set before the broadcast, because a page picks its file by language_ when
    // the message reaches it.
    Pages().withFiles->SetLanguage(Number(parameter));
    Pages().bare->SetLanguage(Number(parameter));
    TaskMessage reload{};
    reload.code = task_code::kReloadTexts;
    Pages().tasks->Broadcast(reload);
}

}  // namespace

std::unique_ptr<MenuBlock> MakeTestPageBlock()
{
    auto block = std::make_unique<MenuBlock>();
    block->lastPage = 1;
    MenuItemDef& mode = block->pages[0].items[0];
    mode = {"Mode", 0x2000'0006, menu_storage::kU8, 0, 2, kTestModeParam, 0, nullptr, nullptr, nullptr, nullptr};
    MenuItemDef& level = block->pages[0].items[1];
    level = {"Level", 0x2000'0006, menu_storage::kU8, 0, 2, kItemNotStored, 0, nullptr, nullptr, nullptr, nullptr};
    // Goes into slot 3, so slot 2 stays as make_unique value-initialised it.
    MenuItemDef& count = block->pages[0].items[3];
    count = {"Count", 0x2002'0072, menu_storage::kU32, 0, 0, 160, 0, nullptr, nullptr, nullptr, nullptr};
    block->pages[1].items[0] = {"Back", 0x100'0000, menu_storage::kU8, 0, 0, kItemNotStored, 0, nullptr,
                                nullptr, nullptr, nullptr};
    return block;
}

MenuTestPage::MenuTestPage(std::filesystem::path dataDir) : dataDir_(std::move(dataDir))
{
    LoadLanguageList(languages_, (dataDir_ / "Menu" / "Language.txt").c_str());
}

std::string MenuTestPage::MenuPath() const
{
    // Zero-filled, so if GetLanguageName writes nothing the name is empty and the path ends in
    // Menu/TestPage.txt.
    std::array<char, kLanguageTextBytes> name{};
    GetLanguageName(languages_, language_, name);
    return (dataDir_ / "Menu" / name.data() / (std::string("TestPage") + name.data() + ".txt")).string();
}

void MenuTestPage::Init()
{
    loadResult_ = Menu().LoadMenuFile(MenuPath().c_str(), block_.get());
}

int32_t MenuTestPage::OnMessage(TaskMessage* msg)
{
    // Tested before the key lookup, so a reload is never taken for a soft key. Item 0 is a valid
    // result; a negative one means the message is ignored, and the answer is 0 either way.
    if (msg->code == task_code::kReloadTexts)
        loadResult_ = Menu().ReloadMenuText(MenuPath().c_str(), block_.get());
    else if (const int32_t itemId = Menu().KeyToItem(msg->code); itemId >= 0)
        Menu().ApplyKey(msg->Key(), itemId);
    return 0;
}

const ScpiCommandRow kMenuTestTable[] = {
    {0, "TMENu:MODE", SetMode},
    {0, "TMENu:MODE?", Mode},
    {0, "TMENu:LEVel", SetLevel},
    {0, "TMENu:LEVel?", Level},
    {0, "TMENu:LABel?", Label},
    {0, "TMENu:LANGuage", Language},
    {0, "", nullptr},
};

const ScpiCommandRow kBareTestTable[] = {
    {0, "BARE:MODE", SetBareMode},
    {0, "BARE:MODE?", BareMode},
    {0, "", nullptr},
};

void BindMenuTestPages(MenuTestPage& withFiles, MenuTestPage& bare, TaskManager& tasks)
{
    // Follows the field order of Bound; swapping the first two would compile and send the BARE
    // rows to the wrong page. Only addresses are kept, so all three objects must outlive the last
    // handler call.
    Pages() = {&withFiles, &bare, &tasks};
}
