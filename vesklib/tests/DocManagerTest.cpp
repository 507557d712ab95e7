// The document manager over real scene files: command line, saving with
// backups, failed saves and the recent-file list.
#include "DocTestSupport.h"

#include "vesklib/app/SettingsStore.h"
#include "vesklib/docs/DocManager.h"
#include "vesklib/docs/LumDoc.h"
#include "vesklib/docs/RecentFileCommand.h"

#include "scene/lum/LumFile.h"
#include "scene/chunks/LogChunk.h"
#include "scene/model/RootChunk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>

using namespace doctest;

namespace {

// Null-terminated extension lists: scenes open as lum or ovm but save only as lum.
const char* const openExtensions[] = {"lum", "ovm", nullptr};
const char* const saveExtensions[] = {"lum", nullptr};
// Attribute that edit() sets on the scene root.
const StringToken colour("colour");

class DocManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Settings go to an ini file inside this test's temporary folder, so each test starts from
        // its own empty store.
        const QString ini = dir.path() + "/settings.ini";
        setSettingsFactory([ini] { return std::make_unique<QSettings>(ini, QSettings::IniFormat); });
        // The recent-file commands outlive each test, so their names are cleared before the
        // manager reads the store.
        for (RecentFileCommand* const command : recentFileCommands())
            command->fileName.clear();
        manager = std::make_unique<DocManager>(makeLumDoc, openExtensions, saveExtensions);
    }

    void TearDown() override
    {
        // The manager is destroyed while the settings factory still points at this test's file.
        manager.reset();
        setSettingsFactory(nullptr);
    }

    std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }

    // Writes a freshly made document under the temporary folder and returns its full path; a
    // failed save fails the test.
    std::string makeScene(const std::string& name)
    {
        LumDoc document;
        document.newDocument();
        const std::string file = path(name);
        EXPECT_TRUE(saveLumFile(document.root(), file.c_str(), file.c_str()));
        return file;
    }

    // One undoable change of the current scene.
    void edit(const char* value)
    {
        // The cast holds because the manager makes its documents with makeLumDoc.
        auto* const document = static_cast<LumDoc*>(manager->document());
        document->beginEdit(EditType(EditType::attributes, document->root()));
        document->root()->setStringAttr(colour, StringToken(value), true);
        document->endEdit(nullptr);
    }

    int runArgs(std::vector<std::string> words)
    {
        // The words are taken by value so data() yields writable pointers, which stay valid for
        // the whole argv call.
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        return manager->argv(static_cast<int>(argv.size()), argv.data());
    }

    QTemporaryDir dir;
    std::unique_ptr<DocManager> manager;
};

} // namespace

TEST_F(DocManagerTest, CommandLineOpensTheSceneAndRunsTheInlineScript)
{
    const std::string scene = makeScene("grid.lum");
    // The script after "-" runs once the scene is open. Success and failure of such a quiet run
    // come back as two distinct codes.
    EXPECT_EQ(runArgs({"prog", scene, "-q", "-", "$x = +(1, 2)"}), int(0x80000000));
    ASSERT_NE(manager->document(), nullptr);
    EXPECT_EQ(manager->fileName(), scene);
    EXPECT_TRUE(manager->isQuiet());

    EXPECT_EQ(runArgs({"prog", scene, "-q", "-", "nosuch()"}), int(0x80000001));
    // A scene that fails to open gives the failure code and leaves no document.
    EXPECT_EQ(runArgs({"prog", path("missing.lum"), "-q"}), int(0x80000001));
    EXPECT_EQ(manager->document(), nullptr);
}

TEST_F(DocManagerTest, QuietAloneOpensNothingAndNewMakesAnEmptyDocument)
{
    // "-q" alone opens nothing and still returns the success code, while "new" returns 0 with an
    // unnamed document titled "new file".
    EXPECT_EQ(runArgs({"prog", "-q"}), int(0x80000000));
    EXPECT_EQ(manager->document(), nullptr);

    QSignalSpy titles(manager.get(), &DocManager::docTitle);
    EXPECT_EQ(runArgs({"prog", "new"}), 0);
    ASSERT_NE(manager->document(), nullptr);
    EXPECT_TRUE(manager->fileName().empty());
    ASSERT_EQ(titles.count(), 1);
    EXPECT_EQ(titles.at(0).at(0).toString(), QStringLiteral("new file"));
}

// A scene whose path is longer than 255 bytes opens and saves under its
// whole name, with its backup beside it, and no file under a cut name.
TEST_F(DocManagerTest, ScenesInDeepFoldersOpenAndSaveUnderTheirWholeName)
{
    // Each segment of 200 bytes stays under 255. Five of them after "deep" bring the folder to
    // 1009 bytes, which ends the loop.
    std::string folder = "deep";
    while (folder.size() < 900)
        folder += "/" + std::string(200, 'd');
    std::filesystem::create_directories(path(folder));
    const std::string scene = makeScene(folder + "/grid.lum");
    const std::string original = readFile(scene);
    ASSERT_EQ(runArgs({"prog", scene, "-q"}), int(0x80000000));
    EXPECT_EQ(manager->fileName(), scene);
    edit("red");
    ASSERT_TRUE(manager->saveDocument());

    EXPECT_EQ(readFile(path(folder + "/backup/grid-1.lum")), original);
    RefCount<RootChunk> reread(loadLumFile(scene.c_str()));
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->getStringAttr(colour).text(), "red");
    // Walking the whole tree checks that exactly two files exist, so nothing was written under a
    // shortened path.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path("deep")))
        if (!entry.is_directory())
            files.push_back(entry.path().lexically_relative(path(folder)).string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"backup/grid-1.lum", "grid.lum"}));
}

TEST_F(DocManagerTest, SavesKeepEarlierVersionsAsBackups)
{
    const std::string scene = makeScene("grid.lum");
    ASSERT_TRUE(manager->openUnconditional(scene));
    const std::string original = readFile(scene);
    edit("red");
    EXPECT_TRUE(manager->document()->isModified());
    ASSERT_TRUE(manager->saveDocument());
    EXPECT_FALSE(manager->document()->isModified());
    const std::string first = readFile(scene);
    edit("green");
    ASSERT_TRUE(manager->saveDocument());

    // Each save moves the previous contents to the backup folder, with the newest at number 1.
    // After two saves, grid-1 holds the first save and grid-2 holds the scene as it was made.
    EXPECT_EQ(readFile(path("backup/grid-1.lum")), first);
    EXPECT_EQ(readFile(path("backup/grid-2.lum")), original);
    EXPECT_NE(readFile(scene), first);
    RefCount<RootChunk> reread(loadLumFile(scene.c_str()));
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->getStringAttr(colour).text(), "green");
}

// Only a save that reached the disk is logged in the file's history and
// counts as a revision.
TEST_F(DocManagerTest, SaveOnAFullDiskFailsAndChangesNothing)
{
    const std::string scene = makeScene("grid.lum");
    ASSERT_TRUE(manager->openUnconditional(scene));
    edit("red");
    ASSERT_TRUE(manager->saveDocument());
    const std::string saved = readFile(scene);
    const std::string backup = readFile(path("backup/grid-1.lum"));
    auto* const document = static_cast<LumDoc*>(manager->document());
    const size_t entries = document->root()->logKid()->entries().size();
    const int32_t revision = document->root()->revision();
    edit("blue");

    // BoxCloser answers the error box and keeps its title and text, and DebugCapture counts the
    // logged message. The save fails only inside the FullDisk scope.
    BoxCloser closer;
    closer.arm();
    DebugCapture capture;
    bool saveResult = true;
    {
        const FullDisk full;
        saveResult = manager->saveDocument();
    }
    EXPECT_FALSE(saveResult);
    EXPECT_EQ(closer.title, QStringLiteral("Error"));
    EXPECT_EQ(closer.text, QStringLiteral("Error saving ") + QString::fromStdString(scene));
    EXPECT_EQ(capture.count("Error saving " + scene), 1);
    EXPECT_TRUE(document->isModified());
    EXPECT_EQ(document->root()->logKid()->entries().size(), entries);
    EXPECT_EQ(document->root()->revision(), revision);
    EXPECT_EQ(readFile(scene), saved);
    EXPECT_EQ(readFile(path("backup/grid-1.lum")), backup);
    EXPECT_FALSE(std::filesystem::exists(path("backup/grid-2.lum")));
    // No dot-named files remain in either folder after the failed save.
    EXPECT_TRUE(QDir(dir.path()).entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QDir(dir.path() + "/backup").entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty());

    // The next save that succeeds logs one entry and one revision.
    ASSERT_TRUE(manager->saveDocument());
    EXPECT_EQ(document->root()->logKid()->entries().size(), entries + 1);
    EXPECT_EQ(document->root()->revision(), revision + 1);
}

TEST_F(DocManagerTest, RecentFilesKeepEightAndPersist)
{
    std::vector<std::string> scenes;
    // Nine scenes are opened for a list of eight, so the first one falls off. Reopening scenes[4]
    // moves it to the front, giving 4, 8, 7, 6, 5, 3, 2, 1.
    for (int n = 0; n < 9; ++n)
        scenes.push_back(makeScene("scene" + std::to_string(n) + ".lum"));
    for (const std::string& scene : scenes)
        ASSERT_TRUE(manager->openUnconditional(scene));
    ASSERT_TRUE(manager->openUnconditional(scenes[4]));

    const std::vector<std::string> expected{scenes[4], scenes[8], scenes[7], scenes[6],
                                            scenes[5], scenes[3], scenes[2], scenes[1]};
    EXPECT_EQ(manager->recentFiles(), expected);

    // A later run reads the same list from the store.
    manager.reset();
    // The names are cleared again, so the new manager can only get them from the settings file.
    for (RecentFileCommand* const command : recentFileCommands())
        command->fileName.clear();
    manager = std::make_unique<DocManager>(makeLumDoc, openExtensions, saveExtensions);
    EXPECT_EQ(manager->recentFiles(), expected);

    // A file that no longer opens leaves the list.
    std::filesystem::remove(scenes[7]);
    BoxCloser closer;
    closer.arm();
    // The failed open drops its entry, the later entries move up, and an empty name fills the
    // eighth slot.
    EXPECT_FALSE(manager->openUnconditional(scenes[7]));
    EXPECT_EQ(closer.text, QStringLiteral("Error opening ") + QString::fromStdString(scenes[7]));
    const std::vector<std::string> left{scenes[4], scenes[8], scenes[6], scenes[5],
                                        scenes[3], scenes[2], scenes[1], ""};
    EXPECT_EQ(manager->recentFiles(), left);
    EXPECT_EQ(manager->document(), nullptr);
}

TEST_F(DocManagerTest, RecentEntryOpensItsFileAfterTheSaveQuestion)
{
    const std::string first = makeScene("a.lum");
    const std::string second = makeScene("b.lum");
    ASSERT_TRUE(manager->openUnconditional(second));
    ASSERT_TRUE(manager->openUnconditional(first));
    edit("red");

    BoxCloser closer;
    closer.answer = QMessageBox::No;
    closer.arm();
    // Entry 1 is b.lum, which was opened before a.lum. Answering No to the save question still
    // lets it open.
    recentFileCommands()[1]->doCommand();
    EXPECT_EQ(closer.text, QStringLiteral("Save changes to a.lum?"));
    EXPECT_EQ(manager->fileName(), second);
}
