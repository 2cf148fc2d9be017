// The trigger page's settings as the trigger box reads them.

#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"

namespace sf = state_field;

uint16_t SysRunState::GetTrigSlope() const { return Get(sf::kTrigSlope); }
uint16_t SysRunState::GetTrigWhen() const { return Get(sf::kTrigWhen); }

uint16_t SysRunState::GetTrigEdge(int index) const
{
    // Only index 1 selects the second edge; any other value, negative ones included, reads the
    // first.
    return index == 1 ? Get(sf::kTrigSecondEdge) : Get(sf::kTrigFirstEdge);
}

double SysRunState::GetTrigSlewRate(int index) const
{
    // Checked before the cast, since a negative index would become a huge size_t.
    if (index < 0 || index > 1)
        return 0.0;
    return Get(sf::kTrigSlewRates.At(static_cast<size_t>(index)));
}
