#pragma once
// What every SCPI transport does with a message its framer completed: records the lock
// owner for "SYSTem:LOCK ON", posts the message by its kind, and keeps the request only when
// a reply is awaited (a line holding '?').

#include <cstdint>
#include <optional>
#include <span>

#include "framework/scpi/scpi_queues.h"

class scpi;

// The request id of a posted query: the caller collects its reply and releases it once. For
// anything else the request is released here and nothing is returned, as for a failed post.
std::optional<int> ForwardScpiMessage(scpi& engine, uint32_t mtype, uint32_t lockOwner, ScpiMessageKind kind,
                                      std::span<const uint8_t> bytes);
