/*
 * Exercises plain file loading and saving through the data| prefix of the mounted folder. It
 * covers round trips, absolute and relative seeks around 16384-byte edges, open error codes,
 * reopen and double close, files that shrink or are too large, and replacement that survives a
 * full disk. Loader and Saver wrap a stream reached through ->. ParasiteLoader and EndianLoader
 * install themselves as that stream for a while and hand it back when destroyed or detached.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "oss_finder.h"
#include "oss_parasite.h"
#include "oss_test_util.h"
#include "oss_wrapper.h"

namespace {

using osstest::MountedFolder;

class OssStreams : public MountedFolder {};

TEST_F(OssStreams, MegabyteRoundTripAndSeeks)
{
    const std::vector<uint8_t> bytes = osstest::randomBytes(1 << 20, 7);
    // The folder is either made now or already exists.
    ASSERT_TRUE(DirectoryCreator("data|sub").isOpen() || osstest::exists(path("sub")));
    {
        Saver saver("data|sub/x.bin");
        ASSERT_NE(saver.stream(), nullptr);
        ASSERT_EQ(saver.error(), OSS_OK);
        // 1048576 bytes in 1000-byte pieces; the last piece is 576 bytes.
        for (size_t done = 0; done < bytes.size(); done += 1000) {
            const int n = int(std::min<size_t>(1000, bytes.size() - done));
            ASSERT_TRUE(saver->write(bytes.data() + done, n));
        }
        EXPECT_TRUE(saver->close());
    }
    EXPECT_EQ(osstest::readFile(path("sub/x.bin")), bytes);

    Loader loader("data|sub/x.bin");
    ASSERT_EQ(loader.error(), OSS_OK);
    EXPECT_EQ(loader->bytesLeft(), int(bytes.size()));
    std::vector<uint8_t> back(bytes.size());
    EXPECT_EQ(loader->read(back.data(), int(back.size())), int(back.size()));
    EXPECT_EQ(back, bytes);
    EXPECT_TRUE(loader.atEnd());

    const int size = int(bytes.size());
    // Targets on both sides of 16384 and deep in the file, each checked for position, bytes left
    // and the byte read.
    for (const int target : {0, 16383, 16384, 20000, 700001, 5, size - 1}) {
        ASSERT_TRUE(loader->seek(target, false)) << target;
        EXPECT_EQ(loader->position(), target);
        EXPECT_EQ(loader->bytesLeft(), size - target);
        EXPECT_EQ(loader->readByte(), bytes[size_t(target)]) << target;
        EXPECT_EQ(loader.error(), OSS_OK);
    }
    // Seeking exactly to the size is allowed and leaves nothing to read; one byte past fails with
    // OSS_END_OF_FILE.
    EXPECT_TRUE(loader->seek(size, false));
    EXPECT_EQ(loader->bytesLeft(), 0);
    EXPECT_EQ(loader.error(), OSS_OK);
    EXPECT_FALSE(loader->seek(size + 1, false));
    EXPECT_EQ(loader.error(), OSS_END_OF_FILE);
    EXPECT_EQ(loader->bytesLeft(), 0);
}

TEST_F(OssStreams, ValuesAcrossBlocksAndRelativeSeeks)
{
    std::vector<uint8_t> bytes = osstest::randomBytes(40000, 3);
    osstest::writeFile(path("v.bin"), bytes);
    Loader loader("data|v.bin");
    ASSERT_EQ(loader.error(), OSS_OK);
    ASSERT_TRUE(loader->seek(16382, false));
    // Four bytes from 16382 cross the 16384 edge.
    const uint32_t straddling = loader->read32();
    uint32_t expected;
    std::memcpy(&expected, &bytes[16382], 4);
    EXPECT_EQ(straddling, expected);
    // A zero relative seek keeps the position at 16386. Seeking back 6 reaches 16380 for a 16-bit
    // read, and the float then starts at 16382.
    EXPECT_TRUE(loader->seek(0, true));
    EXPECT_EQ(loader->position(), 16386);
    EXPECT_TRUE(loader->seek(-6, true));
    EXPECT_EQ(loader->read16(), uint16_t(bytes[16380] | bytes[16381] << 8));
    float f;
    std::memcpy(&f, &bytes[16382], 4);
    EXPECT_EQ(loader->readFloat(), f);

    // A whole block read straight into the caller's memory, then a seek
    // back into it.
    ASSERT_TRUE(loader->seek(16384, false));
    // 16384 plus 16384 reaches 32768; going back 16384 sets up a read of exactly one block from
    // 16384.
    ASSERT_TRUE(loader->seek(16384, true));
    std::vector<uint8_t> block(16384);
    ASSERT_TRUE(loader->seek(-16384, true));
    EXPECT_EQ(loader->read(block.data(), 16384), 16384);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), bytes.begin() + 16384));
    EXPECT_EQ(loader->position(), 32768);
    // The remaining 7232 bytes run to the end of the file.
    std::vector<uint8_t> rest(40000 - 32768);
    EXPECT_EQ(loader->read(rest.data(), int(rest.size())), int(rest.size()));
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), bytes.begin() + 32768));
    EXPECT_TRUE(loader.atEnd());
    // Seeking back 100 from the end lands at 39900, and after one byte 99 remain.
    ASSERT_TRUE(loader->seek(-100, true));
    EXPECT_EQ(loader->readByte(), bytes[40000 - 100]);
    EXPECT_EQ(loader->bytesLeft(), 99);
}

TEST_F(OssStreams, OpenErrorsFollowTheTable)
{
    ASSERT_EQ(mkdir(path("folder").c_str(), 0777), 0);
    // A missing file, a missing folder, and a folder opened as a file each give their own code.
    const std::pair<const char*, int> loads[] = {
        {"data|missing.bin", OSS_FILE_NOT_FOUND},
        {"data|nofolder/missing.bin", OSS_PATH_NOT_FOUND},
        {"data|folder", OSS_ACCESS_DENIED},
    };
    for (const auto& [name, code] : loads) {
        Loader loader(name);
        // The wrapper keeps a stream object even when the open fails; that stream reports closed
        // and at end.
        ASSERT_NE(loader.stream(), nullptr);
        EXPECT_EQ(loader.error(), code) << name;
        EXPECT_FALSE(loader->isOpen());
        EXPECT_TRUE(loader.atEnd());
    }
    const std::pair<const char*, int> saves[] = {
        {"data|nofolder/x.bin", OSS_PATH_NOT_FOUND},
        {"data|folder", OSS_ACCESS_DENIED},
    };
    for (const auto& [name, code] : saves) {
        Saver saver(name);
        EXPECT_EQ(saver.error(), code) << name;
    }
}

TEST_F(OssStreams, ReopenClosesFirstAndSecondCloseFails)
{
    osstest::writeText(path("a.txt"), "abc");
    osstest::writeText(path("b.txt"), "xyz");
    Loader loader("data|a.txt");
    EXPECT_EQ(loader->readByte(), 'a');
    OssLoader* const stream = loader.stream();
    // Opening again reuses the same stream object after closing the first file.
    EXPECT_TRUE(loader.open("data|b.txt", 0));
    EXPECT_EQ(loader.stream(), stream);
    EXPECT_EQ(loader->readByte(), 'x');
    EXPECT_TRUE(loader->close());
    EXPECT_FALSE(loader->close());
}

TEST_F(OssStreams, ShortReadOfAShrunkFileIsEndOfFile)
{
    const std::vector<uint8_t> bytes = osstest::randomBytes(100000, 5);
    osstest::writeFile(path("shrink.bin"), bytes);
    Loader loader("data|shrink.bin");
    ASSERT_EQ(loader.error(), OSS_OK);
    // The file shrinks to 20000 bytes after the loader has opened it.
    ASSERT_EQ(truncate(path("shrink.bin").c_str(), 20000), 0);
    std::vector<uint8_t> back(bytes.size(), 0xEE);
    const int got = loader->read(back.data(), int(back.size()));
    // The read stops at what the file still holds and reports OSS_END_OF_FILE; the bytes it
    // delivered must match.
    EXPECT_LT(got, 20001);
    EXPECT_EQ(loader.error(), OSS_END_OF_FILE);
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + got, bytes.begin()));
}

TEST_F(OssStreams, FilesOverTwoGigabytesAreRefused)
{
    const int fd = ::open(path("huge.bin").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // A sparse 3 GiB file, which the loader refuses with OSS_INVALID_ARGUMENT.
    ASSERT_EQ(ftruncate(fd, off_t(3) << 30), 0);
    ::close(fd);
    Loader loader("data|huge.bin");
    EXPECT_EQ(loader.error(), OSS_INVALID_ARGUMENT);
    EXPECT_FALSE(loader.isOpen());
}

TEST_F(OssStreams, SavingReplacesTheFileAndLeavesNoTemporary)
{
    osstest::writeText(path("keep.txt"), "old contents");
    {
        Saver saver("data|keep.txt");
        saver->write("new", 3);
        // Until the close the old file stands.
        EXPECT_EQ(osstest::readFile(path("keep.txt")).size(), 12u);
    }
    EXPECT_EQ(osstest::readFile(path("keep.txt")), (std::vector<uint8_t>{'n', 'e', 'w'}));
    // ls shows no temporary name left beside keep.txt.
    EXPECT_EQ(osstest::run("ls -A '" + mDir + "'"), "keep.txt\n");
}

// The child process runs with a 64 KiB file-size limit, so writing 1 MiB
// fails as a full disk does.
TEST_F(OssStreams, FullDiskFailsTheCloseAndKeepsTheOldFile)
{
    const std::vector<uint8_t> old = osstest::randomBytes(1000, 9);
    osstest::writeFile(path("full.bin"), old);
    // The limit is set in a child so the test process keeps its own. The child reports through its
    // exit code: 0 for OSS_DEVICE_FULL, 1 if the close succeeded, 2 for any other error.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{65536, 65536};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::vector<uint8_t> bytes = osstest::randomBytes(1 << 20, 1);
        Saver saver("data|full.bin");
        saver->write(bytes.data(), int(bytes.size()));
        const bool closed = saver->close();
        // _exit ends the child without running exit handlers or flushing buffers copied from the
        // parent.
        _exit(closed ? 1 : saver.error() == OSS_DEVICE_FULL ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(osstest::readFile(path("full.bin")), old);
    EXPECT_EQ(osstest::run("ls -A '" + mDir + "'"), "full.bin\n");
}

TEST_F(OssStreams, ParasiteSkipsTheRestOrStopsAtItsEnd)
{
    std::vector<uint8_t> bytes(40);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i);
    osstest::writeFile(path("p.bin"), bytes);
    Loader loader("data|p.bin");
    loader->seek(5, false);
    OssLoader* const parent = loader.stream();
    {
        // A 10-byte range from position 5 becomes the loader's stream, counting positions from its
        // own start. true makes its destruction move the parent to 5 + 10 = 15.
        ParasiteLoader range(&loader, 10, true);
        EXPECT_EQ(loader.stream(), &range);
        EXPECT_EQ(range.position(), 0);
        // Each byte holds its own index, so bytes 5 to 8 read little-endian give this value.
        EXPECT_EQ(loader->read32(), 0x08070605u);
        EXPECT_EQ(range.bytesLeft(), 6);
    }
    EXPECT_EQ(loader.stream(), parent);
    EXPECT_EQ(loader->position(), 15);
    {
        // Reads stop at the range's 10 bytes (15 to 24), and further reads give zero. The
        // end-of-file error stays on the range, and after detach the parent sits where reading
        // stopped, 25.
        ParasiteLoader range(&loader, 10, false);
        uint8_t twelve[12] = {};
        EXPECT_EQ(loader->read(twelve, 12), 10);
        EXPECT_EQ(twelve[9], 24);
        EXPECT_EQ(twelve[10], 0) << "the byte after the range is not read";
        EXPECT_EQ(range.bytesLeft(), 0);
        EXPECT_EQ(range.error(), OSS_END_OF_FILE);
        EXPECT_EQ(loader->readByte(), 0);
        EXPECT_EQ(loader->read32(), 0u);
        range.detach(&loader);
    }
    EXPECT_EQ(loader.stream(), parent);
    EXPECT_EQ(parent->error(), OSS_OK);
    EXPECT_EQ(loader->position(), 25);
    // A 4-byte range can seek to its own end but not one byte past it.
    loader->seek(27, false);
    {
        ParasiteLoader range(&loader, 4, true);
        EXPECT_TRUE(range.seek(4, false));
        EXPECT_FALSE(range.seek(5, false));
        EXPECT_EQ(range.error(), OSS_END_OF_FILE);
    }
    osstest::writeFile(path("e.bin"), {0x12, 0x34, 0x12, 0x34, 0x56, 0x78});
    Loader big("data|e.bin");
    // read16 of the first two bytes is little-endian; the EndianLoader over the next four reads
    // them big-endian.
    EXPECT_EQ(big->read16(), 0x3412);
    {
        EndianLoader swapped(&big, 4, true);
        EXPECT_EQ(big->read32(), 0x12345678u);
    }
}

TEST_F(OssStreams, ParasiteOpenedByNameReadsTheWholeFile)
{
    osstest::writeText(path("whole.txt"), "hello");
    OssWrapper<OssLoader>* none = nullptr;
    // With no parent, the ParasiteLoader opens a file by name and covers all of it.
    ParasiteLoader whole(nullptr, none);
    ASSERT_TRUE(whole.open(path("whole.txt").c_str()));
    EXPECT_EQ(whole.bytesLeft(), 5);
    EXPECT_EQ(whole.readByte(), 'h');
    EXPECT_TRUE(whole.close());
}

TEST_F(OssStreams, EndianSaverWritesBigEndian)
{
    // Multi-byte values come out most significant byte first; 1.0f is the IEEE 754 pattern 3F 80
    // 00 00.
    EndianSaver saver(nullptr, nullptr);
    ASSERT_TRUE(saver.open(path("big.bin").c_str()));
    saver.write16(0x1234);
    saver.write32(0x01020304);
    saver.writeFloat(1.0f);
    saver.writeByte(9);
    EXPECT_TRUE(saver.close());
    EXPECT_EQ(osstest::readFile(path("big.bin")),
              (std::vector<uint8_t>{0x12, 0x34, 1, 2, 3, 4, 0x3F, 0x80, 0, 0, 9}));
}

}  // namespace
