#pragma once
// The whole simulated instrument without ADC noise, set up as the engine's golden values
// assume: both channels at 1 V/div, position 127, probe 1X, DC; 1 us/div with automatic depth
// (Ts = 2 ns); the trigger at the centre on CH1 rising at 1.5 V, auto sweep. The engine reads
// it through the live acquisition view and fake page settings.

#include <memory>
#include <string>

#include "measure/engine/live_measure_acquisition.h"
#include "measure_fakes.h"
#include "support/instrument_rig.h"

inline SimSignal SquareSignal(double low, double high, double duty = 0.5, double phaseDeg = 0.0)
{
    SimSignal s;
    s.shape = SignalShape::Square;
    s.frequency = 500e3;
    s.amplitude = high - low;
    s.offset = low + (high - low) * duty;  // the mean level
    s.duty = duty;
    s.edgeNs = 0.0;
    s.phaseDeg = phaseDeg;
    return s;
}

class MeasureInstrument {
public:
    static constexpr int k1usPerDiv = 12;
    static constexpr int kOneVoltPerDiv = 12;
    static constexpr int kUnityProbe = 3;
    static constexpr int kAutomaticDepth = 0;
    static constexpr int kOneAndAHalfVolts = 37;

    // After the rig started.
    void Configure()
    {
        SysMutexLock lock(_SysMutex());
        for (const int ch : {0, 1}) {
            rig.vertical.SetChProbe(ch, kUnityProbe);
            rig.vertical.SetChScaleIndex(ch, kOneVoltPerDiv);
            rig.vertical.SetChPos(ch, 127);
            rig.vertical.SetChCoupling(ch, 0);
            rig.vertical.StepChScale(ch, 0);
        }
        rig.state.SetMemDepth(kAutomaticDepth);
        rig.horizontal.SetTimebaseIndex(0, k1usPerDiv);
        rig.horizontal.StepTimebase(0, 0);
        rig.horizontal.ResetTrigPos(0);
        rig.trigger.SetLevel(0, 0, kOneAndAHalfVolts);
        rig.trigger.SetSweep(0);
        rig.trigger.Apply();
        BindMeasureInputs(*engine, {&acquisition, &settings, &cursor});
    }

    // A channel that is off is switched on and its scale applied again.
    void ShowChannel(int ch)
    {
        SysMutexLock lock(_SysMutex());
        rig.vertical.SetChOnOff(ch, 1);
        rig.vertical.StepChScale(ch, 0);
    }

    // false when the board refused the signal.
    bool SetSignal(SimInput input, const SimSignal& signal)
    {
        std::string error;
        return rig.board.Signals().Set(input, signal, error);
    }

    // As the Measure page does: asks for both channels' frames, then passes (10 ms apart)
    // until the main loop read them; three times, so the last frame was taken after any
    // change before. false when a frame did not come.
    bool AwaitFrames()
    {
        for (int round = 0; round < 3; ++round) {
            {
                SysMutexLock lock(_SysMutex());
                SampleRequest request;
                request.Flags = request_flag::kPostMask;
                request.Mask = 3;
                if (rig.core.Request(&request) != 0)
                    return false;
            }
            const uint32_t start = rig.core.GetFrameCount();
            for (int pass = 0; pass < 500 && rig.core.GetFrameCount() == start; ++pass) {
                rig.Pass();
                rig.clock.Advance(10);
            }
            if (rig.core.GetFrameCount() == start)
                return false;
        }
        return true;
    }

    // Starts the engine afresh, bound to the same inputs.
    void NewEngine()
    {
        engine = std::make_unique<MeasureEngine>();
        BindMeasureInputs(*engine, {&acquisition, &settings, &cursor});
    }

    InstrumentRig rig{R"({"fpga": {"acquisition": {"noise_codes": 0}}})"};
    LiveMeasureAcquisition acquisition{rig.state, rig.vertical, rig.horizontal, rig.core};
    FakeMeasureSettings settings;
    FakeCursor cursor;
    std::unique_ptr<MeasureEngine> engine = std::make_unique<MeasureEngine>();
};
