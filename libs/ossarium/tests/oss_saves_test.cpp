/*
 * Checks the commit rules of savers that replace files: nothing reaches the target until an
 * explicit close, names of any length are used whole, a symbolic link is kept while the file it
 * names is replaced, and the replaced file keeps its mode, owner and group. The plain, smart and
 * smart(endian) names go through the same checks. An ls of the folder confirms no temporary file
 * is left behind.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "misc/oss_smart_saver.h"
#include "oss_test_util.h"
#include "oss_wrapper.h"

namespace {

using osstest::MountedFolder;

class OssSaves : public MountedFolder {};

const std::vector<uint8_t> kOld = {'o', 'l', 'd'};

TEST_F(OssSaves, OnlyAnExplicitCloseCommits)
{
    const char* const names[] = {"data|a.bin", "smart|data|a.bin", "smart(endian)|data|a.bin"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        osstest::writeFile(path("a.bin"), kOld);
        {
            // Dropping a Saver or SmartSaver without close discards the write; the old three bytes
            // stay and no temporary remains.
            Saver saver(name);
            ASSERT_TRUE(saver.isOpen());
            saver->write("half", 4);
        }
        {
            SmartSaver saver(name);
            ASSERT_TRUE(saver.isOpen());
            saver->write("half", 4);
        }
        EXPECT_EQ(osstest::readFile(path("a.bin")), kOld);
        EXPECT_EQ(osstest::run("ls -A '" + mDir + "'"), "a.bin\n");

        Saver saver(name);
        saver->write("new", 3);
        EXPECT_TRUE(saver->close());
        EXPECT_EQ(osstest::readFile(path("a.bin")), (std::vector<uint8_t>{'n', 'e', 'w'}));
    }
}

// Names far past the old 256-byte buffers are written under exactly that
// name; one past what the system takes fails and writes nothing.
TEST_F(OssSaves, LongNamesAreNeverCut)
{
    // Four nested folders of 100 letters each, plus a 250-letter name, give a relative name of 4 *
    // 101 + 250 = 654 characters.
    std::string relative;
    for (int level = 0; level < 4; ++level) {
        relative += std::string(100, char('a' + level)) + "/";
        ASSERT_EQ(mkdir(path(relative).c_str(), 0777), 0);
    }
    relative += std::string(250, 'f');
    // The first 255 characters of the full path, which must not turn up as a file.
    const std::string truncated = path(relative).substr(0, 255);

    Saver saver(("data|" + relative).c_str());
    ASSERT_TRUE(saver.isOpen());
    saver->write("long", 4);
    EXPECT_TRUE(saver->close());
    EXPECT_EQ(osstest::readFile(path(relative)), (std::vector<uint8_t>{'l', 'o', 'n', 'g'}));
    EXPECT_FALSE(osstest::exists(truncated));

    // PATH_MAX more characters make the name longer than the system accepts; find then counts only
    // the long file.
    const std::string tooLong = relative + std::string(PATH_MAX, 'x');
    Saver refused(("data|" + tooLong).c_str());
    EXPECT_FALSE(refused.isOpen());
    EXPECT_NE(refused.error(), OSS_OK);
    EXPECT_EQ(osstest::run("find '" + mDir + "' -type f | wc -l"), "1\n");
}

TEST_F(OssSaves, SavingThroughALinkReplacesTheFileItNames)
{
    ASSERT_EQ(mkdir(path("real").c_str(), 0777), 0);
    osstest::writeFile(path("real/target.bin"), kOld);
    ASSERT_EQ(symlink("real/target.bin", path("relative.lnk").c_str()), 0);
    ASSERT_EQ(symlink(path("real/target.bin").c_str(), path("absolute.lnk").c_str()), 0);
    ASSERT_EQ(symlink("relative.lnk", path("chain.lnk").c_str()), 0);
    ASSERT_EQ(symlink("real/new.bin", path("dangling.lnk").c_str()), 0);

    // Relative, absolute, chained and dangling links; the dangling one must create the file it
    // points at.
    const std::pair<const char*, const char*> cases[] = {
        {"relative.lnk", "real/target.bin"},
        {"absolute.lnk", "real/target.bin"},
        {"chain.lnk", "real/target.bin"},
        {"dangling.lnk", "real/new.bin"},
    };
    char content = 'A';
    for (const auto& [link, file] : cases) {
        SCOPED_TRACE(link);
        Saver saver((std::string("data|") + link).c_str());
        saver->write(&content, 1);
        ASSERT_TRUE(saver->close());
        struct stat info;
        ASSERT_EQ(lstat(path(link).c_str(), &info), 0);
        // After the save the link is still a link, and its content went to the file it names.
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        EXPECT_EQ(osstest::readFile(path(file)), std::vector<uint8_t>{uint8_t(content)});
        ++content;
    }
    // Only the two target files exist in real, so no temporary was left there.
    EXPECT_EQ(osstest::run("ls -A '" + path("real") + "'"), "new.bin\ntarget.bin\n");

    // A link to itself cannot be resolved, so the open fails.
    ASSERT_EQ(symlink("loop.lnk", path("loop.lnk").c_str()), 0);
    Saver looped("data|loop.lnk");
    EXPECT_FALSE(looped.isOpen());
}

TEST_F(OssSaves, ReplacingKeepsModeOwnerAndGroup)
{
    osstest::writeFile(path("owned.bin"), kOld);
    ASSERT_EQ(chmod(path("owned.bin").c_str(), 0640), 0);
    // Only a privileged process may give a file away; a user's own file
    // keeps its (own) owner anyway.
    const bool privileged = geteuid() == 0;
    // A non-root process can only chown to its own ids, so in that case the check only shows they
    // are kept.
    const uid_t owner = privileged ? 4321 : geteuid();
    const gid_t group = privileged ? 8765 : getegid();
    ASSERT_EQ(chown(path("owned.bin").c_str(), owner, group), 0);

    Saver saver("data|owned.bin");
    saver->write("new", 3);
    ASSERT_TRUE(saver->close());
    struct stat info;
    ASSERT_EQ(stat(path("owned.bin").c_str(), &info), 0);
    // Masks off the file type so only the permission bits are compared.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, group);
}

}  // namespace
