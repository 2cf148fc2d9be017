// "KEY:DEFault" presses the DEFAULT key; its lock commands lock it.

#include <cstdio>

#include "framework/scpi/page_key_commands.h"
#include "framework/scpi/scpi_command_row.h"
#include "pages/default/default_page.h"

namespace {

// Must equal the key code that OnPage compares against, or the posted key would not open the
// dialog.
constexpr uint16_t kDefaultKey = 62;

// Posts a key press to the panel instead of calling the page, so the dialog is not opened from
// within this handler.
void OnKey(const uint16_t[2], const char*)
{
    std::puts("Scpi_Key_Default ...");
    if (TaskForDefault* page = BoundDefaultPage())
        PostPageKey(page->Services().panel, kDefaultKey);
}

void OnKeyLock(const uint16_t[2], const char* parameter)
{
    if (TaskForDefault* page = BoundDefaultPage())
        SetPageKeyLock(page->Services().panel, kDefaultKey, parameter);
}

void OnKeyLockQuery(const uint16_t[2], const char*)
{
    if (TaskForDefault* page = BoundDefaultPage())
        ReplyPageKeyLock(page->Services().panel, kDefaultKey);
}

// The row with the null handler is the end row; new commands go before it.
constexpr ScpiCommandRow kDefaultRows[] = {
    {0, "KEY:DEFault", OnKey},
    {0, "KEY:DEFault:LOCK", OnKeyLock},
    {0, "KEY:DEFault:LOCK?", OnKeyLockQuery},
    {0, "", nullptr},
};

}  // namespace

const ScpiCommandRow* TaskForDefault::ScpiTable() { return kDefaultRows; }
