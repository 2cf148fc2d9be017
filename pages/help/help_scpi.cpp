// The Help page's command table: the HELP key and its lock.

#include "framework/scpi/page_key_commands.h"
#include "framework/scpi/scpi_command_row.h"
#include "pages/help/help_page.h"

namespace {

// Posts code 168 instead of the key's own 60; OnMessage accepts both and toggles the browser.
// Without a built page the command does nothing.
void OnKey(const uint16_t[2], const char*)
{
    if (TaskForHelp* page = BoundHelpPage())
        PostPageKey(page->Services().panel, help_key::kHelpFromScpi);
}

void OnKeyLock(const uint16_t[2], const char* parameter)
{
    // The lock is kept under the front-panel code 60, not under the code that "KEY:HELP" posts.
    if (TaskForHelp* page = BoundHelpPage())
        SetPageKeyLock(page->Services().panel, help_key::kHelp, parameter);
}

void OnKeyLockQuery(const uint16_t[2], const char*)
{
    if (TaskForHelp* page = BoundHelpPage())
        ReplyPageKeyLock(page->Services().panel, help_key::kHelp);
}

// The table is handed out as a bare pointer without a count, so the row with the empty name and
// null handler marks its end.
constexpr ScpiCommandRow kHelpRows[] = {
    {0, "KEY:HELP", OnKey},
    {0, "KEY:HELP:LOCK", OnKeyLock},
    {0, "KEY:HELP:LOCK?", OnKeyLockQuery},
    {0, "", nullptr},
};

}  // namespace

const ScpiCommandRow* TaskForHelp::ScpiTable() { return kHelpRows; }
