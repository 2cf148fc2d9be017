/*
 * Keeps one SCPI service with three fake pages for the whole test process and gives out its port
 * and engine. The first call to either function builds it: files and semaphore key, then the
 * service, the pages and the start of its threads.
 */
#include "remote/scpi_tcp_rig.h"

#include <cstdio>
#include <mutex>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "core/util/never_destroyed.h"
#include "framework/scpi/scpi.h"
#include "remote/scpi_service_rig.h"
#include "remote/scpi_test_pages.h"
#include "support/fake_page.h"
#include "support/private_sem_key.h"
#include "support/scpi_queues.h"
#include "support/temp_dir.h"

namespace {

// What the rig leaves on the machine; removed when the process exits.
struct RigFiles {
    // Runs before the members are destroyed, so the folder still exists while its queues are
    // removed.
    ~RigFiles() { RemoveScpiQueues(dir.Path()); }
    TempDir dir;
    PrivateSemKey semKey;
};

class Rig {
public:
    explicit Rig(const RigFiles& files) : service_(files.dir.Path(), files.semKey.Key(), files.dir.Path() / "eeprom.bin")
    {
        // The chain stops at the first page refused, so the later ones are not registered either.
        // The rig starts all the same.
        const bool registered = service_.RegisterPage(0, "SYSTEM", system_, kTestSystemTable) &&
                                service_.RegisterPage(6, "CH1", ch1_, kTestCh1Table) &&
                                service_.RegisterPage(7, "CH2", ch2_, kTestCh2Table);
        if (!registered)
            std::fprintf(stderr, "test rig: a test page did not register\n");
        service_.Engine().SetSetupLoader([](std::span<const uint8_t> block) {
            // The loader and the tests use the log from different threads, hence the lock.
            const std::lock_guard lock(PageLog().mutex);
            PageLog().loadedBlocks.emplace_back(block.begin(), block.end());
        });
        service_.Start();
    }

    uint16_t Port() const { return service_.Port(); }
    scpi& Engine() { return service_.Engine(); }

private:
    ScpiServiceRig service_;
    // Must stay above the pages, which are constructed with it.
    std::vector<std::string> pageLog_;
    FakePage system_{pageLog_};
    FakePage ch1_{pageLog_};
    FakePage ch2_{pageLog_};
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
