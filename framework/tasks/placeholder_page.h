#pragma once
// Stands in for a page whose own module is not built yet: it registers under its row's id and
// name, has no menu, ignores every message and event, and offers no SCPI commands. Showing it
// gives an empty soft-key column. The stand-ins that do a little more derive from it.

#include "framework/tasks/no_op_page.h"

class PlaceholderPage : public NoOpPage {};
