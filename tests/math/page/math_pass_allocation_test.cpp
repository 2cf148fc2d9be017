// The MATH and LOGic passes run every main-loop pass and take no memory from the heap. This
// binary counts every allocation.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "core/state/source_ids.h"
#include "page/math_page_fixture.h"

namespace {

std::atomic<size_t> allocations{0};

}  // namespace

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

TEST_F(MathPageTest, TheMathAndLogicPassesAllocateNothing)
{
    Locked([&] { rig_.vertical.SetChOnOff(source_id::kCh1, 1); });
    for (const char* mode : {"MATH", "LOGic"}) {
        Command("FUNCtion:MATH:MODE", mode);
        Locked([&] {
            page_.DataProcess();
            page_.DataProcess();
        });
        const size_t before = allocations.load();
        Locked([&] { page_.DataProcess(); });
        EXPECT_EQ(allocations.load(), before) << mode;
    }
}

}  // namespace
