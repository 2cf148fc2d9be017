#pragma once
// The whole instrument as the start-up steps, the main loop and the wiring reach it: the
// process-wide objects of scopeapp, or a test's own objects over a simulated board.

#include <cstdint>
#include <span>

class Board;
class CaliData;
class Clock;
class DsoCore;
class FactoryInfo;
class FftDisplayRecordProvider;
class FftWorker;
class FontStore;
class FpgaBus;
class FpgaSequences;
class FrontPanel;
class HwCmdQueue;
class ImageCache;
class ParamStore;
class PromptMessages;
class RtcClock;
class SysRunState;
class SysTools;
class TaskForSystem;
class TaskManager;
class TriggerCtrl;
class UtilityPagePlaceholder;
class Xsystem;
class Ysystem;
class keo_draw;
class scpi;
struct TaskTableRow;
struct _SysRunInfo;

struct Instrument {
    Board& board;
    Clock& clock;  // monotonic: every duration of the program
    FrontPanel& panel;
    _SysRunInfo& runInfo;
    HwCmdQueue& hwCmds;
    Ysystem& vertical;
    Xsystem& horizontal;
    TriggerCtrl& trigger;
    SysRunState& state;
    DsoCore& core;
    FpgaBus& bus;
    FpgaSequences& sequences;
    ParamStore& params;
    keo_draw& drawer;
    PromptMessages& prompts;
    scpi& engine;
    SysTools& tools;
    RtcClock& rtc;
    TaskManager& tasks;
    FontStore& fonts;
    ImageCache& pictures;
    UtilityPagePlaceholder& utility;
    // The calibration block the vertical system and the trigger control read.
    CaliData& caliData;
    // Registered in order up to the row with id -1.
    std::span<const TaskTableRow> taskTable;
    // Resource slot 5: kept by the drawer, read by nobody.
    const void* slot5;
    // The SYSTEM page of the table: its event ring runs in every main-loop pass.
    TaskForSystem& system;
    FactoryInfo& factory;
    // Started once at the end of the settings; none in tests that leave the FFT alone.
    FftWorker* fftWorker;
    // The math side's FFT texts for the drawer; none in tests that leave the FFT alone.
    const FftDisplayRecordProvider* fftTexts;
};
