#pragma once
// USB disks: the hot-plug listener thread that probes the disks at every kernel device event,
// and the main-loop step that tells the Storage page and the user about a change.

#include <cstdint>

class BlockDevices;
class Clock;
class CommandRunner;
class PromptMessages;
class SysMutex;
class SysRunState;
class TaskManager;
class UeventSource;

// A disk is present when a file-system signature is found in the first sector of a whole
// device sda..sdz or of its first partition that opens. The disks are read outside `mutex`;
// the state is read and written under it. Returns 0.
int ProbeUDisk(bool removed, BlockDevices& disks, SysRunState& state, SysMutex& mutex);

class HotPlugListener {
public:
    HotPlugListener(UeventSource& events, BlockDevices& disks, SysRunState& state, SysMutex& mutex)
        : events_(events), disks_(disks), state_(state), mutex_(mutex)
    {
    }

    // Opens the event channel and quietens the kernel console; false without a channel.
    bool Start(CommandRunner& runner);
    // One wait of up to 100 ms; an event is probed.
    void Step();
    // The thread body: Start, then steps for ever; ends at once without a channel.
    void Run(CommandRunner& runner);

private:
    UeventSource& events_;
    BlockDevices& disks_;
    SysRunState& state_;
    SysMutex& mutex_;
};

// The main loop's step (under _SysMutex): Storage event {2, 6} and prompt 25 when a disk came,
// {2, 5} and prompt 26 when it went.
class UDiskNotice {
public:
    void Check(SysRunState& state, TaskManager& tasks, PromptMessages& prompts);

private:
    int16_t lastSeen_ = 0;
};
