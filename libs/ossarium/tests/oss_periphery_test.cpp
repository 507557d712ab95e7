/*
 * Exercises the side back ends registered by the fixture: checksum-wrapped files, shared in-memory
 * files, the lazy and memory savers, and a stdio back end rooted at the test folder. Names chain
 * factories from left to right, as in "sum(hash=5)|data|file", so a name's prefix picks the
 * registered factory and any options in parentheses. SetUp registers fresh factories for each
 * test, and TearDown swaps in long-lived ones before the members go away, so every call to these
 * back ends must happen between the two. readAll is the shared way to load a whole file together
 * with its error code.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstring>
#include <set>
#include <thread>

#include "misc/oss_checksum_hash.h"
#include "misc/oss_mem_loader.h"
#include "misc/oss_mem_saver.h"
#include "oss_finder.h"
#include "oss_internal.h"
#include "oss_test_util.h"
#include "stdio/oss_stdio.h"

namespace {

using Bytes = std::vector<uint8_t>;

class OssPeriphery : public osstest::MountedFolder {
protected:
    void SetUp() override
    {
        MountedFolder::SetUp();
        mSums = std::make_unique<ChecksumFactory>("sum", nullptr);
        mMemory = std::make_unique<MemFileFactory>("mem", nullptr, '/');
        // mBase is set by MountedFolder::SetUp above, so this must follow it; stdio names resolve
        // under that folder.
        mStdio = std::make_unique<StdioFactory>("std", mBase.c_str());
        for (OssFactory* f : {static_cast<OssFactory*>(mSums.get()), static_cast<OssFactory*>(mMemory.get()),
                              static_cast<OssFactory*>(mStdio.get())})
            ossRegisterFactory(f);
    }
    void TearDown() override
    {
        // Registers function-static factories under the same three names, which live until program
        // exit, in place of the members destroyed with the fixture; the stdio one is rooted at a
        // folder that does not exist.
        static ChecksumFactory sums("sum", nullptr);
        static MemFileFactory memory("mem", nullptr, '/');
        static StdioFactory stdio("std", "/nonexistent-ossarium/");
        ossRegisterFactory(&sums);
        ossRegisterFactory(&memory);
        ossRegisterFactory(&stdio);
        // Drops any memory files a test still holds before the folder is torn down.
        memFileReleaseAll();
        MountedFolder::TearDown();
    }
    // Loads byte by byte until bytesLeft reaches zero; on an open error it returns an empty vector
    // and leaves the code in *error, so callers check both.
    Bytes readAll(const char* name, int* error)
    {
        Loader loader(name);
        *error = loader.error();
        Bytes bytes;
        if (*error != OSS_OK)
            return bytes;
        while (loader->bytesLeft() > 0)
            bytes.push_back(loader->readByte());
        return bytes;
    }

    std::unique_ptr<ChecksumFactory> mSums;
    std::unique_ptr<MemFileFactory> mMemory;
    std::unique_ptr<StdioFactory> mStdio;
};

TEST_F(OssPeriphery, ChecksumFilesMadeByHandVerify)
{
    struct Case {
        const char* name;
        Bytes file;
        int error;
        Bytes data;
    };
    // Each file is its data followed by a four-byte little-endian hash, seeded by hash=, as
    // ChecksumSaverAppendsTheHash recomputes it. An empty payload hashes to its seed, so the seed
    // case is just 9 in four bytes. A three-byte file is too short to hold a hash at all.
    const Case cases[] = {
        {"sum|data|abc", {0x61, 0x62, 0x63, 0x62, 0x78, 0x01, 0x00}, OSS_OK, {0x61, 0x62, 0x63}},
        {"sum(hash=5)|data|abc5", {0x61, 0x62, 0x63, 0x3D, 0xBE, 0x03, 0x00}, OSS_OK, {0x61, 0x62, 0x63}},
        {"sum|data|flipped", {0x61, 0x63, 0x63, 0x62, 0x78, 0x01, 0x00}, OSS_BAD_CHECKSUM, {}},
        {"sum|data|short", {1, 2, 3}, OSS_BAD_CHECKSUM, {}},
        {"sum(hash=9)|data|seed", {9, 0, 0, 0}, OSS_OK, {}},
    };
    for (const Case& c : cases) {
        // The text after the last '|' is the bare file name written into the folder; the loader
        // then reads it back through the checksum layer.
        osstest::writeFile(path(std::strrchr(c.name, '|') + 1), c.file);
        int error = 0;
        EXPECT_EQ(readAll(c.name, &error), c.data) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST_F(OssPeriphery, ChecksumSaverAppendsTheHash)
{
    const Bytes data = osstest::randomBytes(50000, 12);
    {
        Saver saver("sum(hash=5)|data|saved.bin");
        ASSERT_EQ(saver.error(), OSS_OK);
        saver->write(data.data(), int(data.size()));
        EXPECT_TRUE(saver->close());
    }
    const Bytes file = osstest::readFile(path("saved.bin"));
    ASSERT_EQ(file.size(), data.size() + 4);
    // Recomputes the hash as the loader must: start at the seed and fold in each byte as hash * 31
    // + b, wrapping at 32 bits; the stored value is then assembled little-endian from the four
    // trailing bytes.
    uint32_t hash = 5;
    for (uint8_t b : data)
        hash = hash * 31 + b;
    EXPECT_EQ(file[data.size()] | file[data.size() + 1] << 8 | file[data.size() + 2] << 16 |
                  uint32_t(file[data.size() + 3]) << 24,
              hash);
    int error = 0;
    EXPECT_EQ(readAll("sum(hash=5)|data|saved.bin", &error), data);
    EXPECT_EQ(error, OSS_OK);
    // Loading with seed 6 must not accept a file hashed with seed 5.
    readAll("sum(hash=6)|data|saved.bin", &error);
    EXPECT_EQ(error, OSS_BAD_CHECKSUM);
}

TEST_F(OssPeriphery, MemoryFilesAreSharedByName)
{
    osstest::writeText(path("a.dat"), "shared");
    const std::string lower = "mem|" + path("a.dat");
    // Both spellings must reach one memory file, so the lookup ignores case in the file name.
    std::string upper = "mem|" + path("A.DAT");
    upper.replace(4, mDir.size(), mDir);  // only the file name changes case
    {
        Loader first(lower.c_str());
        Loader second(upper.c_str());
        ASSERT_EQ(first.error(), OSS_OK);
        ASSERT_EQ(second.error(), OSS_OK);
        // Two loaders share one memory file but keep their own positions: second's seek to 5
        // leaves first at 1.
        EXPECT_EQ(memFileCount(), 1);
        EXPECT_EQ(first->readByte(), 's');
        EXPECT_EQ(second->bytesLeft(), 6);
        ASSERT_TRUE(second->seek(5, false));
        EXPECT_EQ(second->readByte(), 'd');
        // 7 is past the 6-byte content, so the seek fails.
        EXPECT_FALSE(second->seek(7, false));
        EXPECT_EQ(first->position(), 1);
        EXPECT_EQ(first->bytesLeft(), 5);
    }
    // The memory file is gone once its last loader is destroyed.
    EXPECT_EQ(memFileCount(), 0);

    {
        // A name with no file behind it opens as an empty memory file; only reading past its end
        // raises OSS_END_OF_FILE.
        Loader missing(("mem|" + path("none.dat")).c_str());
        EXPECT_EQ(missing.error(), OSS_OK);
        EXPECT_EQ(missing->bytesLeft(), 0);
        EXPECT_EQ(missing->readByte(), 0);
        EXPECT_EQ(missing.error(), OSS_END_OF_FILE);
    }
    // memFileAcquire keeps a file alive without any loader. Removing an unknown name changes
    // nothing, while removing it under different case drops it.
    MemFile* const held = memFileAcquire(path("a.dat").c_str());
    memFileRemove("not-there");
    EXPECT_EQ(memFileCount(), 1);
    EXPECT_EQ(held->data.used, 6);
    memFileRemove(path("A.dat").c_str());
    EXPECT_EQ(memFileCount(), 0);
}

TEST_F(OssPeriphery, LazySaverWritesOnlyChangedContent)
{
    const Bytes first = osstest::randomBytes(10000, 13);
    // Each call builds a fresh LazySaver with 1024-byte blocks, so nothing carries over between
    // saves except the file itself.
    auto save = [&](const Bytes& bytes) {
        LazySaver saver(nullptr, nullptr, 1024);
        EXPECT_TRUE(saver.open("data|lazy.bin"));
        saver.write(bytes.data(), int(bytes.size()));
        return saver.close();
    };
    EXPECT_TRUE(save(first));
    EXPECT_EQ(osstest::readFile(path("lazy.bin")), first);
    struct stat before;
    ASSERT_EQ(stat(path("lazy.bin").c_str(), &before), 0);

    // The pause makes any rewrite show a new modification time. The same inode and nanosecond
    // mtime afterwards show the identical save left the file alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(save(first));
    struct stat same;
    ASSERT_EQ(stat(path("lazy.bin").c_str(), &same), 0);
    EXPECT_EQ(same.st_ino, before.st_ino);
    EXPECT_EQ(same.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // A one-bit change in the last byte, and a file cut to half its length, must both be written
    // out.
    Bytes changed = first;
    changed[9999] ^= 1;
    EXPECT_TRUE(save(changed));
    EXPECT_EQ(osstest::readFile(path("lazy.bin")), changed);
    Bytes shorter(first.begin(), first.begin() + 5000);
    EXPECT_TRUE(save(shorter));
    EXPECT_EQ(osstest::readFile(path("lazy.bin")), shorter);
}

// Large blocks kept for the next saver are freed when allocations are made to
// fail, so the failure reaches the next saver that needs a block.
TEST_F(OssPeriphery, FailingAllocationsAreNotMetBySpareBlocks)
{
    const Bytes bytes = osstest::randomBytes(3 * MemSaver::largeBlockSize, 15);
    {
        MemSaver saver(nullptr, nullptr, MemSaver::largeBlockSize);
        ASSERT_TRUE(saver.open("data|first.bin"));
        saver.write(bytes.data(), int(bytes.size()));
        EXPECT_TRUE(saver.close());
    }
    MemSaver saver(nullptr, nullptr, MemSaver::largeBlockSize);
    ASSERT_TRUE(saver.open("data|second.bin"));
    // From here on every allocation fails, since zero are allowed; -1 lifts the limit again.
    ossFailAllocationsAfter(0);
    saver.write(bytes.data(), int(bytes.size()));
    ossFailAllocationsAfter(-1);
    EXPECT_EQ(saver.error(), OSS_OUT_OF_MEMORY);
    EXPECT_FALSE(saver.close());
    // The failed save leaves first.bin intact and creates no second.bin.
    EXPECT_EQ(osstest::readFile(path("first.bin")), bytes);
    EXPECT_FALSE(osstest::exists(path("second.bin")));
}

TEST_F(OssPeriphery, StdioBackEnd)
{
    osstest::writeText(path("log.txt"), "start\n");
    // Both append modes add to the 6-byte file: 6 + 5 + 5 = 16 bytes.
    for (const char* name : {"std(a)|log.txt", "std(a,t)|log.txt"}) {
        Saver saver(name);
        ASSERT_EQ(saver.error(), OSS_OK) << name;
        saver->write("more\n", 5);
        EXPECT_TRUE(saver->close());
    }
    EXPECT_EQ(osstest::readFile(path("log.txt")).size(), 16u);
    {
        // a=0 turns append off, so the file is truncated to the four new bytes.
        Saver saver("std(a=0)|log.txt");
        saver->write("new\n", 4);
        EXPECT_TRUE(saver->close());
    }
    int error = 0;
    EXPECT_EQ(readAll("std|log.txt", &error), (Bytes{'n', 'e', 'w', '\n'}));

    const Bytes big = osstest::randomBytes(50000, 14);
    osstest::writeFile(path("big.bin"), big);
    Loader loader("std|big.bin");
    ASSERT_TRUE(loader->seek(40000, false));
    EXPECT_EQ(loader->readByte(), big[40000]);

    EXPECT_EQ(readAll("std|missing.bin", &error), Bytes{});
    EXPECT_EQ(error, OSS_FILE_NOT_FOUND);
    // Creating the same folder twice reports OSS_FILE_EXISTS the second time.
    EXPECT_EQ(DirectoryCreator("std|made").error(), OSS_OK);
    EXPECT_EQ(DirectoryCreator("std|made").error(), OSS_FILE_EXISTS);
    std::set<std::string> names;
    // With 1 as the second argument, only the folder made is found, not log.txt or big.bin.
    FileFinder finder("std|*", 1);
    while (const char* name = finder.next())
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"made"}));
    // *.txt matches log.txt, which is removed next; a second removal reports it missing.
    EXPECT_TRUE(ossExists("std|*.txt", 0));
    EXPECT_EQ(FileRemover("std|log.txt").error(), OSS_OK);
    EXPECT_EQ(FileRemover("std|log.txt").error(), OSS_FILE_NOT_FOUND);
}

}  // namespace
