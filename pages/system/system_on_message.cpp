/*
 * Takes one key, knob or task message through fixed stages whose order decides the outcome. The
 * recording and pass/fail locks come first and can refuse the message, then a switch runs the key
 * and task codes, then a message that finds no source switched on ends in a prompt. What is left
 * goes to the knob handlers by code range, followed by a refresh in independent mode while
 * running. The result is -1 for a refusal or no source, otherwise 0.
 */
#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/xsystem.h"
#include "core/state/sys_run_state.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/task_manager.h"
#include "pages/system/system_codes.h"
#include "pages/system/system_page.h"

namespace {

namespace key = system_key;
namespace fn = system_function;

constexpr int32_t kRecordingPrompt = 23;     // "During recording, please exit the recording!"
constexpr int32_t kPassFailPrompt = 33;      // "The Pass/Fail feature is disable."
constexpr int32_t kRecordModePrompt = 22;    // "Function is Disabled in Record mode."
constexpr int32_t kChannelNotOpenPrompt = 75;  // "Channel not open!"
constexpr uint16_t kVoltsKnobTurn = 0;
constexpr uint16_t kTimebaseKnobTurn = 1;
constexpr int kRollReadout = 3;

bool InRange(uint16_t code, uint16_t first, uint16_t last) { return code >= first && code <= last; }

// The trigger key and the knobs with their push buttons: what recording and pass/fail lock.
bool IsLockedDuringRuns(uint16_t code)
{
    // The range tests rely on the numeric order of the key codes: a new code placed inside a range
    // is locked with it.
    return code == key::kTrigger || InRange(code, key::kVoltsLeft, key::kTimebasePush) ||
           InRange(code, key::kTrigLevelLeft, key::kTrigLevelPush);
}

bool IsVerticalKnob(uint16_t code) { return InRange(code, key::kVoltsLeft, key::kPositionPush); }
bool IsPreTrigKnob(uint16_t code) { return InRange(code, key::kPreTrigLeft, key::kPreTrigPush); }
bool IsTrigLevelKnob(uint16_t code) { return InRange(code, key::kTrigLevelLeft, key::kTrigLevelPush); }

}  // namespace

int32_t TaskForSystem::OnMessage(TaskMessage* msg)
{
    if (msg == nullptr)
        return 0;
    SysRunState& state = services_.state;
    TaskManager& tasks = services_.tasks;
    const uint16_t code = msg->code;
    const int32_t value = msg->count;
    // Taken before a handler runs, so the channel page notice below goes by the state the message
    // found.
    const int16_t statusOnEntry = state.GetRunStatus(0);
    const uint64_t functions = state.GetFuncActive();

    const auto refuseOnUtilityPage = [&](int32_t prompt) {
        tasks.SwitchTo(task_id::kUtility);
        services_.prompts.Show(prompt);
        return -1;
    };
    if ((functions & fn::kRecording) != 0 && IsLockedDuringRuns(code))
        return refuseOnUtilityPage(kRecordingPrompt);
    if ((functions & fn::kPassFail) != 0 && IsLockedDuringRuns(code))
        return refuseOnUtilityPage(kPassFailPrompt);

    // A case that breaks still meets the source check below, so RUN/STOP with no source on acts
    // first and then returns -1 with the prompt. The help, print-screen and AUTO paths return
    // before it.
    switch (code) {
    case key::kRunStop:
    case key::kPrintScreen:
    case key::kAuto:
        if ((functions & fn::kHelpShown) != 0) {
            SendHelpRequest(tasks, code);
            return 0;
        }
        if (code == key::kPrintScreen)
            return 0;  // the screen capture belongs to the storage service, which is not there yet
        if (code == key::kAuto) {
            RunAutoSetKey();
            return 0;
        }
        RunStop(code, value);
        break;
    case key::kMenu:
        state.ToggleMenuShown();
        break;
    case task_code::kWriteDefaults:
        SetDefault();
        break;
    case task_code::kInitialise:
        Init();
        break;
    case task_code::kSaveLoadSetup:
        SaveLoadSetup(msg);
        break;
    case key::kReadData:
        break;  // deep-memory chunks are sent by the storage service, which is not there yet
    default:
        // Locked codes have already returned, so this meets the remaining ones during recording.
        // They bring up the utility page and the prompt, yet still go on to the knob handling
        // below.
        if ((functions & fn::kRecording) != 0) {
            tasks.SwitchTo(task_id::kUtility);
            services_.prompts.Show(kRecordModePrompt);
        }
        break;
    }

    if (state.GetSourceOnMask() == 0) {
        services_.prompts.Show(kChannelNotOpenPrompt);
        return -1;
    }

    if (IsVerticalKnob(code)) {
        // Codes up to the volts push count as a volts turn; the position codes above it in the
        // same range do not.
        if (code <= key::kVoltsPush)
            state.NoteKnobTurn(kVoltsKnobTurn);
        VerticalKnob(code, value);
        const int16_t active = state.GetActiveCh();
        if (statusOnEntry == run_status::kStop && (active == 0 || active == 1))
            NotifyChannelPage(active);
    } else if (IsPreTrigKnob(code)) {
        HorizontalKnob(code, value, msg->keyFlags);
    } else if (InRange(code, key::kTimebaseLeft, key::kTimebasePush) || code == key::kTimebaseScpi) {
        state.NoteKnobTurn(kTimebaseKnobTurn);
        HorizontalKnob(code, value, msg->keyFlags);
    } else if (IsTrigLevelKnob(code)) {
        TriggerKnob(code, value);
    }

    // The run status is read again here, after the knob handlers, unlike statusOnEntry. The time
    // base gets a step of 0, which asks for a refresh rather than a move.
    if (state.GetIndependentMode() != 0 && state.GetRunStatus(0) != run_status::kStop) {
        if (IsVerticalKnob(code))
            services_.core.SetReadoutMode(kRollReadout);
        else if (IsPreTrigKnob(code) || IsTrigLevelKnob(code))
            services_.horizontal.StepTimebase(0, 0);
    }
    return 0;
}
