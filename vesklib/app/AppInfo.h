#pragma once

#include <map>
#include <string>

// The description of the running program. The program supplies the values
// by defining AppInfo::init; code that needs the title or display name builds
// a temporary AppInfo, reads it and drops it. The first AppInfo of the process
// also sets up the file system: ossInit, the "exe" mount and one mount per
// resource group, then the update check when every group sits beside the
// executable.
struct AppInfo {
    AppInfo();

    // Fills the fields; defined by the program. Without a definition the
    // fields stay empty.
    void init();

    // title + " (" + group + ")", or the title alone without a group.
    std::string displayName() const;

    std::string title;
    std::string group;
    std::string name;          // the program's file name, for installer names
    std::string installServer; // folder of newer installers; empty for none
    int build = 0;
    std::map<std::string, std::string> groups; // resource group -> folder relative to the executable
    std::string maintainer;
    std::string buildDate;
};

// Mounts the executable's folder as the group "exe"; returns the folder with
// its trailing '/'.
std::string mountExeFolder();
// Mounts every resource group: a folder of the group's name beside the
// executable wins over the configured folder. True when every group was
// found beside the executable. A group whose folder exists nowhere is still
// mounted; reads through it fail like reads of a missing file.
bool mountResourceGroups(const AppInfo& info);

// The newest installer "install_<name>_<build>..." in the install server
// folder that is newer than the running build.
struct NewerBuild {
    int build = 0;
    std::string installer; // empty when there is none
};
NewerBuild findNewerBuild(const AppInfo& info);
// Offers a newer installer (a Yes/No box through the core library's hook)
// and, on Yes, starts it from an argument vector (no shell) with
// INSTALL_RUN_ARGS set to the program's arguments and ends the process. Nothing happens without
// an install server or a newer build, or when the installer cannot start.
void checkForUpdate(const AppInfo& info);
