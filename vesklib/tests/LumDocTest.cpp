// The scene document over real files: LUM and OVM reading, settings in TOOL
// chunks, relocation on Save As, nested files and the file history.
#include "DocTestSupport.h"

#include "vesklib/app/RendererHooks.h"
#include "vesklib/chunks/VeskFileChunk.h"
#include "vesklib/chunks/VeskRootChunk.h"
#include "vesklib/commands/FrameworkCommands.h"
#include "vesklib/dialogs/FileHistoryDialog.h"
#include "vesklib/docs/LumDoc.h"
#include "vesklib/docs/Undo.h"
#include "vesklib/docs/UndoFilename.h"

#include "scene/base/SceneEnvironment.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/chunks/TexChunk.h"
#include "scene/chunks/ToolChunk.h"
#include "scene/lum/LumFile.h"
#include "scene/model/ChunkRegistry.h"
#include "scene/model/RootChunk.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTreeWidget>

#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <thread>

using namespace doctest;

namespace {

// Attribute that each scene in these tests stores on its root, so a loaded document shows which
// file it came from.
const StringToken marker("marker");

// Puts back the root's marker.
class MarkerUndo : public Undo {
public:
    // Takes the root's current marker when constructed, so it has to be added before the marker is
    // changed.
    explicit MarkerUndo(RootChunk* root) : m_root(root), m_value(root->getStringAttr(marker)) {}
    EditType editType() const override { return EditType(EditType::attributes, m_root.get()); }
    // Builds the reverse MarkerUndo first, so it captures the value from before the restore; that
    // reverse is what redo applies.
    Undo* undo() override
    {
        auto* const reverse = new MarkerUndo(m_root.get());
        m_root->setStringAttr(marker, m_value, true);
        return reverse;
    }

private:
    RefCount<RootChunk> m_root;
    StringToken m_value;
};

class LumDocTest : public testing::Test {
protected:
    // Puts the global activity check, clock and renderer hooks back to their defaults, so no
    // test's overrides reach the next test.
    void TearDown() override
    {
        setApplicationActiveCheck(nullptr);
        setSceneClock(nullptr);
        setRendererHooks({});
    }

    // Every file a test makes lives inside the temporary directory, which QTemporaryDir removes
    // when the fixture is destroyed.
    std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }

    // A scene at name whose root carries the marker value, with FILE kids
    // naming the given files and TEX kids naming the given textures.
    std::string makeScene(const std::string& name, const char* value, const std::vector<std::string>& nested = {},
                          const std::vector<std::string>& textures = {})
    {
        const std::string file = path(name);
        // Creates the parent folders, so names such as "a/scene.lum" or "real/nested/n.lum" can be
        // saved.
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        LumDoc document;
        document.newDocument();
        RootChunk* const root = document.root();
        root->setFilename(file);
        root->setStringAttr(marker, StringToken(value), true);
        {
            // The FILE kids are added while the DeferBinding load flag is set; the scope ends at
            // the closing brace, before the TEX kids are added.
            const LoadFlagScope deferred(LoadFlagScope::DeferBinding);
            for (const std::string& nestedName : nested)
                addFile(root, nestedName);
        }
        for (const std::string& texture : textures) {
            auto* const chunk = newChunk<TexChunk>();
            chunk->setFilename(texture);
            root->addKid(chunk);
        }
        // The scene is saved directly under its final name, with no document save path and no
        // relocation involved.
        EXPECT_TRUE(saveLumFile(root, file.c_str(), file.c_str()));
        return file;
    }

    static FileChunk* addFile(Chunk* parent, const std::string& name)
    {
        // Makes the chunk through the registry by its FILE tag and casts it to FileChunk.
        auto* const file = static_cast<FileChunk*>(createChunk(ChunkTag::FILE));
        file->setFilename(name);
        parent->addKid(file);
        return file;
    }

    // One undoable change of the root's marker.
    static void setMarker(LumDoc& document, const char* value)
    {
        document.beginEdit(EditType(EditType::attributes, document.root()));
        document.addUndo(new MarkerUndo(document.root()));
        document.root()->setStringAttr(marker, StringToken(value), true);
        document.endEdit(nullptr);
    }

    static std::string markerOf(const std::string& file)
    {
        // Reads the file afresh, apart from any open document. A file that will not load reports
        // "(unreadable)" instead of a marker.
        RefCount<RootChunk> root(loadLumFile(file.c_str()));
        return root ? root->getStringAttr(marker).text() : "(unreadable)";
    }

    static std::vector<FileChunk*> filesOf(RootChunk* root)
    {
        std::vector<FileChunk*> files;
        // Collects the root's FILE chunks in the order forEach visits them; tests index into the
        // result by that order.
        root->files().forEach([&files](FileChunk* file) { files.push_back(file); });
        return files;
    }

    // The nested document's marker, or "(none)" without a document.
    static std::string nestedMarker(FileChunk* file)
    {
        RootChunk* const nested = file ? file->root() : nullptr;
        return nested ? nested->getStringAttr(marker).text() : "(none)";
    }

    // Whether the texture's name, as its scene resolves it, reaches the file.
    static bool reaches(const TexChunk* texture, const std::string& file)
    {
        std::error_code error;
        // equivalent compares the file system's identity of the two paths, so different spellings
        // through links or ".." still match. A missing file sets the error and the check fails.
        return texture && std::filesystem::equivalent(texture->resolvedFilename(), file, error) && !error;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(LumDocTest, ReadsLumAndOvmByExtension)
{
    // The name ends in ".lum", so it reads as LUM even though ".ovm" appears earlier in the name.
    const std::string lum = makeScene("archive.ovm.lum", "lum");
    LumDoc document;
    ASSERT_TRUE(document.read(lum));
    EXPECT_EQ(document.root()->getStringAttr(marker).text(), "lum");

    const std::string ovm = path("scene.OVM");
    const std::string writer = std::string(VESK_TESTDATA_DIR) + "/ovm/ovm_writer.py";
    // An external script writes a mesh in OVM format. The upper-case ".OVM" extension must still
    // select the OVM reader.
    ASSERT_EQ(std::system(("/usr/bin/python3 " + writer + " mesh " + ovm).c_str()), 0);
    ASSERT_TRUE(document.read(ovm));
    ASSERT_NE(document.root(), nullptr);
    EXPECT_GT(document.root()->nodes().count(), 0);

    writeFile(path("broken.lum"), "LUM? not really");
    EXPECT_FALSE(document.read(path("broken.lum")));
    // A failed read leaves the document with no root at all.
    EXPECT_EQ(document.root(), nullptr);
}

TEST_F(LumDocTest, RefusesToSaveOvm)
{
    LumDoc document;
    document.newDocument();
    // The armed BoxCloser records the message box's title and text and closes it, so the refusal
    // does not block the test.
    BoxCloser closer;
    closer.arm();
    EXPECT_FALSE(document.prepareSave(path("scene.ovm")));
    EXPECT_EQ(closer.title, QStringLiteral("Luminal Deficiency Error"));
    EXPECT_TRUE(closer.text.startsWith(QStringLiteral("Saving to OVM format is not supported.")));
    // The refused save creates no settings chunk.
    EXPECT_EQ(document.settingsChunk(nullptr, false), nullptr);
}

TEST_F(LumDocTest, ViewSettingsLiveInToolChunks)
{
    const std::string file = makeScene("grid.lum", "x");
    {
        LumDoc document;
        ASSERT_TRUE(document.read(file));
        document.restoreState();
        EXPECT_EQ(document.mode(), 0);
        ASSERT_NE(document.settingsChunk(nullptr, false), nullptr);
        // Mode 2 is stored as a number attribute in the settings TOOL chunk. Saving also writes
        // the "LayerHidden" chunk, which the reread finds.
        document.setMode(FrameworkCommands::mode(2));
        ASSERT_TRUE(document.prepareSave(file));
        ASSERT_TRUE(document.write(file));
    }
    LumDoc reread;
    ASSERT_TRUE(reread.read(file));
    ToolChunk* const settings = reread.settingsChunk(nullptr, false);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->getNumberAttr(StringToken("mode")), 2.0f);
    EXPECT_NE(reread.settingsChunk("LayerHidden", false), nullptr);
    reread.restoreState();
    EXPECT_EQ(reread.mode(), 2);
}

// Stored settings are numbers in the file; one outside the int range or not
// a number at all falls back to the first mode and tool.
TEST_F(LumDocTest, StoredModeAndToolOutsideTheIntRangeFallBack)
{
    const std::string file = makeScene("grid.lum", "x");
    // The huge values, minus infinity, NaN and infinity all give mode and tool 0, while 3.0 reads
    // back as 3.
    for (const float stored : {1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(), 3.0f}) {
        LumDoc document;
        ASSERT_TRUE(document.read(file));
        ToolChunk* const settings = document.settingsChunk(nullptr, true);
        ASSERT_NE(settings, nullptr);
        settings->setNumberAttr(StringToken("mode"), stored, false);
        settings->setNumberAttr(StringToken("tool"), stored, false);
        document.restoreState();
        const int expected = stored == 3.0f ? 3 : 0;
        EXPECT_EQ(document.mode(), expected) << stored;
        EXPECT_EQ(document.tool(), expected) << stored;
    }
}

TEST_F(LumDocTest, SaveAsRelocatesReferencesAsPartOfTheSave)
{
    makeScene("a/nested.lum", "nested");
    makeScene("a/hidden.lum", "hidden");
    const std::string file = makeScene("a/scene.lum", "scene", {"nested.lum", "hidden.lum"});
    LumDoc document;
    ASSERT_TRUE(document.read(file));
    RootChunk* const root = document.root();
    auto* const texture = newChunk<TexChunk>();
    texture->setFilename("tex/a.tga");
    root->addKid(texture);
    const std::vector<FileChunk*> files = filesOf(root);
    ASSERT_EQ(files.size(), 2u);
    // Marks the second reference hidden, so the relocation below also covers a hidden FILE chunk.
    files[1]->setStringAttr(tokHidden, tokTrue, true);

    // Saving under its own name moves nothing.
    DebugCapture capture;
    ASSERT_TRUE(document.write(file));
    // DebugCapture counts debug lines that contain the given text; a save under the same name logs
    // no relocation.
    EXPECT_EQ(capture.count("Relocating"), 0);

    // The user's change, then Save As into a sibling folder.
    setMarker(document, "changed");
    ASSERT_TRUE(document.isModified());
    std::filesystem::create_directories(path("b"));
    ASSERT_TRUE(document.write(path("b/scene.lum")));
    EXPECT_FALSE(document.isModified());
    EXPECT_EQ(files[0]->filename(), "../a/nested.lum");
    EXPECT_EQ(texture->filename(), "../a/tex/a.tga");
    EXPECT_EQ(files[1]->filename(), "../a/hidden.lum");
    // Exactly three references move: the two FILE chunks and the one TEX chunk. Going from "a" to
    // "b", "nested.lum" becomes "../a/nested.lum".
    EXPECT_EQ(capture.count("Relocating "), 3);
    EXPECT_EQ(capture.count("Relocating nested.lum to ../a/nested.lum\n"), 1);
    // The moved scene still reaches the same nested document.
    ASSERT_NE(files[0]->root(), nullptr);
    EXPECT_EQ(files[0]->root()->getStringAttr(marker).text(), "nested");

    // Undo takes back the user's change, not the names the save rewrote, so
    // the next save still writes names that reach the same files.
    ASSERT_EQ(document.undoStack().groupCount(), 1);
    document.undo();
    EXPECT_EQ(root->getStringAttr(marker).text(), "scene");
    EXPECT_EQ(files[0]->filename(), "../a/nested.lum");
    ASSERT_TRUE(document.write(path("b/scene.lum")));
    LumDoc reread;
    ASSERT_TRUE(reread.read(path("b/scene.lum")));
    const std::vector<FileChunk*> saved = filesOf(reread.root());
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0]->filename(), "../a/nested.lum");
    ASSERT_NE(saved[0]->root(), nullptr);
    EXPECT_EQ(saved[0]->root()->getStringAttr(marker).text(), "nested");
}

// Reading a scene clears its "hidden" marks, so a hidden reference moves
// with the scene like any other: read again from the new folder, each one
// still reaches its file.
TEST_F(LumDocTest, SaveAsRelocatesHiddenReferences)
{
    makeScene("a/hidden.lum", "hidden");
    makeScene("a/below.lum", "below");
    std::filesystem::create_directories(path("a/tex"));
    writeFile(path("a/tex/t.tga"), "texture");
    const std::string file = makeScene("a/scene.lum", "scene", {"hidden.lum"}, {"tex/t.tga"});
    LumDoc document;
    ASSERT_TRUE(document.read(file));
    RootChunk* const root = document.root();
    // Hidden marks are set on a FILE reference, on a texture, and on a node that holds a further
    // FILE reference.
    filesOf(root).at(0)->setStringAttr(tokHidden, tokTrue, true);
    root->textures().first()->setStringAttr(tokHidden, tokTrue, true);
    auto* const node = newChunk<NodeChunk>();
    root->addKid(node);
    addFile(node, "below.lum");
    node->setStringAttr(tokHidden, tokTrue, true);

    std::filesystem::create_directories(path("b"));
    ASSERT_TRUE(document.write(path("b/scene.lum")));
    LumDoc reread;
    ASSERT_TRUE(reread.read(path("b/scene.lum")));
    EXPECT_EQ(nestedMarker(filesOf(reread.root()).at(0)), "hidden");
    EXPECT_TRUE(reaches(reread.root()->textures().first(), path("a/tex/t.tga")));
    ASSERT_NE(reread.root()->nodes().first(), nullptr);
    EXPECT_EQ(nestedMarker(reread.root()->nodes().first()->files().first()), "below");
}

// The system takes "../" after a linked folder from the folder the link
// points to. Names keep reaching their files when the scene was read
// through such a link, and when it is saved into one.
TEST_F(LumDocTest, SaveAsKeepsReferencesThroughLinkedFolders)
{
    makeScene("real/nested/n.lum", "nested");
    std::filesystem::create_directories(path("real/tex"));
    writeFile(path("real/tex/t.tga"), "texture");
    makeScene("real/scenes/scene.lum", "scene", {"../nested/n.lum"}, {"../tex/t.tga"});
    // Both link targets are relative, so they resolve from the temporary directory where the links
    // sit. A "../" read from "link" therefore reaches into "real".
    std::filesystem::create_directory_symlink("real/scenes", path("link"));
    std::filesystem::create_directories(path("real/deep/er"));
    std::filesystem::create_directory_symlink("real/deep/er", path("deeplink"));
    std::filesystem::create_directories(path("other"));
    struct Case {
        const char* from;
        const char* to;
    };
    // The cases cover reading through a link into a plain folder, saving into a deeper link, going
    // from link to link, and going from a link back into the real folder.
    const Case cases[] = {
        {"link/scene.lum", "other/scene.lum"},
        {"real/scenes/scene.lum", "deeplink/scene.lum"},
        {"link/scene.lum", "deeplink/again.lum"},
        {"deeplink/scene.lum", "real/scenes/back.lum"},
    };
    for (const Case& c : cases) {
        LumDoc document;
        ASSERT_TRUE(document.read(path(c.from))) << c.from;
        EXPECT_EQ(nestedMarker(filesOf(document.root()).at(0)), "nested") << c.from;
        ASSERT_TRUE(document.write(path(c.to))) << c.to;
        LumDoc reread;
        ASSERT_TRUE(reread.read(path(c.to))) << c.to;
        EXPECT_EQ(nestedMarker(filesOf(reread.root()).at(0)), "nested") << c.from << " to " << c.to;
        EXPECT_TRUE(reaches(reread.root()->textures().first(), path("real/tex/t.tga")))
            << c.from << " to " << c.to << ": " << reread.root()->textures().first()->filename();
    }
}

// File names the user changed before a Save As into another folder come
// back through undo and redo relative to the new folder.
TEST_F(LumDocTest, SaveAsRelocatesTheNamesUndoPutsBack)
{
    makeScene("a/nested.lum", "nested");
    const std::string file = makeScene("a/scene.lum", "scene", {"nested.lum"});
    LumDoc document;
    ASSERT_TRUE(document.read(file));
    RootChunk* const root = document.root();
    auto* const texture = newChunk<TexChunk>();
    texture->setFilename("tex/a.tga");
    root->addKid(texture);
    FileChunk* const nested = filesOf(root).at(0);

    document.beginEdit(EditType(EditType::fileName, texture));
    document.addUndo(new UndoFilename<TexChunk>(texture));
    document.addUndo(new UndoFilename<FileChunk>(nested));
    texture->setFilename("tex/b.tga");
    // The nested name is changed to one containing '|'. Unlike the texture's new name, the save
    // below leaves this one as it is.
    nested->setFilename("graphics|nested.lum");
    document.endEdit(nullptr);

    std::filesystem::create_directories(path("b"));
    ASSERT_TRUE(document.write(path("b/scene.lum")));
    // The save rewrote the texture's new name, and undo and redo then give names relative to "b"
    // as well.
    EXPECT_EQ(texture->filename(), "../a/tex/b.tga");
    EXPECT_EQ(nested->filename(), "graphics|nested.lum");
    document.undo();
    EXPECT_EQ(texture->filename(), "../a/tex/a.tga");
    EXPECT_EQ(nested->filename(), "../a/nested.lum");
    document.redo();
    EXPECT_EQ(texture->filename(), "../a/tex/b.tga");
    EXPECT_EQ(nested->filename(), "graphics|nested.lum");
}

// A Save As that fails (a folder that cannot hold the file, a full disk)
// leaves every reference and the document's name as they were.
TEST_F(LumDocTest, FailedSaveAsLeavesEveryReference)
{
    makeScene("a/nested.lum", "nested");
    const std::string file = makeScene("a/scene.lum", "scene", {"nested.lum"});
    // A plain file named "blocker" means "blocker/scene.lum" cannot be created.
    writeFile(path("blocker"), "a file, not a folder");
    std::filesystem::create_directories(path("b"));
    for (const bool fullDisk : {false, true}) {
        LumDoc document;
        ASSERT_TRUE(document.read(file));
        RootChunk* const root = document.root();
        const std::vector<FileChunk*> files = filesOf(root);
        ASSERT_EQ(files.size(), 1u);
        setMarker(document, "changed");
        bool saved = true;
        if (fullDisk) {
            // FullDisk stays in effect only for the one write inside its scope.
            const FullDisk full;
            saved = document.write(path("b/scene.lum"));
        } else {
            saved = document.write(path("blocker/scene.lum"));
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(files[0]->filename(), "nested.lum");
        EXPECT_EQ(root->filename(), file);
        EXPECT_TRUE(document.isModified());
        // The failed save leaves the user's single undo group and the modified flag in place, and
        // creates no file at the target.
        EXPECT_EQ(document.undoStack().groupCount(), 1);
        EXPECT_FALSE(std::filesystem::exists(path("b/scene.lum")));

        // The next plain save writes the right names into the good file.
        ASSERT_TRUE(document.write(file));
        LumDoc reread;
        ASSERT_TRUE(reread.read(file));
        ASSERT_EQ(filesOf(reread.root()).size(), 1u);
        EXPECT_EQ(filesOf(reread.root())[0]->filename(), "nested.lum");
    }
}

// Saving goes through the file system's saver: it never writes through a
// file it did not make, follows a link to the scene, keeps the file's mode
// and takes any name the system takes.
TEST_F(LumDocTest, SavesReplaceTheSceneSafely)
{
    const std::string file = makeScene("scene.lum", "old");
    LumDoc document;
    ASSERT_TRUE(document.read(file));

    writeFile(path("victim"), "not a scene");
    // A link sits at the name "scene.lum.saving" and points at an unrelated file. The save must
    // leave the link and that file untouched.
    std::filesystem::create_symlink(path("victim"), file + ".saving");
    ::chmod(file.c_str(), 0600);
    setMarker(document, "new");
    ASSERT_TRUE(document.write(file));
    EXPECT_EQ(readFile(path("victim")), "not a scene");
    EXPECT_TRUE(std::filesystem::is_symlink(file + ".saving"));
    struct stat info;
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(markerOf(file), "new");
    // The previous content goes to "backup/scene-1.lum" in the scene's folder.
    EXPECT_EQ(markerOf(path("backup/scene-1.lum")), "old");

    // Saved through a link, the link stays and its target changes.
    std::filesystem::create_symlink(file, path("link.lum"));
    setMarker(document, "through the link");
    ASSERT_TRUE(document.write(path("link.lum")));
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.lum")));
    EXPECT_EQ(markerOf(file), "through the link");
    // When saving through the link, the backup is named after the link ("link-1"), not after the
    // target.
    EXPECT_EQ(markerOf(path("backup/link-1.lum")), "new");

    // A 250-character name saves, and saves again with a backup.
    const std::string longName = path(std::string(246, 'n') + ".lum");
    ASSERT_TRUE(document.write(longName));
    ASSERT_TRUE(document.write(longName));
    EXPECT_EQ(markerOf(longName), "through the link");
    EXPECT_EQ(markerOf(path("backup/" + std::string(246, 'n') + "-1.lum")), "through the link");
}

TEST_F(LumDocTest, NestedFilesAreSharedAndOneLevelDeep)
{
    makeScene("inner.lum", "inner");
    makeScene("sub/nested.lum", "nested", {"../inner.lum"});
    // "sub/nested.lum" and "sub/../sub/nested.lum" name the same file, and "gone.lum" does not
    // exist.
    const std::string file = makeScene("scene.lum", "scene", {"sub/nested.lum", "sub/../sub/nested.lum", "gone.lum"});

    DebugCapture capture;
    LumDoc document;
    ASSERT_TRUE(document.read(file));
    const std::vector<FileChunk*> files = filesOf(document.root());
    ASSERT_EQ(files.size(), 3u);
    // The two spellings load the file once and share one nested root.
    EXPECT_EQ(capture.count("Loading FileChunk " + path("sub/nested.lum")), 1);
    ASSERT_NE(files[0]->root(), nullptr);
    EXPECT_EQ(files[0]->root(), files[1]->root());
    EXPECT_EQ(files[0]->root()->getStringAttr(marker).text(), "nested");
    // The nested scene's own FILE chunk gives no document.
    const std::vector<FileChunk*> inner = filesOf(files[0]->root());
    ASSERT_EQ(inner.size(), 1u);
    // The nested scene's own reference is not loaded, so nesting stops after one level.
    EXPECT_EQ(inner[0]->root(), nullptr);
    // A missing file gives an empty document and the scene still loads.
    EXPECT_EQ(capture.count("Error loading " + path("gone.lum")), 1);
    ASSERT_NE(files[2]->root(), nullptr);
    EXPECT_TRUE(files[2]->root()->files().empty());
}

TEST_F(LumDocTest, ChangedNestedFileReloadsAfterReactivation)
{
    const std::string nested = makeScene("nested.lum", "old");
    const std::string file = makeScene("scene.lum", "scene", {"nested.lum", "nested.lum"});
    LumDoc document;
    ASSERT_TRUE(document.read(file));
    const std::vector<FileChunk*> files = filesOf(document.root());

    bool active = false;
    // Controls whether the document sees the application as active; ticks behave differently for
    // each answer.
    setApplicationActiveCheck([&active] { return active; });
    document.backgroundTick(0);
    // An inactive tick loads nothing and leaves a recheck pending.
    EXPECT_TRUE(document.recheckFiles());
    // The pause and the longer marker make the rewritten file differ in time and size from the one
    // that was read.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    makeScene("nested.lum", "new and longer");

    active = true;
    DebugCapture capture;
    document.backgroundTick(1);
    EXPECT_FALSE(document.recheckFiles());
    // Both FILE chunks share the file, so the active tick reloads it only once.
    EXPECT_EQ(capture.count("Loading FileChunk " + nested), 1);
    for (FileChunk* const chunk : files) {
        ASSERT_NE(chunk->root(), nullptr);
        EXPECT_EQ(chunk->root()->getStringAttr(marker).text(), "new and longer");
    }
    // Ticks while active do not look at the disk again.
    document.backgroundTick(2);
    EXPECT_EQ(capture.count("Loading FileChunk"), 1);

    // Once no FILE chunk names it, the next reload drops it.
    document.root()->removeKid(files[0]);
    document.root()->removeKid(files[1]);
    // With both referencing chunks removed, the reload unloads the nested file and logs that once.
    document.reloadChangedFiles();
    EXPECT_EQ(capture.count("Unloading FileChunk " + nested), 1);
}

TEST_F(LumDocTest, BackgroundTicksReachTheRendererForTexturesAndShaders)
{
    makeScene("nested.lum", "nested");
    const std::string file = makeScene("scene.lum", "scene", {"nested.lum"});
    std::vector<std::pair<Chunk*, bool>> conversions;
    int shaderChecks = 0;
    RendererHooks hooks;
    // Records each conversion request and reports no change. The shader hook reports a change only
    // on its second call.
    hooks.convertTextures = [&](Chunk* root, bool checkDisk) {
        conversions.emplace_back(root, checkDisk);
        return false;
    };
    hooks.reloadChangedShaders = [&] { return ++shaderChecks == 2; };
    setRendererHooks(hooks);

    LumDoc document;
    ASSERT_TRUE(document.read(file));
    RootChunk* const nested = filesOf(document.root())[0]->root();
    ASSERT_NE(nested, nullptr);
    // A nested document's textures are converted when it is read.
    ASSERT_EQ(conversions.size(), 1u);
    // Reading converts the nested document's textures once, without checking the disk.
    EXPECT_EQ(conversions[0], std::make_pair(static_cast<Chunk*>(nested), false));

    bool active = false;
    setApplicationActiveCheck([&active] { return active; });
    document.backgroundTick(0);
    EXPECT_EQ(conversions.size(), 1u) << "nothing is converted in the background";
    active = true;
    document.backgroundTick(1);
    // After reactivation the scene's and the nested document's textures are checked on disk.
    const std::vector<std::pair<Chunk*, bool>> expected{
        {nested, false}, {document.root(), true}, {nested, true}};
    EXPECT_EQ(conversions, expected);
    EXPECT_EQ(shaderChecks, 2) << "every tick asks for changed shaders";
}

TEST_F(LumDocTest, ReadingClearsHiddenAndSelectionMarks)
{
    LumDoc maker;
    maker.newDocument();
    RootChunk* const root = maker.root();
    auto* const node = newChunk<NodeChunk>();
    node->setStringAttr(tokSel, tokSel, true);
    root->addKid(node);
    auto* const frozen = newChunk<NodeChunk>();
    frozen->setStringAttr(tokSel, tokFrozen, true);
    root->addKid(frozen);
    auto* const texture = newChunk<TexChunk>();
    texture->setStringAttr(tokHidden, tokTrue, true);
    root->addKid(texture);
    const std::string file = path("marks.lum");
    ASSERT_TRUE(saveLumFile(root, file.c_str(), file.c_str()));

    LumDoc document;
    ASSERT_TRUE(document.read(file));
    int selected = 0;
    int hidden = 0;
    int frozenLeft = 0;
    std::function<void(Chunk*)> visit = [&](Chunk* chunk) {
        selected += chunk->getStringAttr(tokSel) == tokSel;
        frozenLeft += chunk->getStringAttr(tokSel) == tokFrozen;
        // Counts any chunk whose hidden attribute holds a nonzero token id.
        hidden += chunk->getStringAttr(tokHidden).id() != 0;
        ChunkVector kids;
        chunk->getKids(kids);
        for (const RefCount<Chunk>& kid : kids)
            visit(kid.get());
    };
    visit(document.root());
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(hidden, 0);
    // The frozen selection mark survives the read; plain selection and hidden marks do not.
    EXPECT_EQ(frozenLeft, 1);
}

TEST_F(LumDocTest, FileHistoryListsTheLogOldestFirst)
{
    LumDoc document;
    const std::string tool = sceneToolName();
    // The tool name written to the log ends in " build 0".
    EXPECT_TRUE(tool.ends_with(" build 0")) << tool;
    document.newDocument();
    const std::string file = path("history.lum");
    ASSERT_TRUE(document.write(file));
    // The second save runs with the scene clock fixed at 0, and that row shows an empty first
    // column.
    setSceneClock([] { return 0; });
    ASSERT_TRUE(document.write(file));

    FileHistoryDialog dialog(document.root());
    QTreeWidget* const list = dialog.list();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("LUM File History"));
    // The four rows are the creation entry, the two saves, and a last row with empty text that
    // starts out as the current item.
    ASSERT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(list->topLevelItem(0)->text(3), QStringLiteral("Created new LUM file"));
    EXPECT_TRUE(list->topLevelItem(1)->text(3).startsWith(QStringLiteral("Saved")));
    EXPECT_TRUE(list->topLevelItem(2)->text(3).startsWith(QStringLiteral("Saved")));
    EXPECT_EQ(list->topLevelItem(1)->text(2), QString::fromStdString(tool));
    EXPECT_FALSE(list->topLevelItem(1)->text(0).isEmpty());
    EXPECT_TRUE(list->topLevelItem(2)->text(0).isEmpty());
    EXPECT_TRUE(list->topLevelItem(3)->text(3).isEmpty());
    EXPECT_EQ(list->currentItem(), list->topLevelItem(3));

    FileHistoryDialog empty(nullptr);
    // With no root, the dialog still shows one row.
    EXPECT_EQ(empty.list()->topLevelItemCount(), 1);
}

// Stored hidden layers that the scene does not have are dropped with a
// message, so no pane makes an item for each index up to a huge one.
TEST_F(LumDocTest, StoredHiddenLayersOutsideTheSceneAreIgnored)
{
    const std::string file = path("layers.lum");
    {
        LumDoc maker;
        maker.newDocument();
        ToolChunk* const hidden = maker.settingsChunk("LayerHidden", true);
        ASSERT_NE(hidden, nullptr);
        // One key has an index far beyond any layer in the empty scene, and the other has negative
        // parts. Restoring drops both and logs each one.
        hidden->setVariable("0.2147483647", "");
        hidden->setVariable("-3.-1", "");
        ASSERT_TRUE(saveLumFile(maker.root(), file.c_str(), file.c_str()));
    }
    LumDoc document;
    ASSERT_TRUE(document.read(file));
    DebugCapture capture;
    document.restoreState();
    EXPECT_TRUE(document.layers().hidden.empty());
    EXPECT_EQ(capture.count("Ignoring hidden layer 0.2147483647"), 1) << capture.text();
    EXPECT_EQ(capture.count("Ignoring hidden layer -3.-1"), 1);
}
