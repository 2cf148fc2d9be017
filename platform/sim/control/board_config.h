#pragma once
// The simulated board's settings, read once at start from simroot/sim/board.json.

#include <cstdint>
#include <filesystem>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/sim/devices/framebuffer_config.h"
#include "platform/sim/devices/rtc_device.h"
#include "platform/sim/devices/sim_eeprom.h"
#include "platform/sim/devices/sim_gpio5.h"
#include "platform/sim/devices/sim_link.h"
#include "platform/sim/devices/sim_net_if.h"
#include "platform/sim/devices/sim_temp_sensor.h"
#include "platform/sim/devices/sim_usbtmc.h"
#include "platform/sim/devices/sim_vxi11.h"
#include "platform/sim/fpga/adc_chip_effects.h"
#include "platform/sim/fpga/fpga_acquisition_config.h"
#include "platform/sim/fpga/fpga_faults.h"
#include "platform/sim/fpga/fpga_version.h"
#include "platform/sim/fpga/sim_signals.h"

struct SimFpgaConfig {
    bool logWrites = false;  // every register write also to simroot/sim/fpga-writes.log
    FpgaFaultSet faults;
    SimAcquisitionConfig acquisition;
    CalTruthConfig calTruth;
    AdcEffectsConfig adc;
    SimFpgaVersion version;
};

struct BoardConfig {
    std::string gateway = "192.168.1.1";  // what "ip route" reports as the default route
    SimRtcFault rtcFault = SimRtcFault::None;
    SimEepromFault eepromFault = SimEepromFault::None;
    SimFpgaConfig fpga;
    int boardId = 0;  // what the GPIO board-id pins read, 0..7
    int64_t scpiStartDelayMs = 10000;  // before the SCPI transports start
    uint16_t scpiTcpPort = 777;        // each test instance takes a free port of its own
    SimSignalSet signals = DefaultSimSignals();  // on the inputs at start
    BusStream bus;                                // carried by the inputs it names at start
    SimFramebufferConfig framebuffer;
    int vsyncHz = 60;  // vsync waits end on the next tick; 0: no wait
    SimTempConfig temperature;
    SimLinkConfig link;
    SimLanConfig lan;
    SimLoaderConfig loader;  // what the FPGA loader's GPIO5 block does
    SimUsbtmcConfig usbtmc;
    SimVxi11Config vxi11;
};

// A missing file gives the defaults. Malformed JSON, an unknown key or a bad value fails
// with a message naming the file, the position and the reason.
bool LoadBoardConfig(const std::filesystem::path& file, BoardConfig& config, std::string& error);

// The effective settings, as board.json would spell them.
nlohmann::json BoardConfigJson(const BoardConfig& config);
