#pragma once
// The serial-bus rows of the Trigger page's command table.

#include <cstddef>
#include <span>

#include "framework/scpi/scpi_command_row.h"

inline constexpr size_t kSerialBusRowCount = 80;

// The "SBUS" rows and the bus keys, in table order.
std::span<const ScpiCommandRow> SerialBusRows();

// SBUS:DATA?: the decoded rows as a block, once there are any; silent while the bus row is off
// or when none came within the wait.
void SerialBusDataQuery(const uint16_t[2], const char*);
