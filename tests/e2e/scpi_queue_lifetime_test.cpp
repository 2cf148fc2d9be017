// The SCPI message queues live as long as the instance: a clean stop removes them, so starts
// and stops of one working directory leave nothing behind in the system.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "e2e/scopeapp_fixture.h"
#include "support/scpi_queues.h"
#include "support/wait_until.h"

namespace {

// The queues "ipcs -q" lists under the instance's two keys.
int InstanceQueues(const ScopeAppInstance& scope)
{
    std::set<std::string> keys;
    for (const char* folder : {"Data/Scpi", "Data/Web"}) {
        char key[16];
        std::snprintf(key, sizeof(key), "0x%08x", static_cast<unsigned>(ScpiQueueKey(scope.WorkDir(), folder)));
        keys.insert(key);
    }
    const ChildResult listed = RunToEnd({"/usr/bin/ipcs", "-q"}, scope.WorkDir());
    std::istringstream lines(listed.out);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string key;
        if (fields >> key && keys.contains(key))
            ++count;
    }
    return count;
}

TEST(ScpiQueueLifetime, StartsAndStopsLeaveNoQueueBehind)
{
    // Each cycle costs well under a second; twenty show that nothing piles up.
    constexpr int kCycles = 20;
    constexpr int kQueuesOfARunningInstance = 2;
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(scope.Start()) << scope.Stderr();
        ASSERT_TRUE(WaitUntil([&] { return InstanceQueues(scope) == kQueuesOfARunningInstance; }, 5000));
        ASSERT_EQ(scope.Stop(), 0);
        ASSERT_EQ(InstanceQueues(scope), 0);
    }
}

}  // namespace
