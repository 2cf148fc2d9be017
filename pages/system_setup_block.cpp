/*
 * Leaves the setup message untouched and reapplies nothing after a load.
 */
#include "pages/system_page.h"

void TaskForSystem::SaveLoadSetup(TaskMessage*) {}
void TaskForSystem::ReapplyAfterSetupLoad() {}
