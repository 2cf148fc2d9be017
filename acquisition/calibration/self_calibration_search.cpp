/*
 * Finds DAC codes by stepping and looking, using nothing but the two port interfaces, so timing,
 * cancelling and measuring all go through them. DacAdjustLoop takes a frame, moves each unfinished
 * channel towards the target and restarts acquisition for the next pass. StartOnceTriggerCali
 * instead walks the trigger DAC one code at a time and waits for the latch, first upwards and then
 * back down.
 */
#include "acquisition/calibration/self_calibration_search.h"

#include <cstdio>
#include <cstdlib>

#include "acquisition/calibration/self_calibration_constants.h"

namespace {

using namespace self_cali;

// 0 once a frame is done, -1 after the last poll, -2 on F2.
int WaitForFrame(CaliFrontEnd& frontEnd)
{
    for (int polls = 0;; ++polls) {
        if (frontEnd.F2Pressed())
            return kCancelled;
        if (frontEnd.FrameDone())
            return 0;
        // The poll count is tested after the frame, so there are 2001 looks with 2000 sleeps of 10
        // ms between them, about 20 s.
        if (polls >= kFramePolls) {
            std::fputs("Cnt >2000 ", stdout);
            return kFailed;
        }
        frontEnd.Sleep(kFramePollMs);
    }
}

int StepToward(int distance)
{
    if (distance == 0)
        return 0;
    // A distance of 37 takes three coarse steps if one code moves the level by one, leaving 7 for
    // fine steps; a distance of exactly 10 is already fine.
    const int size = std::abs(distance) > DacCoarseThreshold ? DacCoarseStep : DacFineStep;
    return distance > 0 ? size : -size;
}

// The comparator search in one direction: the code at the first latched look, or -1.
int SearchFlip(TriggerComparatorPort& port, int src, int scaleIndex, int coupling, int field, int step)
{
    for (int steps = 0; steps < kTriggerSearchSteps; ++steps) {
        if (port.Latched())
            return port.LastDacCode();
        // The latch is looked at before each step, so the code returned is the one left by the
        // previous step. A search without a flip sleeps 4096 times 5 ms, about 20 s.
        port.StepDac(src, scaleIndex, coupling, field, step);
        port.Sleep(TrigStepDelayUs / 1000);
    }
    return kFailed;
}

}  // namespace

int DacAdjustLoop(CaliFrontEnd& frontEnd, int mask, int scaleIndex, int target, std::array<int, 2>& out)
{
    frontEnd.RestartAcquire();
    for (int pass = 0; (mask & 3) != 0; ++pass) {
        if (pass == kMaxSearchPasses)
            return kFailed;
        if (const int waited = WaitForFrame(frontEnd); waited != 0)
            return waited;
        const std::array<int32_t, 2> mid = frontEnd.MeasureMidLevels();
        for (int ch = 0; ch < 2; ++ch) {
            if ((mask & (1 << ch)) == 0)
                continue;
            if (frontEnd.F2Pressed())
                return kCancelled;
            const int distance = mid[static_cast<size_t>(ch)] - target;
            // A channel that hits the target leaves the mask and is not moved again, while the
            // other goes on. The step of 0 below still runs, because its return value is the final
            // code for out.
            if (distance == 0)
                mask &= ~(1 << ch);
            const int code = frontEnd.StepDacBase(ch, scaleIndex, StepToward(distance));
            if (code == kDacBeyondRange)
                std::printf("ChNo = %d, DAC_ADJ_OVER_LIMIT\n", ch + 1);
            if (code < 0)
                return kFailed;
            out[static_cast<size_t>(ch)] = code;
        }
        frontEnd.RestartAcquire();
    }
    return 0;
}

int StartOnceTriggerCali(TriggerComparatorPort& port, int src, int scaleIndex, int coupling, int field,
                         std::array<int, 2>& out)
{
    out = {0, 0};
    port.ReArm();
    const int up = SearchFlip(port, src, scaleIndex, coupling, field, +1);
    if (up >= 0) {
        out[0] = up;
        std::puts("TRIG DOWN ---> UP  OK!");
    } else {
        std::puts("TRIG DOWN ---> UP  ERROR !");
    }

    // Goes 100 codes further up so that the downward search starts above the flip point; re-arming
    // after this jump keeps its own edge from counting. The downward search runs even when the
    // upward one failed.
    port.StepDac(src, scaleIndex, coupling, field, kTriggerOvershoot);
    port.ReArm();
    const int down = SearchFlip(port, src, scaleIndex, coupling, field, -1);
    if (down < 0) {
        std::puts("TRIG UP ---> DOWN  ERROR !");
        return kFailed;
    }
    out[1] = down;
    std::puts("TRIG UP ---> DOWN  OK!");
    if (up < 0)
        return kFailed;
    std::puts("StartOnceTriggerCali OK ! ");
    return 0;
}
