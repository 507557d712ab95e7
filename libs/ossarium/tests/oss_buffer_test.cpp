/*
 * Tests the single- and double-buffered loaders and savers against in-memory storage that records
 * every block operation. VectorLoader and VectorSaver derive from the buffered base they are given
 * and supply its storage hooks (doOpen, readBlock, seekStorage, writeBlock), so the tests can
 * assert how many blocks the base requested, which offsets it sought to and what sizes it wrote,
 * as well as whether the bytes came back intact. Test data comes from counting(), a fixed pattern,
 * so any misplaced byte changes the comparison.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "oss_buffer.h"
#include "oss_test_util.h"

namespace {

// Block size handed to every buffered base here; the expected seek offsets are multiples of it,
// for example 49152 is 3 * 16384.
constexpr int kBlock = 16384;

// Storage kept in a vector; counts the block operations.
template <class Base>
class VectorLoader : public Base {
public:
    // With seekable false, canSeek reports no seeking, so the base has to reach a forward position
    // by reading through the data instead of calling seekStorage.
    VectorLoader(std::vector<uint8_t> bytes, bool seekable = true)
        : Base(nullptr, nullptr, kBlock), mBytes(std::move(bytes)), mSeekable(seekable)
    {
    }
    void doOpen(const char*) override
    {
        // Each open tells the base that the whole vector remains and rewinds the read offset, so a
        // reopened loader starts again at byte 0.
        this->mRemaining = int(mBytes.size());
        mOffset = 0;
    }
    void doClose() override {}
    bool canSeek() override { return mSeekable; }
    bool seekStorage(int offset) override
    {
        // Every offset the base asks for is recorded, which lets the tests check that a seek lands
        // on the start of a block.
        seeks.push_back(offset);
        mOffset = size_t(offset);
        return true;
    }
    bool readBlock(uint8_t* data, int count) override
    {
        ++reads;
        // Copies count bytes from the current offset and advances it; the completed call is
        // counted in reads, so a test can tell how many blocks were fetched.
        std::memcpy(data, mBytes.data() + mOffset, size_t(count));
        mOffset += size_t(count);
        return true;
    }
    bool waitRead() { return true; }

    int reads = 0;
    std::vector<int> seeks;

private:
    std::vector<uint8_t> mBytes;
    size_t mOffset = 0;
    bool mSeekable;
};

// Reads finish inside readBlock, so waiting for the block in flight returns at once.
class DoubleLoader : public VectorLoader<DoubleBufferedLoader> {
public:
    using VectorLoader::VectorLoader;
    bool waitRead() override { return true; }
};

using SingleLoader = VectorLoader<SingleBufferedLoader>;

// Fills bytes[i] with i * 7 + i / 251, truncated to a byte; for i = 300 that is 2100 + 1 = 2101,
// and 2101 mod 256 = 53.
std::vector<uint8_t> counting(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 7 + i / 251);
    return bytes;
}

TEST(OssBuffers, OneBlockFileRequestsOnce)
{
    const std::vector<uint8_t> bytes = counting(kBlock);
    DoubleLoader loader(bytes);
    ASSERT_TRUE(loader.open(""));
    // Opening has already fetched the single block, and reading all of it must not fetch another.
    EXPECT_EQ(loader.reads, 1);
    std::vector<uint8_t> back(kBlock);
    EXPECT_EQ(loader.read(back.data(), kBlock), kBlock);
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(loader.reads, 1);
    EXPECT_EQ(loader.error(), OSS_OK);
    // Reading past the end yields 0 and sets OSS_END_OF_FILE instead of returning stale buffer
    // bytes.
    EXPECT_EQ(loader.readByte(), 0);
    EXPECT_EQ(loader.error(), OSS_END_OF_FILE);
}

TEST(OssBuffers, RandomSeekRestartsAtTheBlock)
{
    const std::vector<uint8_t> bytes = counting(100000);
    DoubleLoader loader(bytes);
    ASSERT_TRUE(loader.open(""));
    ASSERT_TRUE(loader.seek(50000, false));
    // 50000 / 16384 = 3 whole blocks, so the storage seek goes to the block start 3 * 16384 =
    // 49152 and the base skips the remaining 848 bytes inside the buffer.
    EXPECT_EQ(loader.seeks, (std::vector<int>{49152}));
    ASSERT_TRUE(loader.seek(20000, false));
    EXPECT_EQ(loader.seeks, (std::vector<int>{49152, 16384}));
    EXPECT_EQ(loader.position(), 20000);
    EXPECT_EQ(loader.readByte(), bytes[20000]);

    // Inside the current block and into the block in flight: no storage seek.
    ASSERT_TRUE(loader.seek(16384, false));
    // 16384 is inside the block loaded by the previous seek, and 16384 + 16000 = 32384 lies in the
    // following block, which the double buffer has already requested, so neither seek reaches
    // storage.
    ASSERT_TRUE(loader.seek(16384 + 16000, false));
    EXPECT_EQ(loader.readByte(), bytes[16384 + 16000]);
    EXPECT_EQ(loader.seeks.size(), 2u);
    // A relative seek by 0 leaves the position one past the byte just read: 16384 + 16000 + 1.
    EXPECT_TRUE(loader.seek(0, true));
    EXPECT_EQ(loader.position(), 16384 + 16001);
}

TEST(OssBuffers, StreamsThatCannotSeekSkipForwardOnly)
{
    const std::vector<uint8_t> bytes = counting(60000);
    SingleLoader loader(bytes, false);
    ASSERT_TRUE(loader.open(""));
    // Without seeking, the base reads and discards the first 40000 bytes, so no offset is
    // recorded.
    ASSERT_TRUE(loader.seek(40000, false));
    EXPECT_TRUE(loader.seeks.empty());
    EXPECT_EQ(loader.readByte(), bytes[40000]);
    // Going back is impossible on such a stream, so the seek fails with OSS_INVALID_ARGUMENT.
    EXPECT_FALSE(loader.seek(100, false));
    EXPECT_EQ(loader.error(), OSS_INVALID_ARGUMENT);
}

// Only readByte: the base skip loop.
class ByteLoader : public OssLoader {
public:
    // Only readByte is overridden, so seek falls back to the base loop, which calls readByte once
    // per skipped byte.
    ByteLoader() : OssLoader(nullptr, nullptr) {}
    uint8_t readByte() override
    {
        ++count;
        return 1;
    }
    int count = 0;
};

TEST(OssBuffers, BaseSkipRefusesNegativeOffsets)
{
    ByteLoader loader;
    EXPECT_TRUE(loader.seek(5, false));
    EXPECT_EQ(loader.count, 5);
    // A negative relative offset is refused before any byte is read, so count stays at 5.
    EXPECT_FALSE(loader.seek(-1, true));
    EXPECT_EQ(loader.error(), OSS_INVALID_ARGUMENT);
    EXPECT_EQ(loader.count, 5);
}

template <class Base>
class VectorSaver : public Base {
public:
    VectorSaver() : Base(nullptr, nullptr, kBlock) {}
    void doOpen(const char*) override {}
    void doClose() override {}
    // Records the size of each block the base flushes and appends its bytes, so the tests can
    // check both where blocks were cut and what they held.
    bool writeBlock(const uint8_t* data, int count) override
    {
        blocks.push_back(count);
        bytes.insert(bytes.end(), data, data + count);
        return true;
    }
    bool waitWrite() { return true; }
    std::vector<int> blocks;
    std::vector<uint8_t> bytes;
};

class DoubleSaver : public VectorSaver<DoubleBufferedSaver> {
public:
    // Counts waits, so the test can check that each block write was waited on.
    bool waitWrite() override
    {
        ++waits;
        return true;
    }
    int waits = 0;
};

TEST(OssBuffers, SaversWriteWholeBlocks)
{
    VectorSaver<SingleBufferedSaver> empty;
    ASSERT_TRUE(empty.open(""));
    EXPECT_TRUE(empty.close());
    // A saver that was opened and closed with no data writes no block at all, not even an empty
    // one.
    EXPECT_TRUE(empty.blocks.empty());

    const std::vector<uint8_t> bytes = counting(40000);
    VectorSaver<SingleBufferedSaver> single;
    DoubleSaver twin;
    for (BufferedSaver* saver : {static_cast<BufferedSaver*>(&single), static_cast<BufferedSaver*>(&twin)}) {
        ASSERT_TRUE(saver->open(""));
        saver->writeByte(bytes[0]);
        saver->write(bytes.data() + 1, int(bytes.size()) - 1);
        EXPECT_TRUE(saver->close());
    }
    // 40000 bytes = 2 * 16384 + 7232, so the two full blocks and the remainder are flushed, the
    // last one on close.
    EXPECT_EQ(single.blocks, (std::vector<int>{16384, 16384, 7232}));
    EXPECT_EQ(single.bytes, bytes);
    EXPECT_EQ(twin.blocks, single.blocks);
    EXPECT_EQ(twin.bytes, bytes);
    // One wait per block written: three blocks give three waits.
    EXPECT_EQ(twin.waits, 3);
}

// Pieces of every size, whole blocks among them, and 16- and 32-bit values
// that straddle block ends reach storage as the same bytes in the same order.
TEST(OssBuffers, SaversKeepTheBytesWhateverThePieces)
{
    // One byte short of seven blocks: the 16-bit value straddles the seam.
    const std::vector<uint8_t> bytes = counting(7 * 16384 - 1);
    // Piece sizes around one block and larger than a block exercise both the buffered path and
    // whole blocks written straight through.
    for (const int piece : {1, 3, 4095, 16383, 16384, 16385, 40000, 7 * 16384 - 1}) {
        VectorSaver<SingleBufferedSaver> single;
        DoubleSaver twin;
        for (BufferedSaver* saver : {static_cast<BufferedSaver*>(&single), static_cast<BufferedSaver*>(&twin)}) {
            ASSERT_TRUE(saver->open(""));
            for (size_t done = 0; done < bytes.size(); done += size_t(piece))
                saver->write(bytes.data() + done, int(std::min(bytes.size() - done, size_t(piece))));
            saver->write16(0x0201);
            saver->write32(0x06050403);
            saver->writeFloat(1.0f);
            EXPECT_TRUE(saver->close());
        }
        std::vector<uint8_t> expected = bytes;
        // write16 and write32 put out their low byte first (1, 2 and then 3, 4, 5, 6), and 1.0f is
        // the IEEE-754 pattern 0x3f800000 in the same byte order.
        for (const uint8_t tail : {1, 2, 3, 4, 5, 6, 0x00, 0x00, 0x80, 0x3f})
            expected.push_back(tail);
        EXPECT_TRUE(single.bytes == expected) << piece;
        EXPECT_TRUE(twin.bytes == expected) << piece;
        if (piece == 7 * 16384 - 1) {
            // Written in one piece, the 6 whole blocks go out as a single 98304-byte write and
            // 16383 bytes stay in the buffer; the first byte of the 16-bit value completes that
            // 16384-byte block, and the remaining 1 + 4 + 4 = 9 bytes are flushed on close.
            EXPECT_EQ(single.blocks, (std::vector<int>{6 * 16384, 16384, 9}));
        }
    }
}

}  // namespace
