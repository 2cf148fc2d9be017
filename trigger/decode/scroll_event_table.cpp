// The select knob over the shown event table: the selected entry moves within the list of
// the decoded bus, and the acquisition core gets it as the decode length.

#include <algorithm>

#include "acquisition/capture/dso_core.h"
#include "acquisition/capture/dso_core.h"
#include "framework/menu/menu_keys.h"
#include "trigger/page/trigger_page.h"

namespace type = trigger_type;

int32_t TaskForTrigger::ScrollEventTable(KeyArg key)
{
    const DecodeTables& tables = *decodeTables_;
    const int busType = DecodedBusType();
    const auto bounded = [](const auto& list) { return std::clamp<int>(list.count, 0, static_cast<int>(list.rows.size())); };
    const int count = busType == type::kI2c   ? bounded(tables.i2c)
                      : busType == type::kCan ? bounded(tables.can)
                      : busType == type::kLin ? bounded(tables.lin)
                                              : bounded(tables.events);
    if (count == 0)
        return -1;
    int32_t& scroll = decodeTables_->scroll;
    if (key.code == menu_key::kSelectLeft)
        scroll = std::max(std::min(scroll, count - 1) - 1, 0);
    else if (key.code == menu_key::kSelectRight)
        scroll = std::min(scroll + 1, count - 1);
    services_.core.SetDecodeLength(static_cast<uint32_t>(scroll));
    return scroll;
}
