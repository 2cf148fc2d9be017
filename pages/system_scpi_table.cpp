/*
 * Hands out a one-row constant table with static lifetime, so the returned pointer stays valid.
 */
#include "framework/scpi_command_row.h"
#include "pages/system_page.h"

namespace {
constexpr ScpiCommandRow kSystemScpiTable[] = {
    {0, "", nullptr},
};
}  // namespace

const ScpiCommandRow* TaskForSystem::ScpiTable() { return kSystemScpiTable; }
