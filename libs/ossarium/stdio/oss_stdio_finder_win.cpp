/*
 * Lists the entries of one folder that match a glob, using POSIX directory reading. doOpen splits
 * the pattern into folder and glob, and stores in mResult the pattern minus the base folder, cut
 * after its last separator. next appends each accepted name to that prefix and returns the same
 * buffer each time, closing the directory once entries run out.
 */
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include "oss_internal.h"
#include "stdio/oss_stdio.h"
#include "win/oss_winfile.h"

StdioFinder::~StdioFinder()
{
    doClose();
}

void StdioFinder::doOpen(const char* nativePattern)
{
    doClose();
    const char separator = mFactory ? mFactory->separator() : '/';
    const char* shown = nativePattern;
    const char* const base = mFactory ? mFactory->baseFolder() : nullptr;
    // The base folder is removed so that returned names stay relative to the factory.
    if (base && std::strncmp(shown, base, std::strlen(base)) == 0)
        shown += std::strlen(base);
    ossCopyText(mResult, shown, sizeof mResult);
    const char* const last = std::strrchr(mResult, separator);
    // Example: the shown pattern "lvl/a*.bin" has its last '/' at index 3, so the offset is 4 and
    // mResult becomes "lvl/".
    mNameOffset = last ? int(last - mResult) + 1 : 0;
    mResult[mNameOffset] = '\0';
    ossSplitPattern(nativePattern, separator, mFolder, sizeof mFolder, mGlob, sizeof mGlob);
    mDirectory = opendir(mFolder);
}

void StdioFinder::doClose()
{
    if (mDirectory)
        closedir(static_cast<DIR*>(mDirectory));
    mDirectory = nullptr;
}

const char* StdioFinder::next(OssFileInfo*)
{
    DIR* const directory = static_cast<DIR*>(mDirectory);
    if (!directory)
        return nullptr;
    for (;;) {
        const dirent* const entry = readdir(directory);
        if (!entry) {
            doClose();
            return nullptr;
        }
        const char* const name = entry->d_name;
        if (ossHiddenName(name) || fnmatch(mGlob, name, FNM_PERIOD) != 0)
            continue;
        const int length = int(std::strlen(name));
        // Names that would not fit in the result buffer together with the prefix are skipped.
        if (mNameOffset + length >= OSS_NAME_SIZE)
            continue;
        bool isDirectory = entry->d_type == DT_DIR;
        // If d_type gives no answer or names a link, fstatat decides, following the link.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat status;
            isDirectory = fstatat(dirfd(directory), name, &status, 0) == 0 && S_ISDIR(status.st_mode);
        }
        // mMode 1 returns only folders; any other value returns only files.
        if (isDirectory != (mMode == 1))
            continue;
        std::memcpy(mResult + mNameOffset, name, size_t(length) + 1);
        return mResult;
    }
}
