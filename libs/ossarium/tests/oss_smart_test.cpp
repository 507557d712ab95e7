/*
 * Covers SmartSaver and OssSmartSaver, which hold output in a chain of memory blocks so that
 * fields written early can be filled in from labels placed later, and which let patch32 overwrite
 * earlier bytes. A field names a label, or a sum of labels and a constant, and takes its value at
 * close. A missing label fails the close, but the other fields are still written. Large outputs
 * start streaming early blocks to the inner saver, and the tests check memory bounds, block reuse
 * and cleanup after failure. SlowStorage is an inner saver that writes slowly, and FileSizeLimit
 * makes file writes fail part way.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <tuple>

#include "misc/oss_smart_saver.h"
#include "oss_internal.h"
#include "oss_test_util.h"

namespace {

using osstest::MountedFolder;

class OssSmart : public MountedFolder {};

// Writes a 12-byte header, a four-byte field for label filesize, 100 random bytes and then the
// label, so the label sits at 12 + 4 + 100 = 116. Returns the expected bytes with the field still
// zero.
std::vector<uint8_t> lumLike(SmartSaver& saver)
{
    std::vector<uint8_t> expected;
    const char header[] = "LUM\n001\n\x05\0\0\0";
    saver->write(header, 12);
    expected.insert(expected.end(), header, header + 12);
    saver.writeField(SmartField("filesize"));
    expected.insert(expected.end(), 4, 0);
    const std::vector<uint8_t> body = osstest::randomBytes(100, 2);
    saver->write(body.data(), 100);
    expected.insert(expected.end(), body.begin(), body.end());
    saver.label("filesize");
    return expected;
}

TEST_F(OssSmart, FileSizeFieldInBothByteOrders)
{
    // 116 is 0x74, stored little-endian by the plain and smart names and big-endian by
    // smart(endian).
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"data|x.lum", {0x74, 0, 0, 0}},
        {"smart|data|y.lum", {0x74, 0, 0, 0}},
        {"smart(endian)|data|z.lum", {0, 0, 0, 0x74}},
    };
    for (const auto& [name, field] : cases) {
        std::vector<uint8_t> expected;
        {
            SmartSaver saver(name);
            ASSERT_NE(saver.smart(), nullptr) << name;
            expected = lumLike(saver);
            EXPECT_EQ(saver.position(), 116);
            // Nothing reaches the file before the close.
            EXPECT_FALSE(osstest::exists(path(std::strrchr(name, '|') + 1)));
            EXPECT_TRUE(saver->close()) << name;
        }
        // The filled-in field replaces the four zero bytes at offset 12.
        std::copy(field.begin(), field.end(), expected.begin() + 12);
        EXPECT_EQ(osstest::readFile(path(std::strrchr(name, '|') + 1)), expected) << name;
    }
}

TEST_F(OssSmart, FieldValues)
{
    SmartSaver saver("data|f.bin");
    OssSmartSaver& smart = *saver.smart();
    // 4094 filler bytes put the end field at bytes 4094 to 4097 and the start label at 4098.
    const std::vector<uint8_t> filler = osstest::randomBytes(4094, 4);
    smart.write(filler.data(), int(filler.size()));
    smart.writeField(SmartField("end"));  // straddles the first two blocks
    smart.label("start");
    // distanceFormat(start, end) is end minus start: 4116 - 4098 = 18, and the copy with constant
    // -4 gives 14.
    SmartField distance = SmartField::distanceFormat("start", "end");
    smart.writeField(distance);
    distance.constant = -4;
    smart.writeField(distance);
    // Width 16 stores two bytes, so 70000 keeps only its low 16 bits, 4464.
    SmartField wide = SmartField::fromConstant(70000);
    wide.width = 16;
    smart.writeField(wide);
    // labelAt puts numbered label 3 at offset 10 and the label formatted from %d and 7 at offset
    // 40, so the sum is 40 - 10 + 1 = 31.
    const SmartField sum[] = {SmartField(7), SmartField::minusLabel(3), SmartField::fromConstant(1)};
    smart.writeField(sum);
    smart.labelAt(10, 3);
    smart.labelAt(40, "%d", 7);
    smart.write32(0xAABBCCDD);
    smart.label("end");
    ASSERT_TRUE(saver->close());

    const std::vector<uint8_t> file = osstest::readFile(path("f.bin"));
    // Filler, end field, two distance fields, the 16-bit field, the sum and the final word: 4116
    // bytes.
    ASSERT_EQ(file.size(), 4094u + 4 + 4 + 4 + 2 + 4 + 4);
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, &file[at], 4);
        return v;
    };
    const uint32_t end = uint32_t(file.size());
    EXPECT_EQ(u32(4094), end);
    EXPECT_EQ(u32(4098), end - 4098);
    EXPECT_EQ(u32(4102), end - 4098 - 4);
    EXPECT_EQ(file[4106] | file[4107] << 8, 70000 % 65536);
    EXPECT_EQ(u32(4108), 40u - 10u + 1u);
    EXPECT_EQ(u32(4112), 0xAABBCCDDu);
}

TEST_F(OssSmart, MissingLabelFailsTheCloseButPatchesTheRest)
{
    SmartSaver saver("data|m.bin");
    saver->write32(1);
    // The field's label never appears, so at close it holds only its constant 9 and the close
    // fails.
    SmartField field("nowhere");
    field.constant = 9;
    saver.writeField(field);
    saver.writeField(SmartField("here"));
    saver.label("here");
    EXPECT_FALSE(saver->close());
    EXPECT_EQ(saver.error(), OSS_INVALID_ARGUMENT);
    // Label here falls at 12, after the word 1 and the two fields.
    EXPECT_EQ(osstest::readFile(path("m.bin")),
              (std::vector<uint8_t>{1, 0, 0, 0, 9, 0, 0, 0, 12, 0, 0, 0}));
}

TEST_F(OssSmart, PatchOverwritesEarlierBytes)
{
    SmartSaver saver("data|p.bin");
    // Three full 4096-byte blocks plus 100 bytes, 12388 in all.
    const std::vector<uint8_t> bytes = osstest::randomBytes(3 * 4096 + 100, 6);
    saver->write(bytes.data(), int(bytes.size()));
    std::vector<uint8_t> expected = bytes;
    // Patches go at the start, across the seams at 4096 and 8192, and over the last four bytes
    // (12384 to 12387).
    for (const int at : {0, 4094, 8190, 4096 * 3 + 96}) {
        ASSERT_TRUE(saver.patch32(at, 0x11223344u + uint32_t(at)));
        const uint32_t v = 0x11223344u + uint32_t(at);
        std::memcpy(&expected[size_t(at)], &v, 4);
    }
    // One byte further would run past the end, and a negative offset is refused.
    EXPECT_FALSE(saver.patch32(4096 * 3 + 97, 0));
    EXPECT_FALSE(saver.patch(-1, "x", 1));
    // Clears any error the refused patches left before the close, which must succeed.
    saver.smart()->clearError();
    EXPECT_TRUE(saver->close());
    EXPECT_EQ(osstest::readFile(path("p.bin")), expected);
}

// Outputs of several MiB, written in pieces that straddle blocks, patched
// across every block seam, one after another so the second reuses the
// first one's large blocks: each file holds exactly its own bytes.
TEST_F(OssSmart, LargeOutputsArePatchedAcrossSeamsAndReuseNoStaleBytes)
{
    // Seams for a 4096-byte first block followed by blocks doubling from 8192 up to 1 MiB: 4096,
    // 12288, 28672, 61440 and so on, up to 6 MiB.
    int64_t seam = 4096;
    std::vector<int64_t> seams;
    for (int64_t block = 8192; seam < 6 * 1024 * 1024; block = std::min<int64_t>(block * 2, 1 << 20)) {
        seams.push_back(seam);
        seam += block;
    }
    for (const auto& [name, size, seed] : {std::tuple{"big.bin", 6 * 1024 * 1024 + 5, 11u},
                                           std::tuple{"smaller.bin", 3 * 1024 * 1024 + 1, 12u}}) {
        SmartSaver saver((std::string("data|") + name).c_str());
        std::vector<uint8_t> expected = osstest::randomBytes(size_t(size), seed);
        // The first four bytes are the end field, so data fills from offset 4 in pieces of 70001
        // that cross seams.
        saver.writeField(SmartField("end"));
        for (size_t done = 4; done < expected.size();) {
            const int piece = int(std::min<size_t>(expected.size() - done, 70001));
            saver->write(expected.data() + done, piece);
            done += size_t(piece);
        }
        saver.label("end");
        // Each patch starts two bytes before a seam so it spans both blocks; seams beyond the file
        // end the loop.
        for (const int64_t at : seams) {
            if (at + 2 > size)
                break;
            const uint32_t value = 0xA5000000u + uint32_t(at);
            ASSERT_TRUE(saver.patch32(int(at - 2), value)) << at;
            std::memcpy(&expected[size_t(at - 2)], &value, 4);
        }
        // The end label sits at the file size, and that size is what the field holds.
        const uint32_t total = uint32_t(size);
        std::memcpy(expected.data(), &total, 4);
        EXPECT_EQ(saver.position(), size);
        // The early blocks, the field and most patches went to the file.
        EXPECT_TRUE(saver.smart()->streaming());
        ASSERT_TRUE(saver->close());
        EXPECT_TRUE(osstest::readFile(path(name)) == expected) << name;
    }
}

// Keeps the file size limit low while it lives; going past it fails the
// write (EFBIG) instead of raising a signal.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Only the soft limit is lowered; the previous limit and handler are kept for the
        // destructor.
        mPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &mPrevious);
        rlimit lowered = mPrevious;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        // Restores the limit before the handler, so the signal stays ignored while the low limit
        // is in place.
        setrlimit(RLIMIT_FSIZE, &mPrevious);
        std::signal(SIGXFSZ, mPreviousHandler);
    }

private:
    rlimit mPrevious{};
    void (*mPreviousHandler)(int) = nullptr;
};

// A streamed save that is dropped unclosed, or whose file cannot take the
// bytes half-way, fails and leaves the old file alone, with no temporary
// file behind.
TEST_F(OssSmart, AStreamedSaveThatFailsOrIsDroppedKeepsTheOldFile)
{
    // 12 MiB in 64 KiB pieces, enough for the saver to be streaming before the end.
    const std::vector<uint8_t> bytes = osstest::randomBytes(12 * 1024 * 1024, 21);
    const auto writeAll = [&](SmartSaver& saver) {
        saver.writeField(SmartField("end"));
        for (size_t done = 0; done < bytes.size(); done += 65536)
            saver->write(bytes.data() + done, 65536);
        saver.label("end");
    };
    osstest::writeText(path("s.bin"), "previous");
    {
        SmartSaver saver("data|s.bin");
        writeAll(saver);
        EXPECT_TRUE(saver.smart()->streaming());
    }
    EXPECT_EQ(osstest::readFile(path("s.bin")), (std::vector<uint8_t>{'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}));
    EXPECT_EQ(osstest::run("ls -A '" + mDir + "'"), "s.bin\n");
    {
        // A 5 MiB limit makes the stream fail part way, and the failure shows at close as
        // OSS_DEVICE_FULL.
        const FileSizeLimit limit(5 * 1024 * 1024);
        SmartSaver saver("data|s.bin");
        writeAll(saver);
        EXPECT_FALSE(saver->close());
        EXPECT_EQ(saver.error(), OSS_DEVICE_FULL);
    }
    EXPECT_EQ(osstest::readFile(path("s.bin")), (std::vector<uint8_t>{'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}));
    EXPECT_EQ(osstest::run("ls -A '" + mDir + "'"), "s.bin\n");
}

// Storage in memory that takes each write slowly, as a USB stick or a
// network share does, and notes the most blocks the savers held at any write.
class SlowStorage : public OssSaver {
public:
    // Lives outside the storage, so the test can read the bytes and the peak block count
    // afterwards.
    struct Record {
        std::vector<uint8_t> bytes;
        int mostBlocksHeld = 0;
    };

    explicit SlowStorage(Record* record) : OssSaver(nullptr, nullptr), mRecord(record) {}

    // Allows patching in place; writeAt only overwrites bytes already written and refuses anything
    // past them.
    bool canWriteAt() const override { return true; }
    bool write(const void* data, int count) override
    {
        // The 5 ms sleep lets the saver fill blocks faster than they drain; block use is sampled
        // at each write.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        mRecord->mostBlocksHeld = std::max(mRecord->mostBlocksHeld, MemSaver::blocksInUse());
        const uint8_t* const bytes = static_cast<const uint8_t*>(data);
        mRecord->bytes.insert(mRecord->bytes.end(), bytes, bytes + count);
        return true;
    }
    bool writeAt(int64_t position, const void* data, int count) override
    {
        if (position < 0 || position + count > int64_t(mRecord->bytes.size()))
            return false;
        std::memcpy(mRecord->bytes.data() + position, data, size_t(count));
        return true;
    }

private:
    Record* const mRecord;
};

// A big output to storage slower than the output grows: the saver holds no
// more than the writer's queue and the last blocks of its chain while it
// streams, keeps few spare blocks once it is done, and the storage gets
// every byte.
TEST_F(OssSmart, StreamingToSlowStorageHoldsBoundedMemory)
{
    // The writer's queue, the block just filled, the tail and the block
    // being added.
    constexpr int bound = OssSmartSaver::maxQueuedBlocks + 3;
    // 24 large blocks plus 3 bytes, so the last block is nearly empty.
    std::vector<uint8_t> expected = osstest::randomBytes(24 * MemSaver::largeBlockSize + 3, 31);
    SlowStorage::Record record;
    int mostBlocksHeld = 0;
    {
        // Opened with an empty name and given SlowStorage as its inner saver, so every byte ends
        // up in record.
        OssSmartSaver saver(nullptr, nullptr, ossSmartBlockSize());
        ASSERT_TRUE(saver.open(""));
        auto* const storage = new SlowStorage(&record);
        storage->open("");
        saver.setInner(storage);
        saver.writeField(SmartField("end"));
        for (size_t done = 4; done < expected.size();) {
            const int piece = int(std::min<size_t>(expected.size() - done, 65536));
            ASSERT_TRUE(saver.write(expected.data() + done, piece));
            done += size_t(piece);
            // Peak block use is sampled on the writing side after each piece, and on the storage
            // side during each write.
            mostBlocksHeld = std::max(mostBlocksHeld, MemSaver::blocksInUse());
        }
        saver.label("end");
        EXPECT_TRUE(saver.streaming());
        ASSERT_TRUE(saver.close());
    }
    EXPECT_LE(mostBlocksHeld, bound);
    EXPECT_LE(record.mostBlocksHeld, bound);
    EXPECT_EQ(MemSaver::blocksInUse(), 0);
    // Once the save is done, the spare large blocks kept for reuse total at most 8 MiB.
    EXPECT_LE(int64_t{MemSaver::spareBlockCount()} * MemSaver::largeBlockSize, int64_t{8} << 20);
    const uint32_t total = uint32_t(expected.size());
    // The end field at offset 0 holds the total size.
    std::memcpy(expected.data(), &total, 4);
    EXPECT_TRUE(record.bytes == expected);
}

TEST_F(OssSmart, ReopenStartsAFreshOutput)
{
    SmartSaver saver("smart|data|r.bin");
    // Label a falls at 4, after the field, so r.bin gets 4 and then zz.
    saver.writeField(SmartField("a"));
    saver.label("a");
    saver->write("zz", 2);
    // Reopening commits the first output, unlike dropping the saver, and starts again at position
    // 0.
    ASSERT_TRUE(saver.open("smart|data|r2.bin", 0));
    EXPECT_EQ(saver.position(), 0);
    saver.writeField(SmartField("b"));
    saver.label("b");
    ASSERT_TRUE(saver->close());
    EXPECT_EQ(osstest::readFile(path("r.bin")), (std::vector<uint8_t>{4, 0, 0, 0, 'z', 'z'}));
    EXPECT_EQ(osstest::readFile(path("r2.bin")), (std::vector<uint8_t>{4, 0, 0, 0}));
}

TEST_F(OssSmart, FailedBlockAllocationFailsTheCloseAndKeepsTheOldFile)
{
    osstest::writeText(path("o.bin"), "previous");
    {
        SmartSaver saver("data|o.bin");
        // More than the first block and the one allocation allowed can hold.
        const std::vector<uint8_t> bytes = osstest::randomBytes(8 * 4096, 8);
        // One more allocation is allowed and every later one fails, so the 32 KiB write cannot be
        // held.
        ossFailAllocationsAfter(1);
        saver->write(bytes.data(), int(bytes.size()));
        ossFailAllocationsAfter(-1);
        EXPECT_EQ(saver.error(), OSS_OUT_OF_MEMORY);
        EXPECT_FALSE(saver->close());
    }
    EXPECT_EQ(osstest::readFile(path("o.bin")),
              (std::vector<uint8_t>{'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}));
    EXPECT_EQ(osstest::run("ls -A '" + mDir + "'"), "o.bin\n");
}

}  // namespace
