// The path functions: name parts, and absolute, resolved and relative paths.
#include "vesklib/paths/PathNames.h"

#include <gtest/gtest.h>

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
