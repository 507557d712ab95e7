/*
 * Tests file finding, existence checks, removal and folder creation through the "data|" prefix,
 * which resolves into the fixture's mounted folder. SetUp builds a small tree that includes hidden
 * dot entries, a folder name with a dot, a file with no extension and a file name with brackets.
 * found() collects every name that a FileFinder reports and then checks that next() keeps
 * returning null after the end. The expected results show that entries starting with a dot are
 * never listed or reported as existing, and that each failure maps to a specific OSS error code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>

#include "oss_finder.h"
#include "oss_test_util.h"

namespace {

using osstest::MountedFolder;

class OssFinderTest : public MountedFolder {
protected:
    void SetUp() override
    {
        MountedFolder::SetUp();
        // ASSERT_EQ inside the loop stops SetUp at the first folder that fails to be created, so
        // no test runs on a partial tree.
        for (const char* folder : {"tree", "tree/alpha", "tree/beta", "tree/.hidden", "tree/gamma.d"})
            ASSERT_EQ(mkdir(path(folder).c_str(), 0777), 0);
        for (const char* file : {"tree/one.txt", "tree/two.dat", "tree/.secret.txt", "tree/noext",
                                 "tree/x[1].txt", "tree/alpha/inner.txt"})
            osstest::writeText(path(file), file);
    }

    // A directories value of 1 lists folders and 0 lists files; a non-OK error on construction is
    // reported together with the pattern.
    std::set<std::string> found(const char* pattern, int directories)
    {
        std::set<std::string> names;
        FileFinder finder(pattern, directories);
        EXPECT_EQ(finder.error(), OSS_OK) << pattern;
        while (const char* name = finder.next())
            names.insert(name);
        EXPECT_EQ(finder.next(), nullptr);
        return names;
    }
};

TEST_F(OssFinderTest, DirectoryModeListsWhatFindLists)
{
    // find supplies the expected folder list independently: alpha, beta and gamma.d, with dot
    // names excluded just as the finder excludes them.
    std::istringstream lines(osstest::run("find '" + path("tree") +
                                          "' -mindepth 1 -maxdepth 1 -type d ! -name '.*' -printf 'tree/%f\\n'"));
    std::set<std::string> expected;
    for (std::string line; std::getline(lines, line);)
        expected.insert(line);
    ASSERT_EQ(expected.size(), 3u);
    EXPECT_EQ(found("data|tree/*", 1), expected);
    // Backslash separators are accepted, and "*.*" matches folders with no dot in their name as
    // well.
    EXPECT_EQ(found("data|tree\\*.*", 1), expected);
}

TEST_F(OssFinderTest, FileModePatterns)
{
    using Names = std::set<std::string>;
    EXPECT_EQ(found("data|tree/*.txt", 0), (Names{"tree/one.txt", "tree/x[1].txt"}));
    // "*.*" matches noext too, while .secret.txt stays hidden.
    EXPECT_EQ(found("data|tree/*.*", 0),
              (Names{"tree/one.txt", "tree/two.dat", "tree/noext", "tree/x[1].txt"}));
    // Brackets are ordinary characters here, not a character class, so only the literal name
    // x[1].txt matches.
    EXPECT_EQ(found("data|tree/x[1].txt", 0), (Names{"tree/x[1].txt"}));
    EXPECT_EQ(found("data|tree/t?o.*", 0), (Names{"tree/two.dat"}));
    EXPECT_EQ(found("data|tree/*.none", 0), Names{});
    EXPECT_EQ(found("data|nofolder/*", 0), Names{});
    // A name with no prefix is searched as a native path, and the results come back with that full
    // path.
    EXPECT_EQ(found((path("tree") + "/one.*").c_str(), 0), (Names{path("tree/one.txt")}));
}

TEST_F(OssFinderTest, InformationRecord)
{
    FileFinder finder("data|tree/one.txt", 0);
    OssFileInfo info{};
    ASSERT_NE(finder.next(&info), nullptr);
    EXPECT_STREQ(info.name, "tree/one.txt");
    EXPECT_STREQ(info.namePart, "one.txt");
    // Each file was written with its own relative name as its content, so its size is the length
    // of that name.
    EXPECT_EQ(info.size, int64_t(std::strlen("tree/one.txt")));
    EXPECT_GT(info.lastWriteTime, 0);
}

TEST_F(OssFinderTest, Exists)
{
    // The second argument selects folders or files, so a folder does not count as a file and a
    // file does not count as a folder.
    EXPECT_TRUE(ossExists("data|tree/alpha", 1));
    EXPECT_FALSE(ossExists("data|tree/alpha", 0));
    EXPECT_TRUE(ossExists("data|tree/one.txt", 0));
    EXPECT_FALSE(ossExists("data|tree/one.txt", 1));
    EXPECT_FALSE(ossExists("data|tree/.secret.txt", 0));
    EXPECT_FALSE(ossExists("data|tree/.hidden", 1));
    EXPECT_FALSE(ossExists("data|tree/.", 1));
    EXPECT_FALSE(ossExists("data|tree/.*", 1));
    EXPECT_FALSE(ossExists("data|tree/missing", 0));
}

TEST_F(OssFinderTest, RemoveAndDirectoryErrors)
{
    const std::pair<const char*, int> removals[] = {
        {"data|tree/one.txt", OSS_OK},
        {"data|tree/one.txt", OSS_FILE_NOT_FOUND},
        {"data|nofolder/one.txt", OSS_PATH_NOT_FOUND},
        {"data|tree/beta", OSS_ACCESS_DENIED},
    };
    for (const auto& [name, code] : removals)
        EXPECT_EQ(FileRemover(name).error(), code) << name;
    EXPECT_FALSE(osstest::exists(path("tree/one.txt")));

    const std::pair<const char*, int> creations[] = {
        {"data|tree/new", OSS_OK},
        {"data|tree/new", OSS_FILE_EXISTS},
        {"data|tree/a/b/c", OSS_PATH_NOT_FOUND},
    };
    for (const auto& [name, code] : creations)
        EXPECT_EQ(DirectoryCreator(name).error(), code) << name;
    EXPECT_TRUE(ossExists("data|tree/new", 1));

    OssFactory* const factory = ossFindFactory("data|");
    const std::pair<const char*, int> removedFolders[] = {
        {"data|tree/new", OSS_OK},
        {"data|tree/new", OSS_FILE_NOT_FOUND},
        {"data|tree/alpha", OSS_UNKNOWN_ERROR},  // not empty
    };
    for (const auto& [name, code] : removedFolders) {
        // The factory creates the rmdir object and the caller deletes it after reading the error.
        OssRmdir* const rmdir = factory->createRmdir(nullptr);
        rmdir->open(name);
        EXPECT_EQ(rmdir->error(), code) << name;
        delete rmdir;
    }
    EXPECT_FALSE(osstest::exists(path("tree/new")));
}

}  // namespace
