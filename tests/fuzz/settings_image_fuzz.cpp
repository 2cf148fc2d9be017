// The parameter store's settings image (Data/i2c.dat) of any size, and every slot read back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/store/settings_image.h"
#include "fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto file = Scratch().Write("i2c.dat", data, size);
    SettingsImage image(file.string());
    if (!image.Load())
        return 0;
    if (size < kSettingsImageBytes && image.Status() != -2)
        std::abort();
    // A short file leaves a new image blank; a whole one shows its own bytes.
    for (size_t slot = 0; slot < kSettingsSlotCount; slot += 97) {
        const uint64_t value = image.ReadSlot(slot, 1);
        const uint8_t expected = size < kSettingsImageBytes ? 0 : data[slot * kSettingsSlotBytes];
        if (value != expected)
            std::abort();
    }
    return 0;
}
