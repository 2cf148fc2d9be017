#pragma once
// The factory calibrations of the ADC side that the SYSTEM page runs on the main thread: the
// ADC gain and 50 mV offset calibration of one channel, the clock-phase matching of the two
// ADC chips and the phase check with the stored phases. They reach the page only through
// AcquisitionControl; every wait goes through the services' clock.
//
// The choices they make (levels of a frame, gain codes, the phase run, fly lines) are plain
// functions below, so they can be checked without hardware.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

struct AcquisitionServices;
class AcquisitionControl;

// --- the 50 mV gain and offset calibration ---

// The two flat levels of a square-wave frame: Low the most frequent code below the middle of
// the codes, Top the most frequent one from the middle to 254, the first maximum winning.
struct FrameLevels {
    int top = 0;
    int low = 0;
    int mid = 0;
};
FrameLevels LevelsOfFrame(std::span<const uint8_t> codes);
// A square wave whose levels lie 101..199 codes apart (150 codes is 300 mV at 50 mV/div).
bool InputAccepted(const FrameLevels& levels);

// The offset base step that moves Top towards 203; 0 once Top lies in 190..212. A higher DAC
// code lowers the trace, so Top below 203 takes -1.
int OffsetStepForTop(int top);
// Measures Top, steps the base until Top lies in the window: 0, or -1 after 26 steps or when
// a frame could not be measured.
int RunOffsetLoop(const std::function<std::optional<FrameLevels>()>& measure,
                  const std::function<void(int step)>& step);

struct GainCodePair {
    int coarse = 0;  // the 4-bit code
    int fine = 0;    // the 3-bit code
};
inline constexpr float kGainTarget = 300.0f;
inline constexpr int kCoarseGainCodes = 16;
inline constexpr int kFineGainCodes = 8;
// The code whose mean lies nearest the target, ties keeping the lower code. With firstCodeCounts
// the first code is the starting choice, its distance counted as at most 255; without it a
// code must come nearer than 255, else nothing is chosen.
std::optional<int> ChooseGainCode(std::span<const float> means, bool firstCodeCounts);
// The coarse scan, then up to three fine scans while the chosen mean misses the target by
// more than 1. meanAmplitude(coarse, fine) measures one code pair; betweenScans runs once
// after the coarse scan. A fine code that no scan chose stays 6.
GainCodePair ScanGainCodes(int ch, const std::function<float(int coarse, int fine)>& meanAmplitude,
                                const std::function<void()>& betweenScans);

// Channel 0 or 1: 0, or -1 for a refused input signal (prompt 52) or an offset that does not
// converge. Nothing is saved here.
int CaliGain50mV(const AcquisitionServices& services, AcquisitionControl& control, int ch);
// Mode 2 scans the gain codes of chip ch and stores them in every row of the channel: -2;
// any other mode -1 at once. out, when given, receives the codes.
int ScanAdcGain(const AcquisitionServices& services, AcquisitionControl& control, int ch, int mode,
                GainCodePair* out);

// --- clock-phase matching ---

inline constexpr int kAdcPhases = 8;
// Per channel, per phase 0..7: 1 when the capture test passed.
using AdcPhaseFlags = std::array<std::array<uint16_t, kAdcPhases>, 2>;

// The phase in the middle of the channel's run of passing phases, when the run is longer
// than 2; gaps after a run longer than 3 are bridged, and outside factory mode a run over
// all eight phases tells nothing.
std::optional<int> PhaseOfRun(std::span<const uint16_t, kAdcPhases> flags, bool factoryMode);
// Both phases, when both channels have one.
std::optional<std::array<int, 2>> ChooseAdcPhases(const AdcPhaseFlags& flags, bool factoryMode);

// What the matching reports: the pass flags and {1, phase1, phase2, 4}, or a first word of 0
// when no phases were found.
struct AdcPhaseMatchReply {
    AdcPhaseFlags flags{};
    std::array<int16_t, 4> words{};
};

// Tries the eight phases on each chip and applies the chosen pair (parameters 6, 7 and 10).
// Fills the reply when given; 0.
int AdcPhaseMatch(const AcquisitionServices& services, AcquisitionControl& control, AdcPhaseMatchReply* reply);
// Up to 20 captures with the stored phases, with or without the test pattern; tries, when
// given, gets the number of captures. The last capture result.
int RunAdcPhaseMatch(const AcquisitionServices& services, AcquisitionControl& control, bool testPattern, int* tries);

// --- fly lines ---

// One channel's columns in the display raster: ok 1 when no column has more than 20 lit rows,
// else -1 with the number of such columns and the largest row count.
struct FlyLineResult {
    int ok = 1;
    int bad = 0;
    int worst = 0;
};
using FlyLineResults = std::array<FlyLineResult, 2>;
// raster: 200 rows of 700 cells, a cell of CH2 with bit 7 set. 1 when both channels pass,
// else -1.
int JudgeFlyLines(std::span<const uint8_t> raster, FlyLineResults& results);
// The same over the shared display raster.
int CheckAdcFlyLine(FlyLineResults& results);
