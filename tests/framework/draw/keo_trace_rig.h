/*
 * Extends the drawing rig with a system state, a manual clock and eleven trace buffers that tests
 * fill by hand. The constructor writes the two palette pictures, hands the cache their catalog,
 * then connects the state and traces to the drawer. Tests reach the drawer's input through Set for
 * trace codes and Put for raw state fields.
 */
#pragma once
// A drawer wired to a system state and to traces the test writes. At brightness 40 CH1's
// palette entry i is 0x030000 | i and CH2's 0x040000 | i, so every colour shows its index.

#include <array>
#include <cstring>
#include <memory>

#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/image_cache.h"
#include "framework/draw/trace_buffer_source.h"
#include "keo_draw_rig.h"
#include "picture_files.h"
#include "platform/clock.h"

class FakeTraces : public TraceBufferSource {
public:
    // The first kTraceColumns bytes of a source hold the low codes and the second half the high
    // codes, so column i uses bytes i and i + kTraceColumns.
    std::array<std::array<uint8_t, 2 * kTraceColumns>, 11> traces{};
    const uint8_t* GetTraceBuffer(int source) const override
    {
        return source >= 0 && source < 11 ? traces[static_cast<size_t>(source)].data() : nullptr;
    }
    // Both codes of column i.
    void Set(int source, int column, uint8_t low, uint8_t high)
    {
        traces[static_cast<size_t>(source)][static_cast<size_t>(column)] = low;
        traces[static_cast<size_t>(source)][static_cast<size_t>(column) + kTraceColumns] = high;
    }
};

inline uint32_t Ch1Entry(uint32_t index) { return 3u << 16 | index; }
inline uint32_t Ch2Entry(uint32_t index) { return 4u << 16 | index; }

struct KeoTraceRig : KeoDrawRig {
    KeoTraceRig()
    {
        // Subtracting 169 turns id 172 into red byte 3 and id 173 into 4, matching Ch1Entry and
        // Ch2Entry.
        for (uint32_t id = 172; id <= 173; ++id) {
            TestPicture gradient{256, 1, {}};
            for (uint32_t i = 0; i < 256; ++i)
                gradient.pixels.push_back((id - 169) << 16 | i);
            files.Write(static_cast<int>(id), gradient);
        }
        drawer->Init(nullptr, &cache, nullptr);
        cache.SetCatalog(files.Catalog());
        drawer->SetWaveBrightness(40);
        drawer->SetTraceInputs(state.get(), &traces);
        for (int source = 0; source < 11; ++source)
            state->SetSourceWindow(source, 233, 400);
    }

    template <typename T>
    void Put(LeField<T> field, T value)
    {
        // The bytes go in at the field's offset in host order, past any setter of the state. T is
        // deduced from both arguments, so the value must have exactly the field's type.
        std::memcpy(info->bytes.data() + field.offset, &value, sizeof value);
    }

    PictureFiles files{174};
    ImageCache cache;
    ManualClock clock;
    // Declared before state, which is constructed from a reference to this block and to the clock
    // above.
    std::unique_ptr<_SysRunInfo> info = std::make_unique<_SysRunInfo>();
    std::unique_ptr<SysRunState> state = std::make_unique<SysRunState>(*info, clock);
    FakeTraces traces;
};
