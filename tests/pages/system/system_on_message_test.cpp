// The SYSTEM page's key handler: the recording and pass/fail lock-outs, the help hand-off,
// the menu key, the channel-not-open refusal and the routing of the knobs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/tasks/placeholder_page.h"
#include "system_page_fixture.h"

namespace {

// Sends key codes with their counts to the SYSTEM page's OnMessage and reads the outcome from the
// return value, the current page, the prompt, CH1's position and the knob hint. Those live in
// state shared by all rows of a test, so Reset has to run before each Send. Where a key is passed
// on to another page, a recording page takes that page's place and keeps what it receives.
constexpr uint64_t kHelpShown = 0x40;
constexpr uint64_t kRecording = 0x100;
constexpr uint64_t kPassFail = 0x1000;
constexpr uint64_t kAllFunctions = ~uint64_t{0};

constexpr uint16_t kMenuKey = 32;
constexpr uint16_t kTriggerKey = 48;
constexpr uint16_t kPrintScreen = 63;
constexpr uint16_t kAuto = 66;
constexpr uint16_t kVoltsLeft = 67;
constexpr uint16_t kPositionLeft = 70;
constexpr uint16_t kPositionRight = 71;
constexpr uint16_t kTimebaseLeft = 76;
constexpr uint16_t kTimebasePush = 78;
constexpr uint16_t kTrigLevelPush = 82;
constexpr uint16_t kRunStop = 91;
constexpr uint16_t kNoKey = 255;
constexpr uint16_t kTimebaseScpi = 277;
// Differs from the hints 0 and 1 that the volts and time-base knobs leave, so a key that notes no
// turn can be told from one that does.
constexpr uint16_t kNoHint = 9;

// Keeps the key record of every event, as the help page reads it.
class KeyEventRecorder final : public PlaceholderPage {
public:
    struct Key {
        int32_t kind;
        uint16_t code;
        uint16_t count;
        friend bool operator==(const Key&, const Key&) = default;
    };

    // Copies the fields out, so the list stays valid once the sender's event record is gone.
    void HandleEvent(TaskEvent* ev, uint32_t) override { keys.push_back({ev->kind, ev->code, ev->count}); }

    std::vector<Key> keys;
};

class SystemOnMessageTest : public SystemPageTest {
protected:
    SystemOnMessageTest()
    {
        // The base class is built first, so the rig is already usable here. The help test relies
        // on this status: a RUN/STOP key that was acted on instead of handed over would show as a
        // change from kStop.
        Locked([&] { rig_.state.SetRunStatus(0, run_status::kStop); });
    }

    // A clean slate for one case: CH1 current and selected, no prompt, no function running.
    void Reset(uint64_t functions, uint16_t sourceMask)
    {
        Locked([&] {
            // A key refused while recording leaves the utility page current, and later rows expect
            // CH1 to be current still.
            rig_.tasks.SwitchTo(task_id::kCh1);
            rig_.prompts.Clear();
            // All bits go before the row's own are set; otherwise recording from one row would
            // still lock out the keys of the next.
            rig_.state.ClearFuncActive(kAllFunctions);
            rig_.state.SetFuncActive(functions);
            rig_.state.SetSourceOnMask(sourceMask);
            rig_.state.SetActiveCh(0);
            rig_.state.NoteKnobTurn(kNoHint);
        });
    }

    int32_t Send(uint16_t code, uint16_t count)
    {
        TaskMessage msg{};
        msg.code = code;
        msg.count = count;
        return Locked([&] { return rig_.system.OnMessage(&msg); });
    }

    uint16_t KnobHint() const
    {
        uint16_t kind = 0;
        rig_.state.GetKnobTurn(&kind);
        return kind;
    }
};

TEST_F(SystemOnMessageTest, LockOutsRefusalsAndKnobRouting)
{
    struct Case {
        std::string name;
        uint64_t functions;
        uint16_t sourceMask;
        uint16_t code;
        uint16_t count;
        int32_t result;
        int32_t currentPage;
        int16_t prompt;
        int positionMoved;  // CH1's
        uint16_t knobHint;
    };
    // A prompt of -1 means none. Recording moves to the utility page even for an unlisted key,
    // which gets prompt 22 and result 0 where the locked keys get 23 and -1. Pass/fail refuses the
    // knobs with 33 but lets the unlisted key through on CH1. The count is the size of a position
    // move and the key its sign: right with 3 gives +3, left with 2 gives -2.
    const std::vector<Case> cases{
        {"trigger key while recording", kRecording, 1, kTriggerKey, 1, -1, task_id::kUtility, 23, 0, kNoHint},
        {"volts knob while recording", kRecording, 1, kVoltsLeft, 1, -1, task_id::kUtility, 23, 0, kNoHint},
        {"position knob while recording", kRecording, 1, kPositionLeft, 2, -1, task_id::kUtility, 23, 0, kNoHint},
        {"time-base push while recording", kRecording, 1, kTimebasePush, 1, -1, task_id::kUtility, 23, 0, kNoHint},
        {"trigger push while recording", kRecording, 1, kTrigLevelPush, 1, -1, task_id::kUtility, 23, 0, kNoHint},
        {"recording wins over pass/fail", kRecording | kPassFail, 1, kPositionRight, 1, -1, task_id::kUtility, 23, 0,
         kNoHint},
        {"position knob during pass/fail", kPassFail, 1, kPositionRight, 3, -1, task_id::kUtility, 33, 0, kNoHint},
        {"time-base knob during pass/fail", kPassFail, 1, kTimebaseLeft, 1, -1, task_id::kUtility, 33, 0, kNoHint},
        {"another key while recording", kRecording, 1, kNoKey, 1, 0, task_id::kUtility, 22, 0, kNoHint},
        {"another key during pass/fail", kPassFail, 1, kNoKey, 1, 0, task_id::kCh1, -1, 0, kNoHint},
        {"position knob", 0, 1, kPositionRight, 3, 0, task_id::kCh1, -1, 3, kNoHint},
        {"position knob left", 0, 1, kPositionLeft, 2, 0, task_id::kCh1, -1, -2, kNoHint},
        {"volts knob notes its turn", 0, 1, kVoltsLeft, 1, 0, task_id::kCh1, -1, 0, 0},
        {"time-base request notes a time-base turn", 0, 1, kTimebaseScpi, 1, 0, task_id::kCh1, -1, 0, 1},
        {"position knob with every source off", 0, 0, kPositionRight, 3, -1, task_id::kCh1, 75, 0, kNoHint},
        {"no key with every source off", 0, 0, kNoKey, 1, -1, task_id::kCh1, 75, 0, kNoHint},
    };
    for (const Case& c : cases) {
        Reset(c.functions, c.sourceMask);
        const int before = rig_.vertical.GetChPos(0);
        EXPECT_EQ(Send(c.code, c.count), c.result) << c.name;
        EXPECT_EQ(rig_.tasks.GetCurTaskId(), c.currentPage) << c.name;
        EXPECT_EQ(rig_.prompts.GetId(), c.prompt) << c.name;
        EXPECT_EQ(rig_.vertical.GetChPos(0) - before, c.positionMoved) << c.name;
        EXPECT_EQ(KnobHint(), c.knobHint) << c.name;
    }
}

TEST_F(SystemOnMessageTest, RunStopPrintScreenAndAutoGoToTheHelpPageWhileItShows)
{
    KeyEventRecorder help;
    TaskTableRow row{task_id::kHelp, "Help", &help, nullptr};
    Locked([&] {
        rig_.tasks.Register(row, TaskMessage{});
        rig_.tasks.SwitchTo(task_id::kCh1);
    });
    for (const uint16_t code : {kRunStop, kPrintScreen, kAuto}) {
        Reset(kHelpShown, 1);
        help.keys.clear();
        EXPECT_EQ(Send(code, 1), 0) << code;
        // The help page gets one event of kind 3 with the key's code and count. It does not become
        // the current page, and the run status stays as it was.
        EXPECT_EQ(help.keys, (std::vector<KeyEventRecorder::Key>{{3, code, 1}})) << code;
        EXPECT_EQ(rig_.state.GetRunStatus(0), run_status::kStop) << code;
        EXPECT_EQ(rig_.tasks.GetCurTaskId(), task_id::kCh1) << code;
    }
}

TEST_F(SystemOnMessageTest, TheMenuKeyTogglesTheMenuBeforeTheChannelNotOpenPrompt)
{
    struct Case {
        uint16_t sourceMask;
        int32_t result;
        int16_t prompt;
    };
    // With no source on, the menu must still flip although the key then returns -1 with prompt 75,
    // so the toggle cannot move behind the source check.
    for (const Case c : {Case{1, 0, -1}, Case{0, -1, 75}}) {
        Reset(0, c.sourceMask);
        const int shown = rig_.state.IsMenuShown();
        EXPECT_EQ(Send(kMenuKey, 1), c.result) << c.sourceMask;
        EXPECT_NE(rig_.state.IsMenuShown(), shown) << c.sourceMask;
        EXPECT_EQ(rig_.prompts.GetId(), c.prompt) << c.sourceMask;
    }
}

TEST_F(SystemOnMessageTest, APositionTurnOnAStoppedChannelRefreshesItsPage)
{
    struct Case {
        int16_t status;
        int16_t active;
        int32_t page;
        bool notified;
    };
    for (const Case c : {Case{run_status::kStop, 0, task_id::kCh1, true}, Case{run_status::kStop, 1, task_id::kCh2, true},
                         Case{run_status::kAuto, 0, task_id::kCh1, false}}) {
        EventRecordingPage channel;
        Record(c.page, channel);
        // Both channels are on, because a source mask of 0 would end in the refusal prompt. This
        // must precede the block below, since Reset selects CH1 again and would undo the second
        // row's choice of CH2.
        Reset(0, 0x3);
        Locked([&] {
            rig_.state.SetActiveCh(c.active);
            rig_.state.SetRunStatus(0, c.status);
        });
        EXPECT_EQ(Send(kPositionRight, 1), 0);
        // The selected source decides which page is told, not the current page: in the second row
        // Reset has made CH1 current, yet CH2's page receives the event. In the running row
        // nothing is sent.
        const std::vector<RecordedEvent> expected =
            c.notified ? std::vector<RecordedEvent>{{2, 7, 0}} : std::vector<RecordedEvent>{};
        EXPECT_EQ(channel.events, expected) << "status " << c.status << " source " << c.active;
    }
}

}  // namespace
