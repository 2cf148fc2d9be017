/*
 * Keeps the disk-present flag in step with the kernel's device events and announces its changes.
 * The listener thread waits for an event and probes the disks, writing the flag under the mutex;
 * the main loop later compares the flag with the value it saw last. The flag is the only link
 * between the two threads, so the listener never sends task events or prompts itself.
 */
#include "app/udisk_watch.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "core/state/sys_mutex.h"
#include "core/state/sys_run_state.h"
#include "core/text/system_printf.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "platform/block_devices.h"
#include "platform/uevent_source.h"

namespace {

constexpr int kLastPartition = 9;

constexpr int kEventWaitMs = 100;
constexpr size_t kEventHeadBytes = 10;
constexpr std::string_view kRemovalHead = "remove@/de";

constexpr int32_t kStorageEventKind = 2;
constexpr uint16_t kDiskInsertedCode = 6;
constexpr uint16_t kDiskRemovedCode = 5;
constexpr int32_t kPromptInserted = 25;
constexpr int32_t kPromptRemoved = 26;

bool HasSignature(const DiskSector& sector)
{
    for (const FileSystemSignature& signature : kFileSystemSignatures)
        if (std::memcmp(sector.data() + signature.offset, signature.text.data(), signature.text.size()) == 0)
            return true;
    return false;
}

// The whole device, else its first partition that opens (later ones are not tried).
bool DiskHasFileSystem(BlockDevices& disks, const std::string& device)
{
    DiskSector sector{};
    // A device that cannot be read ends the search here, so its partitions are not tried.
    if (!disks.ReadFirstSector(device, sector))
        return false;
    if (HasSignature(sector))
        return true;
    for (int partition = 1; partition <= kLastPartition; ++partition)
        if (disks.ReadFirstSector(device + std::to_string(partition), sector))
            return HasSignature(sector);
    return false;
}

void SendStorageEvent(TaskManager& tasks, uint16_t code)
{
    TaskEvent event{};
    event.kind = kStorageEventKind;
    event.eventCode = code;
    tasks.SendEvent(task_id::kStorage, &event, 0);
}

}  // namespace

int ProbeUDisk(bool removed, BlockDevices& disks, SysRunState& state, SysMutex& mutex)
{
    {
        const std::lock_guard lock(mutex);
        if (removed) {
            state.SetUDiskPresent(0);
            state.RequestRedraw();
            return 0;
        }
        // A disk already marked present is not probed again; only a removal clears the flag first.
        if (state.GetUDiskPresent() == 1)
            return 0;
    }
    // The mutex is free during this loop, because up to 26 devices are read and the main loop must
    // not wait for them.
    bool present = false;
    for (char letter = 'a'; letter <= 'z' && !present; ++letter)
        present = DiskHasFileSystem(disks, std::string("/dev/sd") + letter);

    const std::lock_guard lock(mutex);
    state.SetUDiskPresent(present ? 1 : 0);
    state.RequestRedraw();
    return 0;
}

bool HotPlugListener::Start(CommandRunner& runner)
{
    if (!events_.Open())
        return false;
    SystemPrintfOn(runner, "echo 0 4 0 7 > /proc/sys/kernel/printk ");
    return true;
}

void HotPlugListener::Step()
{
    std::array<char, kEventHeadBytes> head{};
    const size_t got = events_.Receive(head, kEventWaitMs);
    if (got == 0)
        return;
    // The buffer holds ten bytes, the length of kRemovalHead, so only the start of the message is
    // compared. A shorter message cannot match and leads to a probe.
    const bool removed = std::string_view(head.data(), got) == kRemovalHead;
    ProbeUDisk(removed, disks_, state_, mutex_);
}

void HotPlugListener::Run(CommandRunner& runner)
{
    if (!Start(runner))
        return;
    for (;;)
        Step();
}

void UDiskNotice::Check(SysRunState& state, TaskManager& tasks, PromptMessages& prompts)
{
    const int16_t present = state.GetUDiskPresent();
    // Only a change between 0 and 1 is announced; a repeated value sends nothing. lastSeen_ starts
    // at 0, so a disk found before the first check is announced too.
    if (present == 1 && lastSeen_ == 0) {
        SendStorageEvent(tasks, kDiskInsertedCode);
        prompts.Show(kPromptInserted);
    } else if (present == 0 && lastSeen_ == 1) {
        SendStorageEvent(tasks, kDiskRemovedCode);
        prompts.Show(kPromptRemoved);
    }
    lastSeen_ = present;
}
