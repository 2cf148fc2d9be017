#pragma once
// The Math page in FFT mode on a started instrument, with a worker the test steps: CH1 carries
// a 10 MHz sine of 2 Vpp, which at 1 us/div (500 MSa/s) lies in bin 163.84 and column 28.

#include <string>

#include "math/fft/fft_request.h"
#include "math/fft/fft_worker.h"
#include "math/page/math_fft_state.h"
#include "page/math_page_fixture.h"

class MathFftTest : public MathPageTest {
protected:
    MathFftTest()
    {
        page_.BindFft(request_, ring_);
        SimSignal sine = rig_.board.Signals().Get(SimInput::Ch1);
        sine.shape = SignalShape::Sine;
        sine.frequency = 10e6;
        sine.amplitude = 2.0;
        sine.offset = 0.0;
        std::string error;
        EXPECT_TRUE(rig_.board.Signals().Set(SimInput::Ch1, sine, error)) << error;
        Locked([&] { page_.SwitchMathOn(); });
        Locked([&] { page_.SelectMode(math_mode::kFft); });
    }

    // Main-loop passes, each followed by a worker step, until the highest peak stands out of
    // the floor: the input of a frame was transformed and turned into traces.
    bool PassUntilSpectrum(int passes = 100)
    {
        for (int pass = 0; pass < passes; ++pass) {
            rig_.Pass();
            worker_.Step();
            if (Locked([&] { return page_.Fft().peaks.count > 0 && page_.Fft().peaks.list[0].level > 140.0F; }))
                return true;
        }
        return false;
    }

    FftRequest request_;
    MagnitudeRing ring_;
    FftWorker worker_{request_, ring_};
};

