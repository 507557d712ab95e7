/*
 * Tests the copying loader, which reads a source file through the "copy" prefix and copies it to a
 * destination given as the prefix's option. The fixture mounts a CopyingFileFactory on the test
 * folder and writes 100000 random bytes to src.bin. The tests check that the copy is completed on
 * close even after forward seeks, that copyStep advances it one block at a time, that an existing
 * destination is left alone while the copy stays in the "-tmp" file, and that a missing or valued
 * option is refused.
 */
#include <gtest/gtest.h>

#include "oss_test_util.h"
#include "oss_wrapper.h"
#include "win/oss_copying_loader.h"

namespace {

class OssCopying : public osstest::MountedFolder {
protected:
    void SetUp() override
    {
        MountedFolder::SetUp();
        mCopies = std::make_unique<CopyingFileFactory>("copy", mBase.c_str());
        ossRegisterFactory(mCopies.get());
        mBytes = osstest::randomBytes(100000, 11);
        osstest::writeFile(path("src.bin"), mBytes);
    }
    void TearDown() override
    {
        // The fixture's factory is destroyed with the fixture, so a long-lived factory is
        // registered under the same prefix and replaces it in the registry; later lookups of
        // "copy" then never reach freed memory.
        static CopyingFileFactory parked("copy", "/nonexistent-ossarium/");
        ossRegisterFactory(&parked);
        MountedFolder::TearDown();
    }
    std::string name(const std::string& destination) const
    {
        // The destination goes in the option of the prefix and the source is the path after the
        // bar.
        return "copy(" + destination + ")|src.bin";
    }

    std::unique_ptr<CopyingFileFactory> mCopies;
    std::vector<uint8_t> mBytes;
};

TEST_F(OssCopying, CloseFinishesTheCopyEvenAfterSeeks)
{
    Loader loader(name(path("dest.bin")).c_str());
    ASSERT_EQ(loader.error(), OSS_OK);
    EXPECT_EQ(loader->readByte(), mBytes[0]);
    ASSERT_TRUE(loader->seek(70000, false));
    EXPECT_EQ(loader->readByte(), mBytes[70000]);
    // Going back is impossible on a stream that is being copied, so the seek fails; the error is
    // cleared so that close reports only its own outcome.
    EXPECT_FALSE(loader->seek(10, false));  // no way back
    loader->clearError();
    EXPECT_TRUE(loader->close());
    EXPECT_EQ(osstest::readFile(path("dest.bin")), mBytes);
    EXPECT_FALSE(osstest::exists(path("dest.bin-tmp")));
}

TEST_F(OssCopying, CopyStepDrivesTheCopy)
{
    Loader loader(name(path("stepped.bin")).c_str());
    auto* const copying = static_cast<CopyingLoader*>(loader.stream());
    int steps = 0;
    while (copying->copyStep())
        ++steps;
    // 100000 bytes are 6 full blocks of 16384 plus 1696 bytes, so the copy takes 7 steps before
    // copyStep returns false.
    EXPECT_EQ(steps, 100000 / 16384 + 1);
    EXPECT_TRUE(loader->close());
    EXPECT_EQ(osstest::readFile(path("stepped.bin")), mBytes);
}

TEST_F(OssCopying, ExistingDestinationIsKept)
{
    osstest::writeText(path("taken.bin"), "mine");
    Loader loader(name(path("taken.bin")).c_str());
    ASSERT_EQ(loader.error(), OSS_OK);
    EXPECT_FALSE(loader->close());
    EXPECT_EQ(loader.error(), OSS_FILE_EXISTS);
    EXPECT_EQ(osstest::readFile(path("taken.bin")), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
    // The copy is still completed into the temporary file, which is left in place when the final
    // name is already taken.
    EXPECT_EQ(osstest::readFile(path("taken.bin-tmp")), mBytes);
}

TEST_F(OssCopying, DestinationIsRequired)
{
    Loader loader("copy|src.bin");
    EXPECT_EQ(loader.error(), OSS_INVALID_ARGUMENT);
    Loader valued("copy(a=1)|src.bin");
    // The option must be a bare destination; a name=value form is refused just like a missing
    // option.
    EXPECT_EQ(valued.error(), OSS_INVALID_ARGUMENT);
}

}  // namespace
