#pragma once
// Connects every hook and interface between the subsystems, once, before start-up runs the
// system state's Init and before any other thread starts.

#include <cstdint>

#include "acquisition/hw_commands/hw_cmd_queue.h"
#include "acquisition/services/acquisition_resources.h"
#include "app/instrument.h"
#include "app/main_loop_progress.h"
#include "trigger/program/bus_record_settings.h"

class MeasureAcquisition;
class TaskForMeasure;
class _cursor_draw;
class TemperatureDiagnosticsSource;
struct MeasureEngine;

// The board's choices for the SCPI transports.
struct ScpiTransportSettings {
    uint16_t tcpPort;
    bool vxi11Enabled;
};

class InstrumentWiring {
public:
    explicit InstrumentWiring(const Instrument& parts);
    InstrumentWiring(const InstrumentWiring&) = delete;
    InstrumentWiring& operator=(const InstrumentWiring&) = delete;

    // The transports of the SCPI loop, in their start order: USBTMC, VXI-11 (unless the board
    // leaves it off), TCP. `temperatures` feeds the drawer's temperature overlay (none: not drawn).
    void Wire(const ScpiTransportSettings& transports, const TemperatureDiagnosticsSource* temperatures = nullptr);

    // What the measurement engine reads: the acquisition side, the Measure page's settings and
    // the cursor layer's record; and the cursor readout rows the Measure page's DVM sits below.
    static void WireMeasurement(MeasureEngine& engine, MeasureAcquisition& acquisition, TaskForMeasure& measure,
                                const _cursor_draw& cursor);

    // The main loop tells it of every pass; "*OPC?" waits on it.
    MainLoopProgress& Progress() { return progress_; }

private:
    void WireSysRunState();
    void WireTaskManager();
    void WireDrawer();
    void WirePanel();
    void WireScpiTransports(const ScpiTransportSettings& transports);

    const Instrument& parts_;
    const TemperatureDiagnosticsSource* temperatures_ = nullptr;
    // Handed to the subsystems by address: they live as long as the instrument.
    AcquisitionResources acquisition_;
    HwCmdResources hwCmdResources_;
    MainLoopProgress progress_;
    BusRecordSettings busRecords_;
};
