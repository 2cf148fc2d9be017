/*
 * Runs the factory reset and the dialog that guards it. OnMessage routes task codes to the page
 * and passes other codes to the menu, whose handlers come back into OnPage, RestoreFactoryDefaults
 * and OnCancel. The flag confirmOpen_ links them: it decides whether a reset request opens the
 * dialog or goes ahead, and whether the cancel paths have anything to do. A reset broadcasts the
 * defaults to the tasks first, then reprograms the hardware, and rewrites the web files last.
 */
#include "pages/default/default_page.h"

#include <atomic>
#include <string_view>

#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/function_flags.h"
#include "core/state/sys_run_state.h"
#include "core/text/system_printf.h"
#include "framework/menu/menu_keys.h"
#include "framework/menu/page_menu_path.h"
#include "framework/menu/utf16_text_file.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "pages/system/factory_info.h"
#include "platform/clock.h"
#include "remote/web_files/proxy_files.h"
#include "remote/web_files/web_password.h"

namespace {

// Written when the page is built and destroyed; the handlers run later.
std::atomic<TaskForDefault*> boundPage{nullptr};

constexpr std::string_view kMenuName = "Default";
constexpr uint16_t kDefaultKey = 62;
constexpr uint16_t kResetKey = 271;
constexpr int32_t kRecordingPrompt = 23;
constexpr int32_t kResetDonePrompt = 15;
constexpr uint32_t kDisplayFlags = 1;
constexpr int64_t kProxyRestartMs = 100;
// The deactivation reasons that close the dialog: a plain deactivation and auto set-up.
constexpr int32_t kClosingReasons[] = {0, 2};

void BroadcastCode(TaskManager& tasks, uint16_t code)
{
    TaskMessage msg{};
    msg.code = code;
    msg.count = 1;
    tasks.Broadcast(msg);
}

}  // namespace

TaskForDefault* BoundDefaultPage() { return boundPage.load(); }

// Both references are kept, so the services and the identity must outlive the page. The return
// page starts as CH1, which covers a cancel before OnPage has recorded another.
TaskForDefault::TaskForDefault(const AcquisitionServices& services, const FactoryInfo& identity,
                               std::filesystem::path workDir)
    : services_(services),
      identity_(identity),
      workDir_(std::move(workDir)),
      block_(MakeDefaultMenuBlock()),
      returnPage_(task_id::kCh1)
{
    boundPage.store(this);
}

TaskForDefault::~TaskForDefault()
{
    TaskForDefault* self = this;
    // Clears the pointer only if it still names this page, so destroying an old page after a newer
    // one was built leaves the newer one bound.
    boundPage.compare_exchange_strong(self, nullptr);
}

void TaskForDefault::SetDefault()
{
    WriteDefaultWebPassword(workDir_, identity_.Slot(FactoryInfo::kSerialSlot));
}

void TaskForDefault::Init() { LoadTexts(); }

void TaskForDefault::LoadTexts()
{
    const std::string path = PageMenuPath(services_.state, kMenuName);
    Menu().LoadMenuFile(path.c_str(), block_.get());
    Utf16TextFile file = ReadUtf16TextFile(path.c_str());
    // The old views point into dialogFile_, so they are dropped before its buffer is replaced; the
    // new ones are taken only once the new buffer is in place.
    texts_ = {};
    dialogFile_ = std::move(file.units);
    texts_ = FindDialogTexts(std::u16string_view(dialogFile_.data(), dialogFile_.size()));
}

int32_t TaskForDefault::OnMessage(TaskMessage* msg)
{
    if (msg == nullptr)
        return 0;
    // While recording, every message is turned away here, reset and reload codes included, and the
    // user is sent to the Utility page with a prompt.
    if ((services_.state.GetFuncActive() & function_flag::kRecording) != 0) {
        services_.tasks.SwitchTo(task_id::kUtility);
        services_.prompts.Show(kRecordingPrompt);
        return 0;
    }
    switch (msg->code) {
    case task_code::kWriteDefaults:
        SetDefault();
        return 0;
    case task_code::kInitialise:
    case task_code::kReloadTexts:
        LoadTexts();
        return 0;
    // Answered here so that the code does not fall through to the menu as a key.
    case task_code::kSaveLoadSetup:
        return 0;
    case kResetKey:
        RestoreFactoryDefaults({kResetWithoutDialog, 1, 0});
        return 0;
    default:
        return Menu().HandleKey(msg->Key());
    }
}

void TaskForDefault::OnPage(KeyArg key)
{
    services_.state.SetFKnobActive(Menu().HasKnobItem() ? 1 : 0);
    const int32_t previous = services_.tasks.GetPrevTaskId();
    // Keeps the last page other than this one: going from CH1 to Default and pressing DEFAULT
    // again still returns to CH1.
    if (previous != task_id::kDefault)
        returnPage_ = previous;
    if (key.code != kDefaultKey)
        return;
    // In help mode the key asks for its help text and the dialog stays closed.
    if ((services_.state.GetFuncActive() & function_flag::kHelp) != 0) {
        SendHelpRequest(services_.tasks, kDefaultKey);
        return;
    }
    services_.tasks.ShowTask(task_id::kDefault, 0);
    OpenDialog();
}

void TaskForDefault::OpenDialog()
{
    confirmOpen_ = true;
    // The flag may be set again while the page is already listed, so it is added only when absent.
    if (services_.tasks.InDisplayList(task_id::kDefault) != task_result::kListed)
        services_.tasks.AddDisplay(task_id::kDefault, kDisplayFlags, 0);
}

void TaskForDefault::CloseDialog()
{
    confirmOpen_ = false;
    services_.tasks.RemoveDisplay(task_id::kDefault);
}

void TaskForDefault::RestoreFactoryDefaults(KeyArg key)
{
    // With the dialog closed, the first "Sure" only opens it and the second resets. Code 128
    // passes straight through.
    if (!confirmOpen_ && key.code != kResetWithoutDialog) {
        OpenDialog();
        return;
    }
    // The defaults go out before the initialise code, and both before ReprogramHardware, so the
    // hardware steps come after the tasks have been told to reset.
    BroadcastCode(services_.tasks, task_code::kWriteDefaults);
    BroadcastCode(services_.tasks, task_code::kInitialise);
    services_.prompts.Show(kResetDonePrompt);
    services_.tasks.ShowTask(task_id::kCh1, 0);
    ReprogramHardware();
    CloseDialog();
    WriteWebFiles();
    _SystemPrintf("killall frpc");
    // Gives the killed proxy 100 ms to exit before a new one starts with the rewritten
    // configuration.
    services_.clock.SleepFor(kProxyRestartMs);
    _SystemPrintf("frp/frp_0.34.0_linux_arm/frpc -c frp/frp_0.34.0_linux_arm/frpc.ini  &");
}

void TaskForDefault::ReprogramHardware()
{
    services_.horizontal.StepTimebase(0, 0);
    services_.vertical.StepChScaleRestart();
    services_.trigger.StepLevel(0);
    services_.bus.ResetAcquire();
    services_.core.RequestAll();
}

// A folder that is missing skips its file: the reset itself always completes.
void TaskForDefault::WriteWebFiles()
{
    WriteDefaultWebPassword(workDir_, identity_.Slot(FactoryInfo::kSerialSlot));
    WriteFactoryWebConfig(workDir_);
    WriteFactoryFrpcIni(workDir_);
}

void TaskForDefault::OnCancel(KeyArg)
{
    // Closed before the page switch, so a Deactivate or Leave that follows from ShowTask finds no
    // open dialog and does not cancel again.
    CloseDialog();
    if (returnPage_ == task_id::kHelp)
        returnPage_ = task_id::kCh1;
    services_.tasks.ShowTask(returnPage_, -1);
}

// Only an open dialog has anything to close: a closed one leaves the current page alone.
void TaskForDefault::Deactivate(int32_t reason)
{
    for (const int32_t closing : kClosingReasons)
        if (reason == closing && confirmOpen_)
            OnCancel({menu_key::kApply, 1, 0});
}

void TaskForDefault::Leave(TaskMessage*)
{
    if (confirmOpen_)
        CloseDialog();
}

// Returns 1 only when the menu key has cancelled an open dialog; all other messages give 0 and
// change nothing.
int32_t TaskForDefault::PreFilter(TaskMessage* msg, uint32_t)
{
    if (msg == nullptr || msg->code != menu_key::kMenu || !confirmOpen_)
        return 0;
    OnCancel(msg->Key());
    return 1;
}
