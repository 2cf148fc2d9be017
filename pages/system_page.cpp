/*
 * Constructs the page around the acquisition services and factory information it is handed; its
 * state queries answer 0 and its setup calls change nothing.
 */
#include "pages/system_page.h"

#include "pages/factory_info.h"

TaskForSystem::TaskForSystem(const AcquisitionServices& services, FactoryInfo& factory)
    : services_(services), factory_(factory)
{
}

TaskForSystem::~TaskForSystem() = default;

void TaskForSystem::SetDefault() {}
void TaskForSystem::Init() {}
void TaskForSystem::NotifyChannelPage(int32_t) {}
int32_t TaskForSystem::GetNavLedStates() const { return 0; }
int32_t TaskForSystem::IsRunStopped() const { return 0; }
