#pragma once
// The process-wide objects the SYSTEM page, the calibration routines and auto set-up reach.
// The composition root builds one over its objects; it lives as long as the instrument.

class CaliData;
class Clock;
class DsoCore;
class FpgaBus;
class FpgaSequences;
class FrontPanel;
class HwCmdQueue;
class ParamStore;
class PromptMessages;
class SysRunState;
class TaskManager;
class TriggerCtrl;
class Xsystem;
class Ysystem;
class keo_draw;
struct _SysRunInfo;

struct AcquisitionServices {
    Clock& clock;  // monotonic: every wait and poll of these routines
    TaskManager& tasks;
    SysRunState& state;
    _SysRunInfo& runInfo;
    Ysystem& vertical;
    Xsystem& horizontal;
    TriggerCtrl& trigger;
    DsoCore& core;
    FpgaBus& bus;
    FpgaSequences& sequences;
    FrontPanel& panel;
    PromptMessages& prompts;
    ParamStore& params;
    keo_draw& drawer;
    HwCmdQueue& hwCmds;
    CaliData& caliData;
};
