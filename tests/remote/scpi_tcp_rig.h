#pragma once
// The real SCPI engine, its queues and the TCP server on a free port, with the test pages
// registered through the task manager: one per test process, built on first use. At exit
// its queues, folder and semaphore are removed.

#include <cstdint>

class scpi;

uint16_t ScpiRigPort();
scpi& ScpiRigEngine();
