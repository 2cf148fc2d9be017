#pragma once
// The real SCPI engine, its queues, the TCP server on a free port, the parameter store on a
// simulated EEPROM and the task manager, for tests that drive pages over TCP. One per test
// process: the engine's detached threads use it until the process ends.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/fpga/sem_lock.h"
#include "core/store/param_store.h"
#include "framework/scpi/scpi.h"
#include "framework/tasks/task_manager.h"
#include "platform/clock.h"
#include "platform/sim/devices/sim_eeprom.h"
#include "remote/tcp_scpi_server.h"

class ScpiServiceRig {
public:
    // dir holds the queues' keys and the settings image.
    ScpiServiceRig(const std::filesystem::path& dir, int semKey, const std::filesystem::path& eepromFile);

    // Registers a page and its command table under _SysMutex; false when it was refused.
    bool RegisterPage(int32_t id, const char* name, task& page, const ScpiCommandRow* table);
    // Starts the TCP server and the engine's loop; call once every page is registered.
    void Start();

    uint16_t Port() const { return port_; }
    scpi& Engine() { return engine_; }
    TaskManager& Tasks() { return *tasks_; }

private:
    const uint16_t port_;
    MonotonicClock clock_;
    SemLock menuLock_;
    SimEeprom eeprom_;
    std::unique_ptr<ParamStore> params_;
    std::unique_ptr<TaskManager> tasks_;
    scpi engine_;
    TcpScpiServer server_;
};
