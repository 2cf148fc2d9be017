#pragma once
// The dispatcher bound to the real vertical and horizontal systems, trigger control and screen
// drawer on the simulated board; what the commands send is read back from the write log.

#include <memory>

#include "acquisition/horizontal/xsystem.h"
#include "acquisition/hw_commands/hw_cmd_queue.h"
#include "acquisition/vertical/vertical_rig.h"
#include "framework/draw/keo_draw.h"

class HwCmdRig {
public:
    HwCmdRig()
    {
        rig.resources.horizontal = &xsystem;
        rig.LoadBothChannelsAt1V();
        rig.core.Init(&rig.board.bus, rig.info.get());
        xsystem.LoadXsystem(&rig.resources, rig.info.get());
        resources = {&rig.vertical, &xsystem, &rig.trigger, &rig.state, &rig.board.bus,
                     &rig.board.seq, drawer.get(), &rig.board.clock};
        queue.Bind(&resources, rig.info.get());
    }

    // The writes of one command, and its result.
    RegWrites Run(const HwCommand& command, int* result = nullptr)
    {
        const size_t first = rig.board.WriteCount();
        const int r = queue.Execute(command);
        if (result)
            *result = r;
        return rig.board.WritesSince(first);
    }

    // Traces on screen, so a reset shows as an emptied raster.
    static void FillRaster() { DisplayRaster.fill(0x11); }
    static bool RasterCleared()
    {
        for (const uint8_t cell : DisplayRaster)
            if (cell != 0)
                return false;
        return true;
    }

    VerticalRig rig;
    PrivateSemKey drawerKey;
    std::unique_ptr<keo_draw> drawer = std::make_unique<keo_draw>(drawerKey.Key());
    Xsystem xsystem{rig.board.key.Key()};
    HwCmdResources resources;
    HwCmdQueue queue;
};
