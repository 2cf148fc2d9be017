#pragma once
// The narrow view of the pages' menu items that the system state mirrors into its fields.

#include <cstdint>
#include <optional>

class MenuValueSource {
public:
    virtual ~MenuValueSource() = default;
    // Whether the page is registered and has its menu items.
    virtual bool HasMenuItems(int pageId) const = 0;
    // The current value of item `itemIndex` (menu page itemIndex / 7, row itemIndex % 7);
    // nothing when the page has no such item.
    virtual std::optional<int32_t> ItemValue(int pageId, int itemIndex) const = 0;
};
