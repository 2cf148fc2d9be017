#pragma once
// The transport targets post to the remote tests' engine rig. Each input ends with the engine
// idle and the test pages' log empty, so no job of one input runs into the next and the log
// does not grow over a long run.

#include <cstdlib>
#include <mutex>

#include "framework/scpi/scpi.h"
#include "remote/scpi_tcp_rig.h"
#include "remote/scpi_test_pages.h"

inline void AwaitEngineIdle()
{
    scpi& engine = ScpiRigEngine();
    // The worker runs jobs in posting order: once this one ended, every earlier one had.
    const int id = engine.SendText(1, "*OPC?\n");
    if (id <= 0 || engine.WaitForRequest(id, kScpiRequestCapMs) != ScpiWait::Reply)
        std::abort();
    engine.ReleaseReply(id);
    const std::lock_guard lock(PageLog().mutex);
    PageLog().setters.clear();
    PageLog().loadedBlocks.clear();
}
