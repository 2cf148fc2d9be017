#include "acquisition/auto_setup/auto_setup.h"
#include "core/panel/front_panel.h"
#include "pages/system/system_page.h"

void TaskForSystem::RunAutoSetKey()
{
    if (!autoSetup_)
        return;
    // Init leaves the record unset; the run works on the instrument's own one.
    autoSetup_->RunInfo = &services_.runInfo;
    ::AutoSetup(autoSetup_.get());
    AutoSetupRestoreCh(autoSetup_.get());
    services_.panel.FlushInput();
}
