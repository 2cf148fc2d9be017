// The list and button items of the Horizontal page's service pages: console switches, the
// prompt test, the status overlay switch, the ADC chip set-up and test writes, and the
// calibration requests to the SYSTEM page.

#include <array>

#include "acquisition/calibration/adc_calibration.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/adc_chip_registers.h"
#include "core/fpga/fpga_bus.h"
#include "core/fpga/fpga_sequences.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "pages/horizontal/hori_page.h"
#include "platform/clock.h"
#include "platform/fpga_registers.h"

namespace {

namespace item = hori_item;

constexpr int32_t kLastPromptId = 176;
constexpr uint16_t kGainCalibrationCode = 166;
constexpr int32_t kEventItem = 2;

constexpr int64_t kAdcSyncPulseMs = 10;
constexpr int64_t kAdcTestSettleMs = 50;

// VINp: bit 15 of the chip's input-mode word.
constexpr uint16_t kInputModeBase = 18224;
constexpr uint16_t kVinpBit = 32768;
constexpr uint16_t kConstantPattern = 4;

// Drive strengths of the ADC's data and clock lines, indexed by the items' codes 0..7.
constexpr std::array<uint16_t, 8> kDriveResistance{11, 18, 22, 24, 26, 28, 30, 31};
constexpr std::array<uint16_t, 8> kDriveCurrent{3, 12, 8, 21, 26, 32, 41, 63};

uint16_t DriveEntry(const std::array<uint16_t, 8>& table, int32_t code)
{
    // A loaded set-up may hold any value: codes outside the list take the last entry.
    return table[static_cast<size_t>(code >= 0 && code < 8 ? code : 7)];
}

}  // namespace

// A key that belongs to no item is applied to the item whose popup is open. With neither an item
// nor a popup the key is dropped.
void TaskForHori::OnStoredList(KeyArg key)
{
    int32_t itemId = Menu().KeyToItem(key.code);
    MenuPopup popup{};
    if (itemId < 0 && Menu().GetPopupInfo(popup) == 1)
        itemId = static_cast<int32_t>(popup.itemId);
    if (itemId >= 0)
        Menu().ApplyKey(key, itemId);
}

void TaskForHori::OnSysRst(KeyArg)
{
    // Writing 1 and then 0 makes a pulse, so the register is left at 0 for the next reset.
    services_.bus.WriteReg(fpga_reg::kFrameDump, 1);
    services_.bus.WriteReg(fpga_reg::kFrameDump, 0);
    services_.bus.ResetAcquire();
}

void TaskForHori::OnMsgTest(KeyArg key)
{
    int64_t id = SteppedNumber(item::kMsgTest, key);
    // Stepping past an end lands on the opposite end and does not carry the rest over: from 0 to
    // the left gives 176, and from 175 three steps to the right give 0. Other keys show the
    // current prompt again.
    if (id < 0)
        id = kLastPromptId;
    else if (id > kLastPromptId)
        id = 0;
    Menu().SetItemValue(item::kMsgTest, static_cast<MenuValue>(id));
    services_.prompts.Show(static_cast<int32_t>(id));
}

void TaskForHori::OnTemperature(KeyArg key)
{
    // The key has to be applied before the item is read, or the previous setting would be passed
    // on. The other switches here depend on the same order.
    Menu().ApplyKey(key, item::kTemperature);
    services_.state.SetTempFunc(ItemValue(item::kTemperature));
}

void TaskForHori::OnPrintfKeo(KeyArg key)
{
    Menu().ApplyKey(key, item::kPrintfKeo);
    services_.state.SetPrintfKEO(ItemValue(item::kPrintfKeo));
}

void TaskForHori::OnTimeBaseMsg(KeyArg key)
{
    Menu().ApplyKey(key, item::kTimeBaseMsg);
    if (ItemValue(item::kTimeBaseMsg) == 1)
        services_.tasks.AddDisplay(task_id::kHorizontal, 0, 0);
    else
        LeaveDisplayWhenIdle();
}

void TaskForHori::OnGainAdj(KeyArg)
{
    // The chosen gain source travels as the last argument of the event. The event object is the
    // shared scratch_ member, and nothing is read back from it here.
    SendPageEvent(services_.tasks, scratch_, task_id::kSystem, kEventItem, kGainCalibrationCode,
                  static_cast<uint64_t>(ItemValue(item::kGainSource)));
}

void TaskForHori::OnCaliPhase(KeyArg) { RunPhaseMatching(); }

void TaskForHori::OnPll(KeyArg)
{
    services_.sequences.InitSerialDevice1();
    services_.bus.ResetAcquire();
    services_.bus.Beep();
}

void TaskForHori::OnInitPhase(int32_t itemId, KeyArg key)
{
    Menu().ApplyKey(key, itemId);
    // InitAdcs takes both phases, so changing either item starts both ADCs again with the current
    // pair.
    services_.sequences.InitAdcs(ItemValue(item::kInitPhase1), ItemValue(item::kInitPhase2));
    services_.bus.ResetAcquire();
}

void TaskForHori::OnAdcRst(KeyArg)
{
    FpgaBus& bus = services_.bus;
    // The first 0 makes sure that the 1 is a real rising edge, even if the register was left high.
    // The line then stays high for 10 ms before it drops again.
    bus.WriteReg(fpga_reg::kAdcSync, 0);
    services_.clock.SleepFor(kAdcSyncPulseMs);
    bus.WriteReg(fpga_reg::kAdcSync, 1);
    services_.clock.SleepFor(kAdcSyncPulseMs);
    bus.WriteReg(fpga_reg::kAdcSync, 0);
    bus.Beep();
}

void TaskForHori::OnReconfig(KeyArg)
{
    services_.sequences.InitAdcs(ItemValue(item::kInitPhase2), ItemValue(item::kInitPhase1));
}

void TaskForHori::OnVinp(KeyArg key)
{
    Menu().ApplyKey(key, item::kVinp);
    const int chip = ItemValue(item::kAdcSel) == 1 ? kAdcChip1 : kAdcChip0;
    // The base word 18224 has bit 15 clear, so an item value of 1 gives 18224 + 32768 = 50992 and
    // 0 leaves 18224.
    const auto word = static_cast<uint16_t>(kInputModeBase | (ItemValue(item::kVinp) * kVinpBit));
    services_.sequences.WriteAdcRegChecked(chip, adc_chip_reg::kInputMode, word);
}

// The test value's two bytes step by themselves, each wrapping inside its byte.
void TaskForHori::OnTest1(KeyArg key)
{
    constexpr uint16_t kCentredCode = 0x6766;
    // The casts to uint8_t drop the carry, so neither byte affects the other: 0xFF10 stepped up
    // becomes 0x0011, and 0x0005 stepped down becomes 0xFF04.
    const auto stepBytes = [](uint16_t code, int delta) {
        const auto low = static_cast<uint8_t>((code & 0xFFu) + delta);
        const auto high = static_cast<uint8_t>((code >> 8) + delta);
        return static_cast<uint16_t>(high << 8 | low);
    };
    if (key.code == menu_key::kSelectLeft)
        test1Code_ = stepBytes(test1Code_, -1);
    else if (key.code == menu_key::kSelectRight)
        test1Code_ = stepBytes(test1Code_, 1);
    else if (key.code == menu_key::kSelect)
        test1Code_ = kCentredCode;
    // This runs for any key, so one that does not change the code writes the current value to the
    // chips again.
    services_.sequences.WriteAdcRegChecked(kAdcBothChips, adc_chip_reg::kTestValue, test1Code_);
    // The item shows just the low byte. The full 16-bit code lives in test1Code_, which is also
    // what OnTest2 writes.
    Menu().SetItemValue(item::kTest1, test1Code_ & 0xFFu);
    services_.clock.SleepFor(kAdcTestSettleMs);
    services_.bus.ResetAcquire();
    services_.state.ClearSettledFlag();
}

void TaskForHori::OnTest2(KeyArg key)
{
    Menu().ApplyKey(key, item::kTest2);
    FpgaSequences& sequences = services_.sequences;
    // Switching on selects the constant pattern and then loads the code last set in OnTest1.
    // Switching off only clears the pattern and keeps test1Code_, so the same value returns the
    // next time.
    if (ItemValue(item::kTest2) == 1) {
        sequences.WriteAdcRegChecked(kAdcBothChips, adc_chip_reg::kTestPattern, kConstantPattern);
        sequences.WriteAdcRegChecked(kAdcBothChips, adc_chip_reg::kTestValue, test1Code_);
    } else {
        sequences.WriteAdcRegChecked(kAdcBothChips, adc_chip_reg::kTestPattern, 0);
    }
    services_.clock.SleepFor(kAdcTestSettleMs);
    services_.bus.ResetAcquire();
    services_.state.ClearSettledFlag();
}

void TaskForHori::OnChannelTest(int32_t itemId, KeyArg key)
{
    Menu().ApplyKey(key, itemId);
    // Any item other than kTest4 is taken as channel 2, so a further channel needs its own case
    // here.
    const int channel = itemId == item::kTest4 ? source_id::kCh1 : source_id::kCh2;
    services_.vertical.SetChOnOff(channel, ItemValue(itemId));
}

void TaskForHori::OnTest6(KeyArg)
{
    // Runs the same capture as the rounds of RunFlyLineChecks, but ignores the result and asks for
    // no capture count.
    RunAdcPhaseMatch(services_, control_, false, nullptr);
    services_.state.SetUiBusy();
    services_.state.RequestRedraw();
    services_.bus.Beep();
    // Both channels are switched off before either is switched on again. They both end up on, even
    // if one was off before.
    for (const int on : {0, 1})
        for (const int channel : {source_id::kCh1, source_id::kCh2})
            services_.vertical.SetChOnOff(channel, on);
}

void TaskForHori::OnAdcDrive(int32_t itemId, KeyArg key)
{
    Menu().ApplyKey(key, itemId);
    // The resistance starts at bit 9, the current at bit 2, and bit 0 is set. With both items at
    // code 0 this is 11 * 512 + 3 * 4 + 1 = 5645.
    const auto data = static_cast<uint16_t>(DriveEntry(kDriveResistance, ItemValue(item::kDataRes)) << 9 |
                                            DriveEntry(kDriveCurrent, ItemValue(item::kDataCurr)) << 2 | 1);
    // Here the resistance starts at bit 8, directly above the 6-bit current. The masks keep each
    // field in its own bits; code 0 for both gives 11 * 256 + 3 * 4 + 1 = 2829.
    const auto clock = static_cast<uint16_t>((DriveEntry(kDriveResistance, ItemValue(item::kClkRes)) & 31) << 8 |
                                             (DriveEntry(kDriveCurrent, ItemValue(item::kClkCur)) & 63) << 2 | 1);
    FpgaSequences& sequences = services_.sequences;
    // The drive registers lie two addresses apart. All of them and the clock register are
    // rewritten whichever of the four items changed.
    for (int line = 0; line < adc_chip_reg::kDataDriveCount; ++line)
        sequences.WriteAdcRegChecked(kAdcBothChips, adc_chip_reg::kDataDriveFirst + 2 * line, data);
    sequences.WriteAdcRegChecked(kAdcBothChips, adc_chip_reg::kClockDrive, clock);
    services_.bus.Beep();
}

void TaskForHori::OnCntClear(KeyArg) { serviceCounters_ = {}; }
