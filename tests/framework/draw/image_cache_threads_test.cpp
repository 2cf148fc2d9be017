#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "framework/draw/image_cache.h"
#include "picture_files.h"

namespace {

// Eight threads ask for the same pictures at once: each picture is loaded once and every
// thread gets the same slot and pixels. Run under ThreadSanitizer as well.
TEST(ImageCacheThreads, FirstLoadsRaceToOnePicture)
{
    constexpr int kThreads = 8;
    constexpr int kPictures = 12;
    PictureFiles files(kPictures);
    for (int id = 0; id < kPictures; ++id)
        files.Write(id, SolidPicture(40 + id, 30, 0x010101u * static_cast<uint32_t>(id + 1)));
    ImageCache cache;
    cache.SetCatalog(files.Catalog());

    std::array<std::array<const PictureSlot*, kPictures>, kThreads> slots{};
    std::array<std::array<const uint32_t*, kPictures>, kThreads> pixels{};
    std::array<std::array<uint32_t, kPictures>, kThreads> lastPixels{};
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
            }
            for (int i = 0; i < kPictures; ++i) {
                // Half the threads walk the ids backwards so that first loads meet.
                const int id = t % 2 ? kPictures - 1 - i : i;
                const PictureSlot* slot = cache.Get(static_cast<uint32_t>(id));
                slots[t][id] = slot;
                pixels[t][id] = slot ? slot->pixels : nullptr;
                lastPixels[t][id] = slot ? slot->pixels[slot->width * slot->height - 1] : 0;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    for (int id = 0; id < kPictures; ++id) {
        ASSERT_NE(slots[0][id], nullptr) << id;
        for (int t = 0; t < kThreads; ++t) {
            EXPECT_EQ(slots[t][id], slots[0][id]) << "thread " << t << " id " << id;
            EXPECT_EQ(pixels[t][id], pixels[0][id]) << "thread " << t << " id " << id;
            EXPECT_EQ(lastPixels[t][id], 0x010101u * static_cast<uint32_t>(id + 1)) << "thread " << t << " id " << id;
        }
    }
}

}  // namespace
