/*
 * Puts the SCPI service together and runs it. The constructor builds the store and then the task
 * manager, whose hook passes each page's command table on to the engine. Pages are registered
 * next, and Start launches the engine's loop on a detached thread, so the rig must stay alive and
 * in place from then on.
 */
#include "remote/scpi_service_rig.h"

#include <cstring>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/state/sys_mutex.h"
#include "support/scpi_tcp_client.h"

ScpiServiceRig::ScpiServiceRig(const std::filesystem::path& dir, int semKey, const std::filesystem::path& eepromFile)
    : port_(FreeTcpPort()),
      menuLock_(semKey),
      eeprom_(eepromFile, SimEepromFault::None),
      engine_(dir, clock_, 0),
      server_(engine_, clock_, port_)
{
    // The store reports on the console how it opened; the tests don't need that.
    testing::internal::CaptureStdout();
    params_ = std::make_unique<ParamStore>(eeprom_, (dir / "i2c.dat").string());
    testing::internal::GetCapturedStdout();
    tasks_ = std::make_unique<TaskManager>(menuLock_, *params_);
    tasks_->BindHooks({[this](int32_t id, const ScpiCommandRow* table) { engine_.RegisterTable(id, table); }, {}});
}

bool ScpiServiceRig::RegisterPage(int32_t id, const char* name, task& page, const ScpiCommandRow* table)
{
    TaskTableRow row{id, {}, &page, table};
    // Copies at most size - 1 characters into the zeroed name, so a longer name is cut but still
    // ends in a null.
    std::strncpy(row.name, name, sizeof(row.name) - 1);
    TaskMessage start{};
    start.code = task_code::kInitialise;
    const std::lock_guard lock(_SysMutex());
    return tasks_->Register(row, start) == id;
}

void ScpiServiceRig::Start()
{
    engine_.AddTransportStarter([this](scpi&) { server_.StartServe(); });
    std::thread([this] { engine_.ScpiLoopFunc(); }).detach();
}
