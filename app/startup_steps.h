#pragma once
// The steps of start-up, in the order main runs them. main holds _SysMutex from the FPGA bus
// open to the end of the hand-shake; the steps that wait for the font loader give it up while
// they wait.

#include <functional>
#include <mutex>

#include "app/instrument.h"
#include "app/start_settings.h"
#include "core/state/sys_mutex.h"

using SysMutexLock = std::unique_lock<SysMutex>;

// 1: the network restart, then standard output goes to the board's "/dev/null".
void PrepareConsole(Clock& clock);
// 3
void OpenFpgaBus(const Instrument& parts);
// 4: parameter 22 into RepairCaliFlag.
void ReadRepairCaliFlag(ParamStore& params);
// 5b: the identity the SCPI commands answer (Data/Information, the FPGA's version words,
// SN.txt). After the state's Init, which clears the brand flags, and before the font loader's
// hand-off, which reads the maker brand.
void ReadFactoryFiles(const Instrument& parts);
// 6: the front panel derives its LEDs from the state; the selected channel for step 18.
int BindPanelAndReadSelectedChannel(const Instrument& parts);
// 7: the drawer, the ADC gain pairs stored in the calibration block, FPGA serial device 1, the
// ADCs with phases 4 and 4, an acquisition reset.
void InitDrawerAndAdcs(const Instrument& parts);
// 8: waits for the fonts, reads the hardware status and draws the report. When the hardware
// failed, shows the report, releases the lock and never returns.
void RunHardwareDetect(const Instrument& parts, SysMutexLock& lock);
// 9-11
StartSettings DecideSettings(const Instrument& parts);
// 12-15: the deep-read pass flag, every page registered, the channels of the on-mask, the
// saved page opened.
void RegisterPages(const Instrument& parts, const StartSettings& settings);
void ApplyChannelOnMask(const Instrument& parts);
void OpenSavedPage(const Instrument& parts, const StartSettings& settings);
// 17: the time base and the channels' scales again, a sample request for all channels.
void ReapplyHardware(const Instrument& parts);
// 18: the FFT worker, the prompt cleared, the selected channel.
void FinishSettings(const Instrument& parts, int selectedChannel);
// 19: the hand-shake with the font loader, the LEDs, the SCPI loop, the screen and its
// backlight, the SYSTEM page's ring, a first redraw.
void HandshakeAndShow(const Instrument& parts, SysMutexLock& lock, const std::function<void()>& startScpiLoop);

// Gives up the lock until the font loader set FontsLoaded (a look every 20 ms).
void WaitForFonts(Clock& clock, SysMutexLock& lock);
