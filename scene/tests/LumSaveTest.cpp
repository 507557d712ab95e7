#include "SceneTestUtil.h"

#include "scene/chunks/ToolChunk.h"
#include "scene/lum/LumFile.h"
#include "scene/model/RootChunk.h"

namespace {

// A root and a chain of TOOL kids reaching the deepest level the writer
// descends to; the last kid optionally carries an attribute, whose ATTR
// record would sit one level deeper still.
RefCount<RootChunk> chainToDeepestLevel(bool deepestHasAttributes) {
    RefCount<RootChunk> root(new RootChunk);
    Chunk* parent = root.get();
    for (int depth = 2; depth <= maxChunkDepth; ++depth) {
        auto* const kid = new ToolChunk;
        parent->addKid(kid);
        parent = kid;
    }
    if (deepestHasAttributes)
        parent->setStringAttr(tokName, StringToken("deepest"), true);
    return root;
}

TEST(SceneLumSave, ATreeTooDeepForItsAttributesFailsAndKeepsTheOldFile) {
    SceneTempDir dir;
    const std::string path = dir.file("scene.lum");
    RefCount<RootChunk> small(new RootChunk);
    ASSERT_TRUE(saveLumFile(small.get(), path.c_str()));
    const std::vector<uint8_t> before = readBytes(path);
    ASSERT_FALSE(before.empty());

    EXPECT_TRUE(saveLumFile(chainToDeepestLevel(false).get(), dir.file("fits.lum").c_str()));
    EXPECT_FALSE(saveLumFile(chainToDeepestLevel(true).get(), path.c_str()));
    EXPECT_EQ(readBytes(path), before);
}

} // namespace
