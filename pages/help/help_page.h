#pragma once
// The Help page (id 18, "Help", no menu): the HELP key opens a browser of the help topics over
// the screen, the multipurpose knob moves through it and scrolls long descriptions, and other
// pages hand their keys to it while it is open (kind 3 events) to show that key's topic. Slots
// run on the main loop, the SCPI handlers on the job worker; both hold _SysMutex.

#include <cstdint>
#include <vector>

#include "acquisition/services/acquisition_services.h"
#include "framework/tasks/no_op_page.h"
#include "framework/tasks/task_table.h"
#include "pages/help/help_browser.h"

struct ScpiCommandRow;

namespace help_key {
inline constexpr uint16_t kHelp = 60;
inline constexpr uint16_t kHelpFromScpi = 168;  // what "KEY:HELP" posts
}  // namespace help_key

class TaskForHelp final : public NoOpPage {
public:
    explicit TaskForHelp(const AcquisitionServices& services);
    ~TaskForHelp() override;

    // "KEY:HELP", "KEY:HELP:LOCK" and "KEY:HELP:LOCK?".
    static const ScpiCommandRow* ScpiTable();

    void SetDefault() override;
    void Init() override;
    int32_t OnMessage(TaskMessage* msg) override;
    void DrawOverlay() override;
    void Deactivate(int32_t reason) override;
    void HandleEvent(TaskEvent* ev, uint32_t arg) override;
    int32_t PreFilter(TaskMessage* msg, uint32_t arg) override;

    const AcquisitionServices& Services() const { return services_; }
    bool IsShown() const { return shown_; }
    int32_t ReturnPage() const { return returnPage_; }
    const HelpBrowser& Browser() const { return browser_; }

private:
    // The current language's help file; a missing or malformed one leaves the browser empty.
    void ReadHelpFile();
    void Toggle();
    void Open();
    // Takes the browser off the screen; `toReturnPage` also makes the page it opened over
    // current again.
    void Close(bool toReturnPage);
    void DrawList();
    void DrawDescription();

    const AcquisitionServices& services_;
    // Main loop and SCPI jobs, under _SysMutex.
    std::vector<char16_t> text_;  // the browser's texts point into it
    HelpBrowser browser_;
    bool shown_ = false;
    int32_t returnPage_ = task_id::kUtility;  // until the browser first opens
};

// The page the SCPI commands act on; null while none is built.
TaskForHelp* BoundHelpPage();
