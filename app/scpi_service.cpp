#include "app/scpi_service.h"

#include <filesystem>
#include <thread>

#include "core/never_destroyed.h"
#include "framework/scpi.h"
#include "platform/clock.h"
#include "remote/tcp_scpi_server.h"

void StartScpiService(int64_t startDelayMs, uint16_t tcpPort)
{
    // The engine's and the transports' threads run until the process ends, so neither the
    // engine nor the clock they wait on is ever destroyed.
    static NeverDestroyed<MonotonicClock> clock;
    static NeverDestroyed<scpi> engine(std::filesystem::path{}, *clock, startDelayMs);
    engine->AddTransportStarter([tcpPort](scpi& started) { StartTcpScpiServer(started, *clock, tcpPort); });
    std::thread([] { engine->ScpiLoopFunc(); }).detach();
}
