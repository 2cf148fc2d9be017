/*
 * Exercises a settings store that files values by number in two places: low ids go to a simulated
 * EEPROM file, and ids from 0x8000 go to an image file of fixed-size slots. The fixture gives each
 * test a fresh folder, and a test first writes the image file it wants, then builds the store,
 * because the image is loaded at that moment. After that the tests compare three views of the same
 * put: what the store returns, the raw bytes on disk and the console text. Bus faults, damaged
 * files and parallel threads are brought in to show which of these views may change and which must
 * not.
 */
#include "core/store/param_store.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sim/devices/sim_eeprom.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The byte cases below list these bits from the lowest byte, 0x18, to the highest, 0x40. All eight
// bytes differ, so a swapped order cannot go unnoticed.
constexpr double kPi = 3.141592653589793;  // bits 0x400921FB54442D18

// A file that is missing gives an empty vector, the same as an empty file. The test without a
// whole image relies on this to tell that no file was there.
Bytes ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content, so a shorter vector leaves a shorter file. The stream is a temporary
// that closes at the end of its statement, so the bytes can be read back as soon as this returns.
void WriteFile(const fs::path& file, const Bytes& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A store over a simulated EEPROM file and an image file in a fresh folder. The image
// starts zero-filled, as the working directory is prepared.
class ParamStoreTest : public ::testing::Test {
protected:
    fs::path EepromFile() const { return dir_.Path() / "eeprom.bin"; }
    fs::path ImageFile() const { return dir_.Path() / "Data" / "i2c.dat"; }

    void WriteBlankImage() { WriteFile(ImageFile(), Bytes(kSettingsImageBytes, 0)); }

    // Builds the store and returns what it said on the console.
    std::string MakeStore()
    {
        // GoogleTest allows one stdout capture at a time, so this must not be called while a test
        // has its own capture open.
        testing::internal::CaptureStdout();
        // On a second call the new store is built before the old one is destroyed, so for a moment
        // both exist over the same files.
        store_ = std::make_unique<ParamStore>(eeprom_, ImageFile().string());
        return testing::internal::GetCapturedStdout();
    }

    // The order of these members matters. The folder must exist before the EEPROM's path is built
    // from it, and members are destroyed in reverse, so the store goes first, then the part it
    // works on, then the folder.
    TempDir dir_;
    SimEeprom eeprom_{EepromFile(), SimEepromFault::None};
    std::unique_ptr<ParamStore> store_;
};

// Stored bytes are checked against the whole file: exactly the expected bytes change.
struct FileChange {
    // Counted from the start of the file, which is not the same as the id: in the EEPROM id 300
    // lies at offset 301, and in the image id 0x8001 lies at offset 8.
    size_t offset;
    uint8_t value;
};

// One put with its effect on the file. The read-back may use another type than the put, which
// shows the byte order as well as the value.
struct StoreCase {
    const char* what;
    bool inImage;  // else in the EEPROM file
    std::function<void(ParamStore&)> put;
    // Bytes that keep their old value need no entry: 1.0f in image slot 4 covers offsets 32 to 35,
    // but the first two stay zero, so only 34 and 35 are listed.
    std::vector<FileChange> changes;
    std::function<bool(ParamStore&)> readsBack;
};

// Pins the stored layout. EEPROM ids 0 to 255 sit at the same offset. From id 256 on, the position
// in the second bank is (id - 255) % 256, so id 300 is 45 (file offset 301) and id 511 wraps to 0
// (file offset 256). An image id takes the 8 bytes from (id - 0x8000) * 8, so 0x9FFF starts at
// 65528.
TEST_F(ParamStoreTest, ValuesLandAsTheStoredFormatSaysAndReadBack)
{
    WriteBlankImage();
    MakeStore();
    const size_t slot0x75 = 0x75 * kSettingsSlotBytes;
    // Integers go into the EEPROM high byte first but floats low byte first. So 1.0f, bits
    // 0x3F800000, is stored as 00 00 80 3F and reads back through GetU32 as 0x0000803F. In the
    // image both are little-endian, and the same read gives 0x3F800000.
    const StoreCase cases[] = {
        {"u32 high byte first", false, [](ParamStore& s) { s.PutU32(100, 0x11223344); },
         {{100, 0x11}, {101, 0x22}, {102, 0x33}, {103, 0x44}},
         [](ParamStore& s) { return s.GetU32(100) == 0x11223344; }},
        {"f64 low byte first, from offset 45 of bank 0x51", false, [](ParamStore& s) { s.PutF64(300, kPi); },
         {{301, 0x18}, {302, 0x2D}, {303, 0x44}, {304, 0x54}, {305, 0xFB}, {306, 0x21}, {307, 0x09}, {308, 0x40}},
         [](ParamStore& s) { return s.GetF64(300) == kPi; }},
        {"i16 across the banks: id 256 is offset 1", false, [](ParamStore& s) { s.PutI16(255, 0x1234); },
         {{255, 0x12}, {257, 0x34}},
         [](ParamStore& s) { return s.GetI16(255) == 0x1234; }},
        {"negative i16", false, [](ParamStore& s) { s.PutI16(10, -2); },
         {{10, 0xFF}, {11, 0xFE}},
         [](ParamStore& s) { return s.GetI16(10) == -2; }},
        {"id 511 is offset 0 of bank 0x51", false, [](ParamStore& s) { s.PutU8(511, 0xAB); },
         {{256, 0xAB}},
         [](ParamStore& s) { return s.GetU8(511) == 0xAB; }},
        {"f32 low byte first", false, [](ParamStore& s) { s.PutF32(200, 1.0f); },
         {{200, 0x00}, {201, 0x00}, {202, 0x80}, {203, 0x3F}},
         [](ParamStore& s) { return s.GetU32(200) == 0x0000803F; }},
        {"image u8 takes 16 bits", true, [](ParamStore& s) { s.PutU8(0x8075, 7); },
         {{slot0x75, 7}},
         [](ParamStore& s) { return s.GetU8(0x8075) == 7 && s.GetI16(0x8075) == 7; }},
        {"image u8 over a bigger value clears its second byte", true,
         [](ParamStore& s) { s.PutI16(0x8076, 0x1234); s.PutU8(0x8076, 0xFF); },
         {{0x76 * 8, 0xFF}},
         [](ParamStore& s) { return s.GetU8(0x8076) == 0xFF && s.GetI16(0x8076) == 0xFF; }},
        {"image i16 little-endian", true, [](ParamStore& s) { s.PutI16(0x8001, -2); },
         {{8, 0xFE}, {9, 0xFF}},
         [](ParamStore& s) { return s.GetI16(0x8001) == -2; }},
        {"image u32 little-endian", true, [](ParamStore& s) { s.PutU32(0x8002, 0x11223344); },
         {{16, 0x44}, {17, 0x33}, {18, 0x22}, {19, 0x11}},
         [](ParamStore& s) { return s.GetU32(0x8002) == 0x11223344; }},
        {"image f64 in the last slot", true, [](ParamStore& s) { s.PutF64(0x9FFF, kPi); },
         {{65528, 0x18}, {65529, 0x2D}, {65530, 0x44}, {65531, 0x54},
          {65532, 0xFB}, {65533, 0x21}, {65534, 0x09}, {65535, 0x40}},
         [](ParamStore& s) { return s.GetF64(0x9FFF) == kPi; }},
        {"image f32 little-endian", true, [](ParamStore& s) { s.PutF32(0x8004, 1.0f); },
         {{34, 0x80}, {35, 0x3F}},
         [](ParamStore& s) { return s.GetU32(0x8004) == 0x3F800000; }},
    };
    for (const auto& c : cases) {
        const fs::path file = c.inImage ? ImageFile() : EepromFile();
        // Taken before the put, so it holds what the earlier cases left. A put that disturbs one
        // of their bytes then fails here too.
        Bytes expected = ReadFile(file);
        c.put(*store_);
        // The checked at() turns an offset past the end of the file into a test failure instead of
        // a write outside the vector.
        for (const FileChange& change : c.changes)
            expected.at(change.offset) = change.value;
        EXPECT_EQ(ReadFile(file), expected) << c.what;
        EXPECT_TRUE(c.readsBack(*store_)) << c.what;
    }
    // Image puts go through a neighbouring file with this ending, and none may be left behind once
    // they are done.
    EXPECT_FALSE(fs::exists(ImageFile().string() + ".tmp"));

    // Image reads come from memory: they work with the bus failing, and a new store reads
    // the same values from the file.
    eeprom_.SetFault(SimEepromFault::Nak);
    EXPECT_EQ(store_->GetU8(0x8075), 7);
    eeprom_.SetFault(SimEepromFault::None);
    MakeStore();
    EXPECT_EQ(store_->GetU32(0x8002), 0x11223344u);
    EXPECT_EQ(store_->GetU32(100), 0x11223344u);
}

// A value is refused whole when any of its bytes falls outside the id range. PutU8 answers 255 for
// a refusal, so the cases put 1, which cannot be confused with it.
TEST_F(ParamStoreTest, RefusedIdsStoreNothingAndReadZero)
{
    WriteBlankImage();
    MakeStore();
    // Covers ids 508 to 511. The refused puts at 505 and 510 overlap these ids, so storing even
    // the part that fits would change the snapshot taken next.
    store_->PutU32(508, 0x01020304);  // the last value that fits
    const Bytes eepromBefore = ReadFile(EepromFile());
    const Bytes imageBefore = ReadFile(ImageFile());

    struct Case {
        const char* what;
        std::function<bool(ParamStore&)> refused;
    };
    // The cases sit right at the edges: an f64 at 505 needs ids 505 to 512, one too many, and
    // 0x8000 + 8192 is the first id after the last slot, 0x9FFF. The wider puts return nothing, so
    // their refusal shows only in the zero read and the unchanged files.
    const Case cases[] = {
        {"u8 at 512", [](ParamStore& s) { return s.PutU8(512, 1) == 255 && s.GetU8(512) == 0; }},
        {"u8 below the image", [](ParamStore& s) { return s.PutU8(0x7FFF, 1) == 255 && s.GetU8(0x7FFF) == 0; }},
        {"u32 running past 511", [](ParamStore& s) { s.PutU32(510, 0xAABBCCDD); return s.GetU32(510) == 0; }},
        {"f64 running past 511", [](ParamStore& s) { s.PutF64(505, 2.0); return s.GetF64(505) == 0.0; }},
        {"slot 8192", [](ParamStore& s) { return s.PutU8(0x8000 + 8192, 1) == 255 && s.GetU8(0x8000 + 8192) == 0; }},
        {"last id", [](ParamStore& s) { s.PutF64(0xFFFF, 2.0); return s.GetF64(0xFFFF) == 0.0; }},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(c.refused(*store_)) << c.what;
    EXPECT_EQ(ReadFile(EepromFile()), eepromBefore);
    EXPECT_EQ(ReadFile(ImageFile()), imageBefore);
    EXPECT_EQ(store_->GetU32(508), 0x01020304u);
}

TEST_F(ParamStoreTest, HeldWritesLeaveBothStoresAsTheyWere)
{
    WriteBlankImage();
    MakeStore();
    store_->PutU8(62, 10);
    store_->PutU8(0x8000 + 5, 7);
    const Bytes eepromBefore = ReadFile(EepromFile());
    const Bytes imageBefore = ReadFile(ImageFile());

    store_->HoldWrites(true);
    store_->PutU8(62, 3);
    store_->PutU8(0x8000 + 5, 9);
    // The old values must come back, not just stay in the files: image reads are served from
    // memory, so a held put may not touch that copy either.
    EXPECT_EQ(store_->GetU8(62), 10);
    EXPECT_EQ(store_->GetU8(0x8000 + 5), 7);
    EXPECT_EQ(ReadFile(EepromFile()), eepromBefore);
    EXPECT_EQ(ReadFile(ImageFile()), imageBefore);

    store_->HoldWrites(false);
    store_->PutU8(62, 13);
    EXPECT_EQ(store_->GetU8(62), 13);
}

// ImageStatus tells the two failures apart: -1 when the file cannot be loaded and -2 when it is
// too short. Image ids behave the same in both, and EEPROM ids keep working.
TEST_F(ParamStoreTest, WithoutAWholeImageFileIdsReadZeroAndIgnorePuts)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        int16_t status;
        std::string console;
    };
    const std::string opened = "Open /dev/i2c-1 Success.\n";
    // The cases share one folder, so the one without a file has to run before the one that writes
    // a short file. A short file prints no message of its own.
    const Case cases[] = {
        {"no file", [] {}, -1, "Load File " + ImageFile().string() + " Error!\n" + opened},
        {"short file", [this] { WriteFile(ImageFile(), Bytes(1000, 7)); }, -2, opened},
    };
    for (const auto& c : cases) {
        c.prepare();
        const Bytes before = ReadFile(ImageFile());
        SimEeprom eeprom(EepromFile(), SimEepromFault::None);
        testing::internal::CaptureStdout();
        store_ = std::make_unique<ParamStore>(eeprom, ImageFile().string());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.console) << c.what;
        EXPECT_EQ(store_->ImageStatus(), c.status) << c.what;
        EXPECT_EQ(store_->GetU8(0x8000), 0) << c.what;
        EXPECT_EQ(store_->PutU8(0x8000, 9), 255) << c.what;
        store_->PutF64(0x8001, 1.0);
        EXPECT_EQ(store_->GetF64(0x8001), 0.0) << c.what;
        EXPECT_EQ(ReadFile(ImageFile()), before) << c.what;
        // An ignored put must neither create the missing file nor remove the short one.
        EXPECT_EQ(fs::exists(ImageFile()), !before.empty()) << c.what;
        // The EEPROM does not depend on the image.
        EXPECT_EQ(store_->PutU8(5, 9), 9) << c.what;
        EXPECT_EQ(store_->GetU8(5), 9) << c.what;
        // The store works on the EEPROM object local to this round, so it has to be gone before
        // that object is destroyed.
        store_.reset();
    }
}

TEST_F(ParamStoreTest, FailedRewriteKeepsTheValueForTheNextOne)
{
    WriteBlankImage();
    MakeStore();
    // A folder where the temporary file goes makes the rewrite fail.
    const fs::path temporary = ImageFile().string() + ".tmp";
    fs::create_directory(temporary);
    testing::internal::CaptureStdout();
    // The put still answers with the value, because memory has taken it; only the console line
    // tells that the file was not written.
    EXPECT_EQ(store_->PutU8(0x8010, 9), 9);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Create File " + ImageFile().string() + " Error!\n");
    EXPECT_EQ(ReadFile(ImageFile()), Bytes(kSettingsImageBytes, 0));
    EXPECT_EQ(store_->GetU8(0x8010), 9);

    fs::remove(temporary);
    // Each put writes out the whole image, so this one also carries the value that the failed
    // rewrite left in memory: slot 0x10 is at offset 128 and slot 0x11 at 136.
    store_->PutU8(0x8011, 1);
    const Bytes image = ReadFile(ImageFile());
    ASSERT_EQ(image.size(), kSettingsImageBytes);
    EXPECT_EQ(image[0x10 * 8], 9);
    EXPECT_EQ(image[0x11 * 8], 1);
}

// One thread keeps asking for the file's size while the other rewrites it. The size may never
// drop, and the file may never be absent, which would count as -1.
TEST_F(ParamStoreTest, ReaderNeverSeesAShortImageDuringRewrites)
{
    WriteBlankImage();
    MakeStore();
    std::atomic<bool> done = false;
    // Starts at the full size and can only go down, so a single bad look is enough to fail the
    // check after the join.
    std::atomic<long long> smallest = kSettingsImageBytes;
    std::atomic<int> looks = 0;
    std::thread reader([&] {
        while (!done) {
            struct stat status {};
            const long long size = ::stat(ImageFile().c_str(), &status) == 0 ? status.st_size : -1;
            if (size < smallest)
                smallest = size;
            ++looks;
        }
    });
    for (int i = 0; i < 100; ++i)
        store_->PutU32(static_cast<uint16_t>(0x8100 + i), static_cast<uint32_t>(i));
    // The flag ends the reader's loop, and the join makes sure its last look is counted before the
    // results are read.
    done = true;
    reader.join();

    EXPECT_EQ(smallest, static_cast<long long>(kSettingsImageBytes));
    // Without a single look, the smallest size would still be its start value and the check on it
    // would prove nothing.
    EXPECT_GT(looks, 0);
    EXPECT_FALSE(fs::exists(ImageFile().string() + ".tmp"));
    const Bytes image = ReadFile(ImageFile());
    ASSERT_EQ(image.size(), kSettingsImageBytes);
    // The last put went to id 0x8100 + 99, slot 355, at offset 2840; its value 99 fits in the low
    // byte, which comes first.
    EXPECT_EQ(image[(0x100 + 99) * 8], 99);
}

TEST_F(ParamStoreTest, ListStoresByTypeUpToTheEndRecord)
{
    WriteBlankImage();
    MakeStore();
    const Bytes eepromBefore = ReadFile(EepromFile());
    // The end record comes first, so the record behind it must be neither counted nor stored.
    const ParamRecord onlyEnd[] = {ParamRecord::End(), ParamRecord::U8(1, 1)};
    EXPECT_EQ(store_->PutList(onlyEnd), 0);
    EXPECT_EQ(store_->PutList({}), 0);
    EXPECT_EQ(ReadFile(EepromFile()), eepromBefore);

    // The ids leave room for each type's width: the i16 takes 22 and 23, the u32 24 to 27 and the
    // f32 28 to 31. The f64 goes to the image, so one list reaches both stores.
    const ParamRecord list[] = {
        ParamRecord::U8(20, 0x12),
        {4, 21, 0xAA},  // no such type
        ParamRecord::I16(22, -300),
        ParamRecord::U32(24, 0xDEADBEEF),
        ParamRecord::F32(28, 1.0f),
        ParamRecord::F64(0x8003, kPi),
        ParamRecord::End(),
        ParamRecord::U8(40, 0x34),
    };
    // Counts the records ahead of the end record, including the one of unknown type that is not
    // stored.
    EXPECT_EQ(store_->PutList(list), 6);
    EXPECT_EQ(store_->GetU8(20), 0x12);
    // A blank part reads 0xFF, so this value shows that nothing was written at the id.
    EXPECT_EQ(store_->GetU8(21), 0xFF) << "the unknown type is skipped";
    EXPECT_EQ(store_->GetI16(22), -300);
    EXPECT_EQ(store_->GetU32(24), 0xDEADBEEFu);
    EXPECT_EQ(store_->GetU32(28), 0x0000803Fu);
    EXPECT_EQ(store_->GetF64(0x8003), kPi);
    EXPECT_EQ(store_->GetU8(40), 0xFF) << "records after the end are not stored";

    // Without an end record the list ends with the span.
    const ParamRecord unended[] = {ParamRecord::U8(41, 1), ParamRecord::U8(42, 2)};
    EXPECT_EQ(store_->PutList(unended), 2);
    EXPECT_EQ(store_->GetU8(42), 2);
}

// Byte 0 decides: 0x5A means configured, while blank 0xFF or 0 means a first start. When the byte
// cannot be read the answer is Unreadable, even though the file behind the part holds the marker,
// so a bus fault is not taken for a new device.
TEST_F(ParamStoreTest, FirstStartStateTellsAnUnreadablePartApart)
{
    struct Case {
        const char* what;
        SimEepromFault fault;
        std::optional<uint8_t> byte0;  // nothing: a new, blank part
        FirstStartState expected;
        const char* console;
    };
    const Case cases[] = {
        {"new part", SimEepromFault::None, std::nullopt, FirstStartState::FirstStart, "Open /dev/i2c-1 Success.\n"},
        {"marker", SimEepromFault::None, 0x5A, FirstStartState::Configured, "Open /dev/i2c-1 Success.\n"},
        {"zero", SimEepromFault::None, 0x00, FirstStartState::FirstStart, "Open /dev/i2c-1 Success.\n"},
        {"bus missing", SimEepromFault::Missing, 0x5A, FirstStartState::Unreadable, "Open /dev/i2c-1 failed\n"},
        {"part not answering", SimEepromFault::Nak, 0x5A, FirstStartState::Unreadable, "Open /dev/i2c-1 Success.\n"},
    };
    // With a whole image in place the store has no load error to print, so the console text holds
    // just the bus message.
    WriteBlankImage();
    for (const auto& c : cases) {
        // Each case starts from no EEPROM file; otherwise the marker of one case would carry over
        // into the next.
        fs::remove(EepromFile());
        if (c.byte0) {
            Bytes part(kSimEepromBytes, 0xFF);
            part[0] = *c.byte0;
            WriteFile(EepromFile(), part);
        }
        SimEeprom eeprom(EepromFile(), c.fault);
        testing::internal::CaptureStdout();
        ParamStore store(eeprom, ImageFile().string());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.console) << c.what;
        EXPECT_EQ(store.ReadFirstStartState(), c.expected) << c.what;
        EXPECT_EQ(store.BusOpen(), c.fault != SimEepromFault::Missing) << c.what;
        // ReadFirstStartState has tried to reach the part by now. A bus that never opened does not
        // count as a failed transfer; a part that does not answer does.
        EXPECT_EQ(store.TransferFailed(), c.fault == SimEepromFault::Nak) << c.what;
        // The checked read gives no value on a failure, which plain GetU8 cannot express: it
        // returns 0, just as for a stored zero.
        EXPECT_EQ(store.GetU8Checked(0).has_value(), c.fault == SimEepromFault::None) << c.what;
        if (c.fault != SimEepromFault::None) {
            EXPECT_EQ(store.GetU8(0), 0) << c.what;
            // PutU8 answers 255 when there is no bus, but gives the value back when the part does
            // not answer, so its result alone does not show a failed transfer.
            EXPECT_EQ(store.PutU8(1, 3), c.fault == SimEepromFault::Missing ? 255 : 3) << c.what;
        }
    }
}

TEST_F(ParamStoreTest, OpenBusRetriesTheBusAlone)
{
    WriteBlankImage();
    SimEeprom eeprom(EepromFile(), SimEepromFault::Missing);
    testing::internal::CaptureStdout();
    ParamStore store(eeprom, ImageFile().string());
    EXPECT_EQ(store.OpenBus(), -1);
    eeprom.SetFault(SimEepromFault::None);
    EXPECT_EQ(store.OpenBus(), 0);
    // The bus is already open, so this call succeeds without printing. That is why four attempts,
    // counting the one made by the constructor, give only three lines.
    EXPECT_EQ(store.OpenBus(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Open /dev/i2c-1 failed\nOpen /dev/i2c-1 failed\nOpen /dev/i2c-1 Success.\n");
    EXPECT_TRUE(store.BusOpen());
    EXPECT_EQ(store.PutU8(3, 4), 4);
    EXPECT_EQ(ReadFile(EepromFile()).at(3), 4);
}

TEST_F(ParamStoreTest, ImageMaintenance)
{
    WriteFile(ImageFile(), Bytes(kSettingsImageBytes, 0x11));
    MakeStore();

    // The head is the first 816 bytes, slots 0 to 101: byte 815 ends slot 101 and byte 816 starts
    // slot 102, which must keep its old content. The image was filled with 0x11 so that the border
    // is visible.
    EXPECT_EQ(store_->ClearImageHead(), 0);
    Bytes image = ReadFile(ImageFile());
    ASSERT_EQ(image.size(), kSettingsImageBytes);
    EXPECT_EQ(image[815], 0);
    EXPECT_EQ(image[816], 0x11);
    EXPECT_EQ(store_->GetU8(0x8000 + 101), 0);
    EXPECT_EQ(store_->GetU8(0x8000 + 102), 0x11);

    // Someone else's file is taken up by a reload.
    WriteFile(ImageFile(), Bytes(kSettingsImageBytes, 0x22));
    EXPECT_EQ(store_->ReloadImage(), 0);
    EXPECT_EQ(store_->GetU8(0x8000), 0x22);

    EXPECT_EQ(store_->ClearImage(), 0);
    EXPECT_EQ(ReadFile(ImageFile()), Bytes(kSettingsImageBytes, 0));

    fs::remove(ImageFile());
    // Saving writes from memory and does not need the old file, so the removed file comes back at
    // full size.
    EXPECT_EQ(store_->SaveImage(), 0);
    EXPECT_EQ(ReadFile(ImageFile()).size(), kSettingsImageBytes);

    // With the folder gone as well, there is nothing to load and no place to create a file.
    // ClearImageHead also fails with a load message, since it reads the file before zeroing;
    // ImageStatus prints nothing.
    fs::remove_all(ImageFile().parent_path());
    testing::internal::CaptureStdout();
    EXPECT_EQ(store_->ReloadImage(), -1);
    EXPECT_EQ(store_->ImageStatus(), -1);
    EXPECT_EQ(store_->ClearImageHead(), -1);
    EXPECT_EQ(store_->SaveImage(), -1);
    const std::string path = ImageFile().string();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Load File " + path + " Error!\nLoad File " + path + " Error!\nCreate File " + path + " Error!\n");
}

TEST_F(ParamStoreTest, ShortImageFileIsNeverMixedIntoTheImage)
{
    WriteFile(ImageFile(), Bytes(kSettingsImageBytes, 0x11));
    MakeStore();
    const Bytes shortFile(1000, 0x22);
    WriteFile(ImageFile(), shortFile);

    testing::internal::CaptureStdout();
    // The result 0 only says that the file could be loaded from; that it was too short shows in
    // ImageStatus. Until a whole image is loaded again, image ids read zero, neither the old 0x11
    // nor the file's 0x22.
    EXPECT_EQ(store_->ReloadImage(), 0);
    EXPECT_EQ(store_->ImageStatus(), -2);
    EXPECT_EQ(store_->GetU8(0x8000), 0);
    // Zeroing the head would write the short file back whole, with bytes it never held.
    EXPECT_EQ(store_->ClearImageHead(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Load File " + ImageFile().string() + " Error!\n");
    EXPECT_EQ(ReadFile(ImageFile()), shortFile);

    // Saved on purpose, the image is the last whole one, not the short file's head over it.
    EXPECT_EQ(store_->SaveImage(), 0);
    EXPECT_EQ(ReadFile(ImageFile()), Bytes(kSettingsImageBytes, 0x11));
    // The save made the file whole again, but it takes this reload to bring the status back to 0
    // and the image ids back into use.
    EXPECT_EQ(store_->ReloadImage(), 0);
    EXPECT_EQ(store_->ImageStatus(), 0);
    EXPECT_EQ(store_->GetU8(0x8000 + 1), 0x11);
}

// A value whose four bytes are equal; a read mixing two writes shows as unequal bytes.
bool Whole(uint32_t value) { return value == (value & 0xFF) * 0x01010101u; }

TEST_F(ParamStoreTest, ConcurrentPutsAndGetsStayWhole)
{
    WriteBlankImage();
    MakeStore();
    std::atomic<int> torn = 0;
    // Both threads write the same ids, each value with four equal bytes.
    auto work = [&](uint32_t firstByte) {
        for (uint32_t i = 0; i < 200; ++i) {
            // The multiplication copies the low byte into all four places: 0x12 becomes
            // 0x12121212.
            const uint32_t value = ((firstByte + i) & 0xFF) * 0x01010101u;
            store_->PutU32(100, value);
            if (!Whole(store_->GetU32(100)))
                ++torn;
            // Every image put rewrites the file, so these run on 10 of the 200 turns. They cover a
            // single put and a list put, each on its own slot.
            if (i % 20 == 0) {
                store_->PutU32(0x8200, value);
                const ParamRecord list[] = {ParamRecord::U32(0x8201, value), ParamRecord::End()};
                store_->PutList(list);
                if (!Whole(store_->GetU32(0x8200)) || !Whole(store_->GetU32(0x8201)))
                    ++torn;
            }
        }
    };
    std::thread first(work, 0);
    // Starting 128 apart keeps the two threads on different values in the same turn, so a mix of
    // both would have unequal bytes.
    std::thread second(work, 128);
    first.join();
    second.join();
    EXPECT_EQ(torn, 0);
    EXPECT_FALSE(store_->TransferFailed());
}

}  // namespace
