/*
 * Sets up the process's file systems and offers updates, driven by AppInfo. Each mount appends a
 * Mount to a deque, so the prefix and base texts that a WinFileFactory points at never move. The
 * first AppInfo of the process runs ossInit, mounts the executable's folder and then each resource
 * group. It runs the update check only when every group was found beside the executable, and that
 * check may end the process.
 */
#include "vesklib/app/AppInfo.h"

#include "Core/Debug.h"
#include "Core/System.h"
#include "oss_factory.h"
#include "oss_finder.h"
#include "win/oss_winfile.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdlib>
#include <deque>
#include <memory>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace {

// File systems keep pointers to their prefix and base texts, so both live
// for the rest of the process, as do the file systems themselves.
struct Mount {
    std::string prefix;
    std::string base;
    std::unique_ptr<WinFileFactory> factory;
};

// A deque keeps existing elements in place when emplace_back adds more, so pointers already given
// to factories stay valid.
std::deque<Mount>& mounts()
{
    static std::deque<Mount> list;
    return list;
}

// Registers a plain-file system under the prefix; returns its normalised base.
const std::string& mount(const std::string& prefix, const std::string& folder)
{
    Mount& entry = mounts().emplace_back();
    entry.prefix = prefix;
    entry.base = folder;
    entry.factory = std::make_unique<WinFileFactory>(entry.prefix.c_str(), entry.base.c_str(), '/', 16384);
    // Normalisation writes in place into the buffer the factory already points at; the size is
    // then reset to the first terminator it left.
    entry.factory->normalisePath(entry.base.data());
    entry.base.resize(std::char_traits<char>::length(entry.base.c_str()));
    // A refused registration is only logged; the entry stays and its base is still returned.
    if (!ossRegisterFactory(entry.factory.get()))
        Core::debugPrintf("Cannot mount %s: too many file systems\n", entry.prefix.c_str());
    return entry.base;
}

std::string currentFolder()
{
    // On failure, for example a longer folder, the root "/" is used instead.
    std::string folder(4096, '\0');
    if (!getcwd(folder.data(), folder.size()))
        return "/";
    folder.resize(std::char_traits<char>::length(folder.c_str()));
    return folder + "/";
}

bool& firstConstruction()
{
    static bool first = true;
    return first;
}

} // namespace

AppInfo::AppInfo()
{
    init();
    // init above runs for every AppInfo, so later instances still get their fields; only the setup
    // below is limited to the first.
    if (!firstConstruction())
        return;
    firstConstruction() = false;
    ossInit();
    if (mountResourceGroups(*this))
        checkForUpdate(*this);
}

std::string AppInfo::displayName() const
{
    return group.empty() ? title : title + " (" + group + ")";
}

std::string mountExeFolder()
{
    const std::string path = Core::modulePath();
    const size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // A module path without a folder, or a relative one, is taken from the current folder:
    // "bin/tool" gives the current folder + "bin/".
    if (folder.empty() || folder[0] != '/')
        folder = currentFolder() + folder;
    const std::string& base = mount("exe", folder);
    Core::debugPrintf("Exe path %s\n", base.c_str());
    return base;
}

bool mountResourceGroups(const AppInfo& info)
{
    bool all = true;
    const std::string exeFolder = mountExeFolder();
    for (const auto& [group, configured] : info.groups) {
        std::string folder = group;
        // The probe goes through the "exe" mount made just above. For a group "art" configured as
        // "../shared/art", an "art" folder beside the executable wins; otherwise "../shared/art/"
        // is mounted under the executable's folder and the result becomes false.
        if (!ossExists(("exe|" + group).c_str(), 1, 0)) {
            folder = configured;
            all = false;
        }
        const std::string& root = mount(group, exeFolder + folder + "/");
        Core::debugPrintf("Filesystem %s -> %s\n", group.c_str(), root.c_str());
    }
    return all;
}

NewerBuild findNewerBuild(const AppInfo& info)
{
    // Starts at the running build, so only a strictly greater build replaces it.
    NewerBuild newest{info.build, {}};
    if (info.installServer.empty())
        return newest;
    const std::string prefix = info.installServer + "/install_" + info.name + "_";
    const std::string pattern = prefix + "*";
    FileFinder finder(pattern.c_str(), 0, 0);
    // The length of the file-name part of the prefix: for name "tool" that is "install_tool_", 13
    // characters.
    const size_t prefixName = prefix.size() - (prefix.find_last_of('/') + 1);
    while (const char* const found = finder.next()) {
        const std::string_view name(found);
        const size_t slash = name.find_last_of('/');
        const std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
        if (file.size() <= prefixName)
            continue;
        // "install_tool_412.exe" gives 412; text that does not start with a number gives 0, which
        // never beats a positive build.
        const int build = std::atoi(std::string(file.substr(prefixName)).c_str());
        if (build > newest.build) {
            newest.build = build;
            newest.installer = info.installServer + "/" + std::string(file);
        }
    }
    return newest;
}

void checkForUpdate(const AppInfo& info)
{
    const NewerBuild newer = findNewerBuild(info);
    if (newer.installer.empty())
        return;
    const std::string name = info.displayName();
    const std::string text = "There is an updated version of " + name + "\nin " + info.installServer + "\n\n"
                             + "You are currently running build " + std::to_string(info.build)
                             + ", but the latest version is " + std::to_string(newer.build) + "\n\n"
                             + "Do you want to install this now?";
    if (!Core::yesNoBox(name.c_str(), text.c_str()))
        return;
    Core::debugPrintf("Upgrading to version %s\n", newer.installer.c_str());
    const QStringList argumentList = QCoreApplication::arguments();
    // The program's own arguments, without its name, joined by single spaces.
    const std::string arguments = argumentList.mid(1).join(QLatin1Char(' ')).toStdString();
    // The third argument, 1, overwrites any value already set.
    setenv("INSTALL_RUN_ARGS", arguments.c_str(), 1);
    char* const installerArgv[] = {const_cast<char*>(newer.installer.c_str()), nullptr};
    pid_t child = 0;
    // A failed start leaves the program running rather than ending it for nothing.
    if (posix_spawn(&child, newer.installer.c_str(), nullptr, nullptr, installerArgv, environ) != 0) {
        Core::debugPrintf("Cannot start %s\n", newer.installer.c_str());
        return;
    }
    std::exit(0);
}

// A weak default, so a program without its own init still links, and the fields keep their
// defaults.
void __attribute__((weak)) AppInfo::init() {}
