// The path functions: name parts, and absolute, resolved and relative
// paths as the system finds the files they name.
#include "vesklib/paths/PathNames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// A temporary folder removed with the fixture, named by its real path.
class PathNamesTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/path_names_XXXXXX";
        const char* const made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        m_root = std::filesystem::canonical(made).string();
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    std::string path(const std::string& name) const { return m_root + "/" + name; }

private:
    std::string m_root;
};

} // namespace

TEST(PathNames, NamePartsSplitAtEitherSeparator)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* extension;
    };
    const Case cases[] = {
        {"/a/b/grid.lum", "/a/b/", "grid.lum", "lum"},
        {"dir.v2/file", "dir.v2/", "file", ""},
        {"archive.ovm.lum", "", "archive.ovm.lum", "lum"},
        {"a\\b\\scene.OVM", "a\\b\\", "scene.OVM", "OVM"},
        {"noext", "", "noext", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(fileNameOf(c.path), c.name) << c.path;
        EXPECT_EQ(fileTitle(c.path), c.name) << c.path;
        EXPECT_EQ(extensionOf(c.path), c.extension) << c.path;
    }
}

TEST(PathNames, RelativeAndResolvedPathsAreInverse)
{
    struct Case {
        const char* path;
        const char* base;
        const char* relative;
    };
    const Case cases[] = {
        {"/w/scenes/tex/a.tga", "/w/scenes/grid.lum", "tex/a.tga"},
        {"/w/scenes/a.tga", "/w/scenes/grid.lum", "a.tga"},
        {"/w/other/a.tga", "/w/scenes/grid.lum", "../other/a.tga"},
        {"/w/x/y/a.tga", "/w/scenes/deep/grid.lum", "../../x/y/a.tga"},
        // Only the root in common: the absolute path.
        {"/v/a.tga", "/w/scenes/grid.lum", "/v/a.tga"},
        // Folder names differ only in case: different folders.
        {"/w/Scenes/a.tga", "/w/scenes/grid.lum", "../Scenes/a.tga"},
        {"/w/a.tga", "", "/w/a.tga"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(relativePath(c.path, c.base), c.relative) << c.path << " from " << c.base;
        if (*c.base) {
            EXPECT_EQ(resolvePath(c.relative, c.base), c.path) << c.relative << " from " << c.base;
        }
    }
    EXPECT_EQ(resolvePath("..\\tex\\a.tga", "/w/scenes/grid.lum"), "/w/tex/a.tga");
    EXPECT_EQ(resolvePath("graphics|grid.lum", "/w/scenes/grid.lum"), "graphics|grid.lum");
    EXPECT_EQ(fullPath("/w/./a/../b.lum"), "/w/b.lum");
}

// After a symbolic link to a folder, ".." goes up from where the link
// leads, as the system takes it; names that no ".." follows stay as they are
// written. Relative names reach the same file from a base in a linked folder.
TEST_F(PathNamesTest, DotDotStepsUpFromWhereALinkLeads)
{
    std::filesystem::create_directories(path("real/scenes"));
    std::filesystem::create_directories(path("real/tex"));
    std::filesystem::create_directories(path("real/deep/er"));
    std::ofstream(path("real/tex/t.tga")) << "texture";
    std::ofstream(path("real/scenes/t.tga")) << "texture";
    std::filesystem::create_directory_symlink("real/scenes", path("link"));
    std::filesystem::create_directory_symlink("real/deep/er", path("deeplink"));

    EXPECT_EQ(fullPath(path("link/../tex/t.tga")), path("real/tex/t.tga"));
    EXPECT_EQ(fullPath(path("link/./x/../t.tga")), path("real/scenes/t.tga"));
    EXPECT_EQ(fullPath(path("link/t.tga")), path("link/t.tga"));
    EXPECT_EQ(fullPath(path("link/")), path("link/"));
    EXPECT_EQ(fullPath(path("link/..")), path("real/"));
    EXPECT_EQ(resolvePath("../tex/t.tga", path("link/scene.lum")), path("real/tex/t.tga"));
    EXPECT_EQ(resolvePath("..\\tex\\t.tga", path("link/scene.lum")), path("real/tex/t.tga"));

    struct Case {
        const char* file;
        const char* base;
        const char* relative;
    };
    const Case cases[] = {
        {"real/tex/t.tga", "deeplink/scene.lum", "../../tex/t.tga"},
        {"real/tex/t.tga", "link/scene.lum", "../tex/t.tga"},
        {"real/scenes/t.tga", "link/scene.lum", "t.tga"},
        {"link/t.tga", "link/scene.lum", "t.tga"},
        {"link/t.tga", "real/tex/scene.lum", "../../link/t.tga"},
    };
    for (const Case& c : cases) {
        const std::string relative = relativePath(path(c.file), path(c.base));
        EXPECT_EQ(relative, c.relative) << c.file << " from " << c.base;
        // The system's own judgement: the name leads to the same file.
        std::error_code error;
        EXPECT_TRUE(std::filesystem::equivalent(folderOf(path(c.base)) + relative, path(c.file), error))
            << relative << " from " << c.base;
    }
}
