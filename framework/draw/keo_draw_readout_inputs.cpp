// What the readouts read: their bound inputs, the clock and the acquisition they show.

#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"
#include "platform/clock.h"

bool keo_draw::HasReadoutInputs() const
{
    return state_ != nullptr && inputs_.vertical != nullptr && inputs_.horizontal != nullptr &&
           inputs_.trigger != nullptr;
}

int64_t keo_draw::NowMs() const { return screen_.clock ? screen_.clock->NowMs() : MonotonicMilliseconds(); }

int keo_draw::ActiveAcquisition() const
{
    return state_ != nullptr && state_->IsMultiScope() && state_->GetActiveRecordSel() == 1 ? 1
                                                                                                                  : 0;
}
