/*
 * Runs numbered hardware commands by looking their id up in a table of static handlers, at once
 * through Execute or later through Post and Drain. Bind has to succeed first, since it fills the
 * context those paths hand to the handlers. ExecuteOn uses its caller's context instead and leaves
 * the queue alone. All of them end in RunHandler, which does no checks of its own, so the range of
 * the id and the context are tested before it is called.
 */
#include "acquisition/hw_commands/hw_cmd_queue.h"

#include "core/fpga/fpga_bus.h"
#include "core/state/sys_run_state.h"

namespace {

using Handler = int (*)(const HwCmdContext&, const HwCommand&);

// The position is the command id, so the order must match the hw_cmd constants. The nullptr at
// slot 8 keeps id 9 on OnAcquireType and the ids after it in line.
constexpr std::array<Handler, HwCmdQueue::kHandlerSlots> kHandlers = {
    &HwCmdQueue::OnChannelOnOff, &HwCmdQueue::OnChannelRefresh, &HwCmdQueue::OnCoupling,
    &HwCmdQueue::OnBwLimit,      &HwCmdQueue::OnVernier,        &HwCmdQueue::OnProbe,
    &HwCmdQueue::OnInvert,       &HwCmdQueue::OnUnit,           nullptr,
    &HwCmdQueue::OnAcquireType,  &HwCmdQueue::OnZoom,           &HwCmdQueue::OnHorizontalWord,
    &HwCmdQueue::OnKeepWindow,   &HwCmdQueue::OnReg118,         &HwCmdQueue::OnXyMode,
    &HwCmdQueue::OnRefreshMode,  &HwCmdQueue::OnResetTraces,    &HwCmdQueue::OnTriggerApply,
    nullptr,                     nullptr,
};

// Ids up to here are accepted by Execute; those past the handler slots do nothing.
constexpr uint32_t kLastAcceptedId = 49;

bool Complete(const HwCmdResources& r)
{
    return r.vertical && r.horizontal && r.trigger && r.state && r.bus && r.sequences && r.drawer && r.clock;
}

bool Usable(const HwCmdContext* ctx)
{
    return ctx && ctx->resources && ctx->runInfo && Complete(*ctx->resources);
}

}  // namespace

// The context points at the object's own copy of the table, so the caller's table may go away
// afterwards. A failed call leaves an earlier binding as it was.
int HwCmdQueue::Bind(const HwCmdResources* resources, _SysRunInfo* runInfo)
{
    if (!resources || !runInfo || !Complete(*resources))
        return -1;
    resources_ = *resources;
    context_ = {&resources_, runInfo};
    return 0;
}

int HwCmdQueue::Execute(const HwCommand& command)
{
    if (command.id > kLastAcceptedId || !Usable(&context_))
        return -1;
    if (command.id >= kHandlerSlots)
        return 0;
    return RunHandler(context_, command.id, command);
}

int HwCmdQueue::Post(const HwCommand& command)
{
    if (command.id >= kHandlerSlots)
        return -1;
    // last_ is the index of the newest record, -1 when empty. With 50 records it is 49, so 49 + 1
    // reaches the capacity and the queue is run before the new record is stored.
    if (last_ + 1 >= kCapacity)
        Drain();
    records_[static_cast<size_t>(++last_)] = command;
    return 0;
}

int HwCmdQueue::Drain()
{
    if (last_ < 0)
        return -1;
    // Re-read the end each time: a handler may post behind the records being run.
    for (int i = 0; i <= last_; ++i) {
        const HwCommand& record = records_[static_cast<size_t>(i)];
        // Without a usable context the records are skipped and then cleared, and Drain still
        // returns 0. Handler results are dropped here, unlike in Execute.
        if (record.id < kHandlerSlots && Usable(&context_))
            RunHandler(context_, record.id, record);
    }
    Clear();
    return 0;
}

void HwCmdQueue::Clear()
{
    records_.fill(HwCommand{});
    last_ = -1;
}

// The handler is chosen by the id argument; command.id is not looked at.
int HwCmdQueue::ExecuteOn(const HwCmdContext* context, uint32_t id, const HwCommand& command)
{
    if (id >= kHandlerSlots || !Usable(context))
        return -1;
    return RunHandler(*context, id, command);
}

int HwCmdQueue::RunHandler(const HwCmdContext& ctx, uint32_t id, const HwCommand& command)
{
    const Handler handler = kHandlers[id];
    return handler ? handler(ctx, command) : 0;
}

void HwCmdQueue::Restart(const HwCmdContext& ctx)
{
    ctx.resources->state->ClearSettledFlag();
    ctx.resources->bus->ResetAcquire();
}
