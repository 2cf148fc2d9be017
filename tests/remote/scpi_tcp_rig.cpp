#include "remote/scpi_tcp_rig.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/never_destroyed.h"
#include "core/param_store.h"
#include "core/sem_lock.h"
#include "core/sys_mutex.h"
#include "framework/fake_page.h"
#include "framework/scpi.h"
#include "framework/task_manager.h"
#include "platform/clock.h"
#include "platform/sim/sim_eeprom.h"
#include "remote/scpi_test_pages.h"
#include "remote/tcp_scpi_server.h"
#include "support/private_sem_key.h"
#include "support/scpi_queues.h"
#include "support/scpi_tcp_client.h"
#include "support/temp_dir.h"

namespace {

// What the rig leaves on the machine; removed when the process exits.
struct RigFiles {
    ~RigFiles() { RemoveScpiQueues(dir.Path()); }
    TempDir dir;
    PrivateSemKey semKey;
};

class Rig {
public:
    explicit Rig(const RigFiles& files)
        : port_(FreeTcpPort()),
          menuLock_(files.semKey.Key()),
          eeprom_(files.dir.Path() / "eeprom.bin", SimEepromFault::None),
          engine_(files.dir.Path(), clock_, 0),
          server_(engine_, clock_, port_)
    {
        testing::internal::CaptureStdout();
        params_ = std::make_unique<ParamStore>(eeprom_, (files.dir.Path() / "i2c.dat").string());
        testing::internal::GetCapturedStdout();
        tasks_ = std::make_unique<TaskManager>(menuLock_, *params_);
        tasks_->BindHooks({[this](int32_t id, const ScpiCommandRow* table) { engine_.RegisterTable(id, table); }, {}});
        {
            const std::lock_guard lock(_SysMutex());
            Register(0, "SYSTEM", system_, kTestSystemTable);
            Register(6, "CH1", ch1_, kTestCh1Table);
            Register(7, "CH2", ch2_, kTestCh2Table);
        }
        engine_.SetSetupLoader([](std::span<const uint8_t> block) {
            const std::lock_guard lock(PageLog().mutex);
            PageLog().loadedBlocks.emplace_back(block.begin(), block.end());
        });
        engine_.AddTransportStarter([this](scpi&) { server_.StartServe(); });
        std::thread([this] { engine_.ScpiLoopFunc(); }).detach();
    }

    uint16_t Port() const { return port_; }
    scpi& Engine() { return engine_; }

private:
    void Register(int32_t id, const char* name, task& page, const ScpiCommandRow* table)
    {
        TaskTableRow row{id, {}, &page, table};
        std::strncpy(row.name, name, sizeof(row.name) - 1);
        TaskMessage start{};
        start.code = task_code::kInitialise;
        if (tasks_->Register(row, start) != id)
            std::fprintf(stderr, "test rig: page %d did not register\n", id);
    }

    const uint16_t port_;
    MonotonicClock clock_;
    SemLock menuLock_;
    SimEeprom eeprom_;
    std::unique_ptr<ParamStore> params_;
    std::unique_ptr<TaskManager> tasks_;
    std::vector<std::string> pageLog_;
    FakePage system_{pageLog_};
    FakePage ch1_{pageLog_};
    FakePage ch2_{pageLog_};
    scpi engine_;
    TcpScpiServer server_;
};

Rig& TheRig()
{
    static RigFiles files;
    // Detached threads use the rig until the process ends.
    static NeverDestroyed<Rig> rig(files);
    return *rig;
}

}  // namespace

uint16_t ScpiRigPort() { return TheRig().Port(); }

scpi& ScpiRigEngine() { return TheRig().Engine(); }
