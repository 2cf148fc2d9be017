/*
 * Reads up to 512 bytes from the start of a device or disk image. The sector is cleared first, so
 * an image of 300 bytes leaves bytes 300 to 511 zero.
 */
#include "platform/block_devices.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/board_path.h"
#include "platform/unique_fd.h"

bool BoardBlockDevices::ReadFirstSector(const std::string& device, DiskSector& sector)
{
    sector.fill(0);
    const UniqueFd fd(::open(BoardPath(device).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen())
        return false;
    size_t done = 0;
    while (done < sector.size()) {
        const ssize_t got = ::read(fd.Get(), sector.data() + done, sector.size() - done);
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return true;
}
