#pragma once
// The instrument's background threads and their partner steps, as start-up and the main loop
// call them: the hot-plug listener (step 2), the temperature compensation (step 16), the link
// monitor (step 18), the backlight follower (step 19), the USB-disk notice of a main-loop
// pass and the web side the font loader starts last.

#include "app/backlight_follower.h"
#include "app/instrument.h"
#include "app/instrument_temp_measurement.h"
#include "app/link_monitor.h"
#include "app/startup_steps.h"
#include "app/temp_compensation.h"
#include "app/udisk_watch.h"
#include "platform/block_devices.h"

class BackgroundThreads {
public:
    explicit BackgroundThreads(const Instrument& parts);
    BackgroundThreads(const BackgroundThreads&) = delete;
    BackgroundThreads& operator=(const BackgroundThreads&) = delete;

    void StartHotPlugListener();
    // `lock` is main's hold of _SysMutex: the adjustment takes the mutex itself.
    void RunStartupTemperature(SysMutexLock& lock);
    void StartLinkMonitor();
    // From the level the start-up left the backlight at.
    void StartBacklightFollower(int16_t shownLevel);
    // Main-loop pass, under _SysMutex.
    void CheckUDiskNotice();
    // The font loader's thread, after its wait.
    void StartWebSide();

    // The drawer's temperature input.
    const TemperatureDiagnosticsSource& Temperatures() const { return temperature_; }

private:
    const Instrument& parts_;
    BoardBlockDevices disks_;
    InstrumentTempMeasurement measurement_;
    TempCompensation temperature_;
    HotPlugListener hotPlug_;
    UDiskNotice diskNotice_;
    LinkMonitor linkMonitor_;
    BacklightFollower backlightFollower_;
};
