// File filters, the sub-folder search and the backup rotation.
#include "DocTestSupport.h"

#include "vesklib/docs/Backups.h"
#include "vesklib/docs/FileNames.h"

#include "ossarium/oss_factory.h"
#include "ossarium/oss_wrapper.h"
#include "ossarium/win/oss_winfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>

using namespace doctest;

TEST(FileNames, FileFiltersListEachExtensionAndAllFiles)
{
    const char* const two[] = {"lum", "ovm", nullptr};
    const char* const one[] = {"lum", nullptr};
    const char* const none[] = {nullptr};
    EXPECT_EQ(makeFileFilter(two),
              QStringLiteral("Supported files (*.lum *.ovm);;LUM files (*.lum);;OVM files (*.ovm);;All files (*)"));
    EXPECT_EQ(makeFileFilter(one), QStringLiteral("LUM files (*.lum);;All files (*)"));
    EXPECT_EQ(makeFileFilter(none), QStringLiteral(";;All files (*)"));
}

// Symbolic links back up the tree are searched once, as the folder they name.
TEST(FileNames, SubfolderSearchVisitsEachRealFolderOnce)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    std::filesystem::create_directories(root + "/a/deeper");
    std::filesystem::create_directories(root + "/b");
    std::filesystem::create_directory_symlink(".", root + "/b/self");
    std::filesystem::create_directory_symlink("..", root + "/a/up");
    std::filesystem::create_directory_symlink("../..", root + "/a/deeper/top");
    ossInit();
    static const std::string base = root + "/";
    static WinFileFactory factory("looptest", base.c_str(), '/');
    ASSERT_TRUE(ossRegisterFactory(&factory));

    std::vector<std::string> found = collectSubfolders("looptest");
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"looptest", "looptest|a", "looptest|a/deeper", "looptest|b"}));
}

class BackupTest : public testing::Test {
protected:
    void SetUp() override { ossInit(); }

    std::string path(const std::string& name) const { return (dir.path() + "/" + QString::fromStdString(name)).toStdString(); }

    // Saves "version n" through the file system's saver and the rotation.
    static bool save(const std::string& target, int n)
    {
        return commitWithBackups(target, [&] { return saveText(target, "version " + std::to_string(n)); });
    }

    static bool saveText(const std::string& target, const std::string& text)
    {
        Saver saver(target.c_str());
        saver->write(text.data(), static_cast<int>(text.size()));
        return saver->close();
    }

    std::string version(int n) const { return readFile(path("backup/grid-" + std::to_string(n) + ".lum")); }
    QStringList backupEntries() const
    {
        return QDir(dir.path() + "/backup").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
};

TEST_F(BackupTest, EightGenerationsRotate)
{
    const std::string target = path("grid.lum");
    for (int n = 1; n <= 11; ++n)
        ASSERT_TRUE(save(target, n));
    EXPECT_EQ(readFile(target), "version 11");
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(version(n), "version " + std::to_string(11 - n));
    EXPECT_EQ(backupEntries().size(), 8);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(BackupTest, TargetWithoutExtensionBacksUpWithoutDot)
{
    const std::string target = path("notes");
    ASSERT_TRUE(save(target, 1));
    ASSERT_TRUE(save(target, 2));
    EXPECT_EQ(readFile(path("backup/notes-1")), "version 1");
}

// The scene's path holds the old file while the new one is written, and a
// save that fails leaves the file and every backup as they were.
TEST_F(BackupTest, FailedSaveKeepsTheFileAndItsBackups)
{
    const std::string target = path("grid.lum");
    for (int n = 1; n <= 9; ++n)
        ASSERT_TRUE(save(target, n));
    std::string seen;
    EXPECT_FALSE(commitWithBackups(target, [&] {
        seen = readFile(target);
        return false;
    }));
    EXPECT_EQ(seen, "version 9");
    EXPECT_EQ(readFile(target), "version 9");
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(version(n), "version " + std::to_string(9 - n));
    EXPECT_EQ(backupEntries().size(), 8);
}

// A link to the scene stays a link: the file it names gets the new contents
// and the backup holds the old ones, not a copy of the link.
TEST_F(BackupTest, SymbolicLinkStaysALink)
{
    std::filesystem::create_directories(path("real"));
    ASSERT_TRUE(saveText(path("real/grid.lum"), "version 1"));
    std::filesystem::create_symlink("real/grid.lum", path("grid.lum"));
    ASSERT_TRUE(save(path("grid.lum"), 2));
    EXPECT_TRUE(std::filesystem::is_symlink(path("grid.lum")));
    EXPECT_EQ(readFile(path("real/grid.lum")), "version 2");
    EXPECT_FALSE(std::filesystem::is_symlink(path("backup/grid-1.lum")));
    EXPECT_EQ(version(1), "version 1");
}

// A backup that cannot be kept is said on the output; the save still
// succeeds.
TEST_F(BackupTest, DamagedBackupFolderIsReported)
{
    const std::string target = path("grid.lum");
    ASSERT_TRUE(save(target, 1));
    writeFile(path("backup"), "not a folder");
    {
        DebugCapture capture;
        EXPECT_TRUE(save(target, 2));
        EXPECT_EQ(capture.count("Could not keep a backup of " + target), 1) << capture.text();
        EXPECT_EQ(readFile(target), "version 2");
    }
    EXPECT_EQ(readFile(path("backup")), "not a folder");
}

// A rotation step that fails is passed over and the next one runs; no
// version takes another's name and folders stay where they are. The version
// just replaced becomes the first backup whenever that place can be had, and
// otherwise stays in the backup folder under a visible name the output gives,
// in full even when the folder's path is long.
TEST_F(BackupTest, BlockedRotationLosesNoVersion)
{
    constexpr int folder = -1;
    struct Case {
        const char* what;
        int folderAt;                 // the generation whose place a folder takes
        int missingAt;                // a generation not there, 0 for none
        size_t folderPathLength;      // at least this many bytes in the target's folder path
        std::array<int, 8> expected;  // the version each generation holds after the save
        bool previousIsFirst;
    };
    const Case cases[] = {
        {"folder at 8", 8, 0, 0, {8, 7, 6, 5, 4, 3, 2, folder}, false},
        {"folder at 1", 1, 0, 0, {folder, 0, 7, 6, 5, 4, 3, 2}, false},
        {"folder at 8, 4 free", 8, 4, 0, {9, 8, 7, 6, 4, 3, 2, folder}, true},
        {"folder at 1, 900-byte folder path", 1, 0, 900, {folder, 0, 7, 6, 5, 4, 3, 2}, false},
    };
    for (const Case& c : cases) {
        QTemporaryDir folderOfCase;
        std::string folderPath = folderOfCase.path().toStdString();
        while (folderPath.size() < c.folderPathLength)
            folderPath += "/" + std::string(200, 'd');
        std::filesystem::create_directories(folderPath);
        const auto at = [&](const std::string& name) { return folderPath + "/" + name; };
        const auto generation = [&](int n) { return at("backup/grid-" + std::to_string(n) + ".lum"); };
        const std::string target = at("grid.lum");
        // Versions 1 to 9 saved: generation n holds version 9 - n.
        for (int n = 1; n <= 9; ++n)
            ASSERT_TRUE(save(target, n));
        std::filesystem::remove(generation(c.folderAt));
        std::filesystem::create_directories(generation(c.folderAt) + "/held");
        if (c.missingAt)
            std::filesystem::remove(generation(c.missingAt));

        DebugCapture capture;
        EXPECT_TRUE(save(target, 10)) << c.what;
        EXPECT_EQ(readFile(target), "version 10") << c.what;
        for (int n = 1; n <= 8; ++n) {
            const int held = c.expected[n - 1];
            if (held == folder)
                EXPECT_TRUE(std::filesystem::exists(generation(n) + "/held")) << c.what << ", " << n;
            else if (held == 0)
                EXPECT_FALSE(std::filesystem::exists(generation(n))) << c.what << ", " << n;
            else
                EXPECT_EQ(readFile(generation(n)), "version " + std::to_string(held)) << c.what << ", " << n;
        }
        std::vector<std::string> entries;
        for (const auto& entry : std::filesystem::directory_iterator(at("backup")))
            entries.push_back(entry.path().filename().string());
        const int generationsThere = int(std::count_if(c.expected.begin(), c.expected.end(), [](int v) { return v; }));
        if (c.previousIsFirst) {
            EXPECT_EQ(capture.text(), "") << c.what;
            EXPECT_EQ(int(entries.size()), generationsThere) << c.what;
            continue;
        }
        // The previous version, where the output says.
        const std::string said =
            "In " + at("backup") + ", could not keep the previous version of grid.lum as grid-1.lum (";
        EXPECT_EQ(capture.count(said), 1) << c.what << ": " << capture.text();
        const std::string keptAs = " it is kept as ";
        const size_t start = capture.text().find(keptAs);
        ASSERT_NE(start, std::string::npos) << c.what << ": " << capture.text();
        const std::string kept = capture.text().substr(start + keptAs.size(),
                                                       capture.text().find('\n', start) - start - keptAs.size());
        EXPECT_EQ(readFile(at("backup/" + kept)), "version 9") << c.what << ": " << kept;
        EXPECT_FALSE(kept.starts_with('.')) << kept;
        EXPECT_EQ(int(entries.size()), generationsThere + 1) << c.what;
    }
}

// A symbolic link in the backup folder is a version like any other: it moves
// up the ring and is dropped after generation 8 as the link itself. What it
// names is never written, and the rotation never jams on it.
TEST_F(BackupTest, LinksInTheBackupFolderRotateAsThemselves)
{
    constexpr int link = -1;
    struct Case {
        const char* what;
        int linkAt;
        bool dangling;
        int saves;                    // after versions 1 to 9
        std::array<int, 8> expected;  // the version each generation holds after the saves
    };
    const Case cases[] = {
        {"link at 1, ten saves", 1, false, 10, {18, 17, 16, 15, 14, 13, 12, 11}},
        {"dangling link at 4", 4, true, 1, {9, 8, 7, 6, link, 4, 3, 2}},
        {"link at 8", 8, false, 1, {9, 8, 7, 6, 5, 4, 3, 2}},
    };
    for (const Case& c : cases) {
        QTemporaryDir folderOfCase;
        const auto at = [&](const std::string& name) { return (folderOfCase.path() + "/").toStdString() + name; };
        const auto generation = [&](int n) { return at("backup/grid-" + std::to_string(n) + ".lum"); };
        const std::string target = at("grid.lum");
        writeFile(at("mine.txt"), "the user's own");
        const std::string linked = c.dangling ? at("missing.txt") : at("mine.txt");
        for (int n = 1; n <= 9; ++n)
            ASSERT_TRUE(save(target, n));
        std::filesystem::remove(generation(c.linkAt));
        std::filesystem::create_symlink(linked, generation(c.linkAt));

        DebugCapture capture;
        for (int n = 10; n < 10 + c.saves; ++n)
            ASSERT_TRUE(save(target, n)) << c.what;
        EXPECT_EQ(capture.text(), "") << c.what;
        EXPECT_EQ(readFile(target), "version " + std::to_string(9 + c.saves)) << c.what;
        for (int n = 1; n <= 8; ++n) {
            const int held = c.expected[n - 1];
            if (held == link)
                EXPECT_EQ(std::filesystem::read_symlink(generation(n)), linked) << c.what << ", " << n;
            else
                EXPECT_EQ(readFile(generation(n)), "version " + std::to_string(held)) << c.what << ", " << n;
        }
        EXPECT_EQ(readFile(at("mine.txt")), "the user's own") << c.what;
        EXPECT_FALSE(std::filesystem::exists(at("missing.txt"))) << c.what;
        // The eight generations and nothing else: no copy left behind.
        std::vector<std::string> entries;
        for (const auto& entry : std::filesystem::directory_iterator(at("backup")))
            entries.push_back(entry.path().filename().string());
        EXPECT_EQ(entries.size(), 8u) << c.what;
    }
}

// Names at the system's limit of 255 bytes keep their backups under names
// that fit, distinct for names that differ only at their end, and leave no
// staged copy behind.
TEST_F(BackupTest, LongNamesKeepBackupsThatFit)
{
    const auto repeated = [](const std::string& text, int count) {
        std::string result;
        for (int i = 0; i < count; ++i)
            result += text;
        return result;
    };
    const std::string longBase(250, 'n');
    const std::string longExtension(252, 'x');
    const std::string names[] = {
        longBase + ".lum",                         // 254 bytes
        longBase + "m.lum",                        // 255 bytes, the same first 250
        "a." + longExtension,                      // 255 bytes, nearly all extension
        std::string(255, 'z'),                     // no extension
        // Two-byte letters starting at even and at odd places: one of the
        // two names has its cut between two bytes of a letter.
        repeated("\xc3\xa9", 125) + ".lum",
        "n" + repeated("\xc3\xa9", 125) + ".lum",
    };
    for (const std::string& name : names) {
        for (int n = 1; n <= 3; ++n)
            ASSERT_TRUE(save(path(name), n)) << name;
        EXPECT_EQ(readFile(path(name)), "version 3");
    }
    // The folder's names as bytes, as the system keeps them.
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(path("backup")))
        entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries.size(), 2 * std::size(names));
    std::set<std::string> versions;
    for (const std::string& entry : entries) {
        EXPECT_FALSE(entry.starts_with('.')) << entry;
        EXPECT_LE(entry.size(), 255u);
        EXPECT_EQ(QString::fromUtf8(entry.data(), qsizetype(entry.size())).toUtf8().toStdString(), entry)
            << "cut inside a letter";
        versions.insert(readFile(path("backup/" + entry)));
    }
    EXPECT_EQ(versions, (std::set<std::string>{"version 1", "version 2"}));
    // Each name's backups are where backupName says.
    const std::string folder = path("backup");
    EXPECT_EQ(readFile(backupName(folder, longBase, ".lum", 1)), "version 2");
    EXPECT_EQ(readFile(backupName(folder, longBase + "m", ".lum", 2)), "version 1");
    EXPECT_EQ(readFile(backupName(folder, "a", "." + longExtension, 1)), "version 2");
    EXPECT_EQ(readFile(backupName(folder, std::string(255, 'z'), "", 2)), "version 1");
}
