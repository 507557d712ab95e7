// The application description and the resource mounts, on Linux paths.
#include "vesklib/app/AppInfo.h"

#include "Core/Debug.h"
#include "Core/System.h"
#include "oss_factory.h"
#include "oss_wrapper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

// The test supplies AppInfo::init, which gives every AppInfo its title, group, name and build.
// Build 11 is what the update tests compare installer numbers against.
void AppInfo::init()
{
    title = "Streak Fade";
    group = "demo";
    name = "streak_demo";
    build = 11;
}

namespace {

fs::path exeFolder()
{
    return fs::path(Core::modulePath()).parent_path();
}

// The process id suffix keeps runs that happen at the same time from sharing folders beside the
// executable.
std::string unique(const std::string& stem)
{
    return stem + "_" + std::to_string(getpid());
}

void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Reads a file through the resource mounts one byte at a time. "<cannot open>" stands for any
// failure to open, so a missing file and an unknown mount compare alike.
std::string readThrough(const std::string& name)
{
    Loader loader;
    if (!loader.open(name.c_str(), 0) || !loader.isOpen() || loader.error() != 0)
        return "<cannot open>";
    std::string text;
    while (loader->bytesLeft() > 0)
        text += static_cast<char>(loader->readByte());
    return text;
}

// Removes what a test made beside the executable.
class Cleanup {
public:
    explicit Cleanup(std::vector<fs::path> paths) : m_paths(std::move(paths)) {}
    // Runs from the destructor, so the trees are removed even when an assertion ends the test
    // early.
    ~Cleanup()
    {
        for (const fs::path& path : m_paths)
            fs::remove_all(path);
    }

private:
    std::vector<fs::path> m_paths;
};

// answerBox stands in for the yes/no box. It counts each question and returns s_answer.
bool s_answer = false;
int s_asked = 0;
bool answerBox(const char*, const char*)
{
    ++s_asked;
    return s_answer;
}

} // namespace

TEST(AppInfo, DisplayNameAddsANonEmptyGroupInParentheses)
{
    AppInfo info;
    EXPECT_EQ(info.displayName(), "Streak Fade (demo)");
    info.group.clear();
    EXPECT_EQ(info.displayName(), "Streak Fade");
    // The first construction mounted the executable's folder.
    EXPECT_EQ(fs::path(ossNativePath("exe|x")), exeFolder() / "x");
}

TEST(AppInfo, AGroupFolderBesideTheExecutableWinsOverTheConfiguredOne)
{
    const std::string beside = unique("vesktest_beside");
    const std::string configured = unique("vesktest_configured");
    const Cleanup cleanup({exeFolder() / beside, exeFolder() / configured});
    // Both folders hold a.txt with different text, so the read shows which folder serves the
    // group.
    writeFile(exeFolder() / beside / "a.txt", "beside");
    writeFile(exeFolder() / configured / "a.txt", "configured");

    AppInfo info;
    // The group is named after the folder beside the executable but configured to the other
    // folder.
    info.groups = {{beside, configured}};
    EXPECT_TRUE(mountResourceGroups(info));
    EXPECT_EQ(readThrough(beside + "|a.txt"), "beside");
}

TEST(AppInfo, TheConfiguredFolderServesAGroupNotBesideTheExecutable)
{
    const std::string group = unique("vesktest_group");
    const std::string configured = unique("vesktest_data");
    const Cleanup cleanup({exeFolder() / configured});
    writeFile(exeFolder() / configured / "sub" / "b.txt", "data");

    AppInfo info;
    // "sub/../sub" has to resolve to "sub", as the native path check below confirms.
    info.groups = {{group, configured + "/sub/../sub"}};
    EXPECT_FALSE(mountResourceGroups(info));
    EXPECT_EQ(readThrough(group + "|b.txt"), "data");
    EXPECT_EQ(fs::path(ossNativePath((group + "|b.txt").c_str())), exeFolder() / configured / "sub" / "b.txt");
}

TEST(AppInfo, MissingAndUnknownGroupsFailCleanly)
{
    const std::string ghost = unique("vesktest_ghost");
    AppInfo info;
    info.groups = {{ghost, "no/such/folder"}};
    EXPECT_FALSE(mountResourceGroups(info));
    EXPECT_EQ(readThrough(ghost + "|file.txt"), "<cannot open>");
    EXPECT_EQ(readThrough("vesktest_never_mounted|file.txt"), "<cannot open>");
}

TEST(UpdateCheck, OffersTheNewestInstallerAboveTheRunningBuild)
{
    const fs::path server = fs::temp_directory_path() / unique("vesktest_server");
    const Cleanup cleanup({server});
    // Only this application's installers with a number count: 9, 10 and 12, with ".sh" allowed.
    // "install_other_99" belongs to another name and "install_streak_demo_" has no number. The
    // newest above build 11 is 12.
    for (const char* const file : {"install_streak_demo_9", "install_streak_demo_12.sh", "install_streak_demo_10",
                                   "install_other_99", "install_streak_demo_"})
        writeFile(server / file, "#!/bin/false\n");

    AppInfo info;
    info.installServer = server.string();
    NewerBuild newer = findNewerBuild(info);
    EXPECT_EQ(newer.build, 12);
    EXPECT_EQ(newer.installer, (server / "install_streak_demo_12.sh").string());

    // At build 12 nothing is newer. With no server, nothing is offered even from build 1.
    info.build = 12;
    EXPECT_TRUE(findNewerBuild(info).installer.empty());
    info.installServer.clear();
    info.build = 1;
    EXPECT_TRUE(findNewerBuild(info).installer.empty());
}

TEST(UpdateCheck, NoMeansCarryOnAndAnInstallerThatCannotStartChangesNothing)
{
    const fs::path server = fs::temp_directory_path() / unique("vesktest_updates");
    const Cleanup cleanup({server});
    writeFile(server / "install_streak_demo_20", "not a program\n"); // not executable

    // The hook answers the update question. The previous hook is put back at the end.
    const Core::YesNoBoxHook previous = Core::setYesNoBoxHook(&answerBox);
    AppInfo info;
    info.installServer = server.string();
    s_answer = false;
    checkForUpdate(info);
    EXPECT_EQ(s_asked, 1);
    // Declining leaves INSTALL_RUN_ARGS unset.
    EXPECT_EQ(getenv("INSTALL_RUN_ARGS"), nullptr);

    s_answer = true;
    checkForUpdate(info); // returns: the process is not ended for nothing
    EXPECT_EQ(s_asked, 2);

    info.installServer.clear();
    // Without a server no question is asked, so the count stays at 2.
    checkForUpdate(info);
    EXPECT_EQ(s_asked, 2);
    Core::setYesNoBoxHook(previous);
}
