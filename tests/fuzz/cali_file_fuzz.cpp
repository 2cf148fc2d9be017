// The calibration file as a reload takes it: read up to the block's size into the cleared
// block, then the coefficient check and the derived ratios, with and without the repair flag.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/store/cali_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool forceRepair = (data[0] & 1) != 0;
    CaliData cali;
    cali.Clear();
    std::copy_n(data + 1, std::min(size - 1, cali.Bytes().size()), cali.Bytes().begin());
    CheckAndDeriveCaliData(cali, forceRepair);
    return 0;
}
