#include "vesklib/docs/Backups.h"

#include "vesklib/docs/FileNames.h"

#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr int generations = 8;

bool plainRename(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

RenameFunction& renameFunction() {
    static RenameFunction function = plainRename;
    return function;
}

bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool moveIfPresent(const std::string& from, const std::string& to) {
    return exists(from) && renameFunction()(from, to);
}

}  // namespace

void setBackupRename(RenameFunction rename) { renameFunction() = rename ? std::move(rename) : plainRename; }

std::string backupName(const std::string& backupFolder, const std::string& base, const std::string& extension,
                       int n) {
    return backupFolder + "/" + base + "-" + std::to_string(n) + extension;
}

bool commitWithBackups(const std::string& temporary, const std::string& target) {
    const std::string folder = folderOf(target);
    std::string extension = extensionOf(target);
    std::string base = fileNameOf(target);
    if (!extension.empty()) {
        extension = "." + extension;
        base.resize(base.size() - extension.size());
    }
    const std::string backup = folder + "backup";
    if (!exists(backup))
        ::mkdir(backup.c_str(), 0777);
    const auto name = [&](int n) { return backupName(backup, base, extension, n); };

    // The oldest copy is only dropped once the new file is in place.
    const std::string dropped = name(generations) + ".drop";
    const bool droppedOldest = moveIfPresent(name(generations), dropped);
    bool moved[generations + 1] = {};
    for (int n = generations; n >= 2; --n)
        moved[n] = moveIfPresent(name(n - 1), name(n));
    const bool targetMoved = moveIfPresent(target, name(1));

    if (renameFunction()(temporary, target)) {
        std::remove(dropped.c_str());
        return true;
    }
    if (targetMoved)
        renameFunction()(name(1), target);
    for (int n = 2; n <= generations; ++n)
        if (moved[n])
            renameFunction()(name(n), name(n - 1));
    if (droppedOldest)
        renameFunction()(dropped, name(generations));
    return false;
}
