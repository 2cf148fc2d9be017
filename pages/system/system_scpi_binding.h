#pragma once
// The SYSTEM commands are plain functions: they reach their page through this binding, which
// the page holds as a member, so the page is bound from its construction to its destruction.
// The handlers run as SCPI jobs, under _SysMutex, and so does everything they keep here.

#include <array>

#include "pages/system/system_knob_accumulator.h"
#include "pages/system/system_scpi_keys.h"

class TaskForSystem;

class SystemScpiBinding {
public:
    explicit SystemScpiBinding(TaskForSystem& page);
    ~SystemScpiBinding();
    SystemScpiBinding(const SystemScpiBinding&) = delete;
    SystemScpiBinding& operator=(const SystemScpiBinding&) = delete;

    TaskForSystem& Page() { return page_; }
    KnobAccumulator& Knob(size_t slot) { return knobs_.at(slot); }

private:
    TaskForSystem& page_;
    std::array<KnobAccumulator, kAccumulatedKeys> knobs_{};
};

// The binding of the page that exists, or null before it is built and after it is gone.
SystemScpiBinding* BoundSystemScpi();
