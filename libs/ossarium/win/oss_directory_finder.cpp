/*
 * Lists the directory entries that match a pattern. ossSplitPattern turns the native pattern into
 * a folder to open and an fnmatch glob. doOpen opens that folder and sets mResult to the pattern's
 * folder with the mount's base folder removed. next then reads entries until one passes the
 * hidden-name, glob, length and kind checks, and writes its name after that folder prefix. The
 * returned pointer is mResult itself, so it changes on the next call. mMode 1 selects folders, any
 * other value selects non-folders.
 */
#include "win/oss_directory_finder.h"

#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include "oss_factory.h"
#include "oss_internal.h"

namespace {

int64_t nanoseconds(const timespec& time)
{
    // Example: 2 s and 5 ns give 2000000005.
    return int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

bool ossHiddenName(const char* name)
{
    return name[0] == '.';
}

void ossSplitPattern(const char* pattern, char separator, char* folder, int folderSize,
                     char* glob, int globSize)
{
    const char* const last = std::strrchr(pattern, separator);
    const char* name = pattern;
    if (!last) {
        ossCopyText(folder, ".", folderSize);
    } else {
        const int length = last == pattern ? 1 : int(last - pattern);
        const int count = length < folderSize - 1 ? length : folderSize - 1;
        std::memcpy(folder, pattern, size_t(count));
        folder[count] = '\0';
        name = last + 1;
    }
    if (std::strcmp(name, "*.*") == 0)
        name = "*";
    int used = 0;
    // Brackets and backslashes are escaped so fnmatch matches them literally ("a[1]" gives
    // "a\[1\]"). The used + 2 bound keeps room for an escape pair and the terminator, so an
    // overlong name is cut.
    for (const char* p = name; *p && used + 2 < globSize; ++p) {
        if (*p == '[' || *p == ']' || *p == '\\')
            glob[used++] = '\\';
        glob[used++] = *p;
    }
    glob[used] = '\0';
}

DirectoryFinder::~DirectoryFinder()
{
    if (mDirectory)
        closedir(static_cast<DIR*>(mDirectory));
}

void DirectoryFinder::doOpen(const char* nativePattern)
{
    doClose();
    const char separator = mFactory ? mFactory->separator() : '/';
    const char* shown = nativePattern;
    const char* const base = mFactory ? mFactory->baseFolder() : nullptr;
    if (base && std::strncmp(shown, base, std::strlen(base)) == 0)
        shown += std::strlen(base);
    ossCopyText(mResult, shown, sizeof mResult);
    const char* const last = std::strrchr(mResult, separator);
    mNameOffset = last ? int(last - mResult) + 1 : 0;
    mResult[mNameOffset] = '\0';
    ossSplitPattern(nativePattern, separator, mFolder, sizeof mFolder, mGlob, sizeof mGlob);
    // A folder that cannot be searched yields nothing; that is no error.
    mDirectory = opendir(mFolder);
}

void DirectoryFinder::doClose()
{
    if (mDirectory)
        closedir(static_cast<DIR*>(mDirectory));
    mDirectory = nullptr;
}

const char* DirectoryFinder::next(OssFileInfo* info)
{
    DIR* const directory = static_cast<DIR*>(mDirectory);
    if (!directory)
        return nullptr;
    for (;;) {
        const dirent* const entry = readdir(directory);
        // Reaching the end closes the folder, so later calls return null at once.
        if (!entry) {
            doClose();
            return nullptr;
        }
        const char* const name = entry->d_name;
        if (ossHiddenName(name) || fnmatch(mGlob, name, FNM_PERIOD) != 0)
            continue;
        const int length = int(std::strlen(name));
        // A name that would not fit after the folder prefix is skipped, not truncated.
        if (mNameOffset + length >= OSS_NAME_SIZE)
            continue;
        struct stat status {};
        bool haveStatus = false;
        bool isDirectory = entry->d_type == DT_DIR;
        // d_type alone is used only for known non-link entries. Unknown types, links (stat follows
        // them, so a link to a folder counts as a folder) and requested info records need fstatat.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK || info) {
            haveStatus = fstatat(dirfd(directory), name, &status, 0) == 0;
            if (haveStatus)
                isDirectory = S_ISDIR(status.st_mode);
        }
        if (isDirectory != (mMode == 1))
            continue;
        std::memcpy(mResult + mNameOffset, name, size_t(length) + 1);
        if (info) {
            std::memcpy(info->name, mResult, size_t(mNameOffset + length) + 1);
            info->namePart = info->name + mNameOffset;
            // creationTime holds the status-change time; without a stat result, times and size are
            // zero.
            info->creationTime = haveStatus ? nanoseconds(status.st_ctim) : 0;
            info->lastWriteTime = haveStatus ? nanoseconds(status.st_mtim) : 0;
            info->lastAccessTime = haveStatus ? nanoseconds(status.st_atim) : 0;
            info->size = haveStatus ? int64_t(status.st_size) : 0;
        }
        return mResult;
    }
}
