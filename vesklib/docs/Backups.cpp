#include "vesklib/docs/Backups.h"

#include "vesklib/docs/FileNames.h"

#include "Core/Debug.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int generations = 8;
// Characters of the target's name kept in the name of its staged copy.
constexpr size_t stagedNameRoom = 200;
constexpr int stagingAttempts = 32;
// The longest file name the system takes, in bytes.
constexpr size_t nameLimit = NAME_MAX;

// At most size bytes of text, cut before a letter rather than inside one.
std::string leadingBytes(const std::string& text, size_t size)
{
    if (size >= text.size())
        return text;
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
        --size;
    return text.substr(0, size);
}

// "~" and a 32-bit FNV-1a hash of text in hex: the same in every run.
std::string hashMark(const std::string& text)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    char mark[16];
    std::snprintf(mark, sizeof mark, "~%08x", unsigned(hash));
    return mark;
}

bool isPresent(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

bool writeAll(int fd, const char* data, size_t count)
{
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        count -= size_t(n);
    }
    return true;
}

bool copyContents(int in, int out)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return ::fsync(out) == 0 || errno == EINVAL || errno == EROFS;
        if (!writeAll(out, buffer, size_t(n)))
            return false;
    }
}

// A new file at to with the contents and mode of from (for when no hard link
// can be made, as across file systems).
bool copyFile(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info;
    const int out = ::fstat(in, &info) == 0
                        ? ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777)
                        : -1;
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return false;
    }
    const bool copied = copyContents(in, out);
    const int error = errno;
    ::close(in);
    if (::close(out) != 0 || !copied) {
        ::unlink(to.c_str());
        errno = copied ? errno : error;
        return false;
    }
    return true;
}

// The old version of target under a fresh name in the backup folder: a hard
// link to the file target names (through symbolic links), else a copy. Empty
// when neither could be made.
std::string stageOldVersion(const std::string& target, const std::string& backup)
{
    const std::string name = leadingBytes(fileNameOf(target), stagedNameRoom);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < stagingAttempts; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x~", unsigned(::getpid()) * 2654435761u ^ ++counter);
        const std::string staged = backup + "/." + name + suffix;
        if (::linkat(AT_FDCWD, target.c_str(), AT_FDCWD, staged.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return staged;
        if (errno == EEXIST)
            continue;
        if (copyFile(target, staged))
            return staged;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

struct BackupNames {
    std::string folder;
    std::string base;
    std::string extension;

    explicit BackupNames(const std::string& target)
        : folder(folderOf(target) + "backup"), base(fileNameOf(target)), extension(extensionOf(target))
    {
        if (extension.empty())
            return;
        extension = "." + extension;
        base.resize(base.size() - extension.size());
    }
    std::string operator()(int n) const { return backupName(folder, base, extension, n); }
    // The name within the folder of a path in it.
    std::string within(const std::string& path) const { return path.substr(folder.size() + 1); }
};

// Every name but a folder holds a version: a symbolic link is moved and
// removed as the link itself, never through it.
bool holdsVersion(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Renames from to to unless to exists, as a move of the rotation must never
// put one version in place of another.
bool moveToFreeName(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: check, then rename.
    if (isPresent(to)) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// Drops the oldest backup, moves every other one generation up and the
// staged version into the first place. A step that fails (a missing file,
// a name that is taken) is passed over and the next one runs, so whatever
// can move does; no version takes another's name, and folders are never
// moved or removed. When the first place stays taken, the staged version
// keeps a visible name in the backup folder and the output says where.
void rotate(const BackupNames& name, const std::string& staged, const std::string& target)
{
    if (holdsVersion(name(generations)))
        ::unlink(name(generations).c_str());
    for (int n = generations; n >= 2; --n) {
        if (holdsVersion(name(n - 1)))
            moveToFreeName(name(n - 1), name(n));
    }
    if (moveToFreeName(staged, name(1)))
        return;
    const int error = errno;
    // The staged name without its leading dot.
    const std::string stagedName = name.within(staged);
    const std::string visible = name.folder + "/" + stagedName.substr(1);
    const std::string kept = moveToFreeName(staged, visible) ? stagedName.substr(1) : stagedName;
    // The folder once and the names within it, so that the line stays whole
    // for long folder paths.
    Core::debugPrintf("In %s, could not keep the previous version of %s as %s (%s); it is kept as %s\n",
                      name.folder.c_str(), fileNameOf(target).c_str(), name.within(name(1)).c_str(),
                      std::strerror(error), kept.c_str());
}

}  // namespace

std::string backupName(const std::string& backupFolder, const std::string& base, const std::string& extension,
                       int n) {
    const std::string number = "-" + std::to_string(n);
    if (base.size() + number.size() + extension.size() <= nameLimit)
        return backupFolder + "/" + base + number + extension;
    // Cut to fit, and marked with the whole name's hash so that names which
    // differ only beyond the cut keep apart. The extension keeps at most half
    // of the room.
    const std::string mark = hashMark(base + extension);
    const size_t room = nameLimit - mark.size() - number.size();
    const std::string kept = leadingBytes(extension, room / 2);
    return backupFolder + "/" + leadingBytes(base, room - kept.size()) + mark + number + kept;
}

bool commitWithBackups(const std::string& target, const std::function<bool()>& save) {
    struct stat info;
    if (::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return save();
    const BackupNames name(target);
    if (::mkdir(name.folder.c_str(), 0777) != 0 && errno != EEXIST) {
        Core::debugPrintf("Could not keep a backup of %s: %s: %s\n", target.c_str(), name.folder.c_str(),
                          std::strerror(errno));
        return save();
    }
    const std::string staged = stageOldVersion(target, name.folder);
    if (staged.empty()) {
        Core::debugPrintf("Could not keep a backup of %s in %s: %s\n", target.c_str(), name.folder.c_str(),
                          std::strerror(errno));
        return save();
    }
    if (!save()) {
        ::unlink(staged.c_str());
        return false;
    }
    rotate(name, staged, target);
    return true;
}
