// What the readouts read: their bound inputs, the clock and the acquisition they show.

#include "core/sys_run_state.h"
#include "framework/keo_draw.h"
#include "platform/clock.h"

bool keo_draw::HasReadoutInputs() const
{
    return inputs_.state != nullptr && inputs_.vertical != nullptr && inputs_.horizontal != nullptr &&
           inputs_.trigger != nullptr;
}

int64_t keo_draw::NowMs() const { return inputs_.clock ? inputs_.clock->NowMs() : MonotonicMilliseconds(); }

int keo_draw::ActiveAcquisition() const
{
    return inputs_.state != nullptr && inputs_.state->IsMultiScope() && inputs_.state->GetActiveRecordSel() == 1 ? 1
                                                                                                                  : 0;
}
