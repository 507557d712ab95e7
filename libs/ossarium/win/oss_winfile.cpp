/*
 * Provides the POSIX file back end. It has a loader that reads with pread at recorded offsets and
 * a saver that writes a hidden temporary sibling, which is renamed over the target only on a clean
 * close. It also has one-call remove, mkdir and rmdir actions, and the mapping from errno to
 * library codes. The loader's readBlock only records a request and waitRead performs it, so
 * retargetRead can change the destination buffer in between. The saver counts stored bytes to
 * bound writeAt and to start writeback every kWritebackStep bytes. Interrupted calls are retried
 * up to kAttempts times.
 */
#include "win/oss_winfile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "oss_internal.h"

namespace {

// Attempts at creating a handle before the error is taken as final; only
// interrupted calls are repeated.
constexpr int kAttempts = 33;

// Characters of the target's name kept in its temporary sibling's name.
constexpr size_t kTemporaryNameRoom = 200;

// Bytes written between two starts of writeback.
constexpr int64_t kWritebackStep = int64_t{8} << 20;

// Repeats a write call (given the bytes done so far) until count bytes are
// written; OSS_OK, or the error that stopped it (a write of nothing is a
// full device).
template <class Write>
int writeFully(int count, Write write)
{
    int done = 0;
    int interruptions = 0;
    while (done < count) {
        const ssize_t n = write(done);
        if (n > 0) {
            done += int(n);
            continue;
        }
        // Interruptions are counted over the whole call, so the 33rd EINTR ends it as an error.
        if (n < 0 && errno == EINTR && ++interruptions < kAttempts)
            continue;
        return n == 0 ? OSS_DEVICE_FULL : ossWinError(errno);
    }
    return OSS_OK;
}

// The folder part of a path ("/" for a file in the root, "." for a bare name).
std::string folderOf(const std::string& path)
{
    // Examples: "a/b/c" gives "a/b", "/c" gives "/", "c" gives ".".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return path.substr(0, slash == 0 ? 1 : slash);
}

bool parentExists(const char* path)
{
    // A bare name lies in the current folder, which is taken to exist.
    if (!std::strchr(path, '/'))
        return true;
    struct stat info;
    return stat(folderOf(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Follows symbolic links (also dangling ones) to the path of the file they
// name; empty with errno set on a loop or an unreadable link.
std::string resolveLinks(const char* path)
{
    std::string resolved = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info;
        if (lstat(resolved.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return resolved;
        // A link's st_size is its target length; a zero size falls back to PATH_MAX. The extra
        // byte detects truncation: a result that fills the buffer is refused with ENAMETOOLONG.
        std::string link(size_t(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
        const ssize_t length = readlink(resolved.c_str(), link.data(), link.size());
        if (length < 0 || size_t(length) >= link.size()) {
            if (length >= 0)
                errno = ENAMETOOLONG;
            return {};
        }
        link.resize(size_t(length));
        // An absolute target replaces the path. A relative one is taken from the link's folder:
        // link "d/l" pointing to "x" becomes "d/x".
        if (link.empty() || link[0] == '/')
            resolved = link;
        else if (resolved.find('/') == std::string::npos)
            resolved = link;
        else
            resolved = folderOf(resolved) + "/" + link;
    }
    errno = ELOOP;
    return {};
}

// Makes a rename in the folder durable; file systems that cannot sync a
// folder are not an error.
void syncFolderOf(const std::string& path)
{
    // Syncing the folder itself makes the renamed entry durable; open and fsync failures are
    // ignored.
    const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    ::close(fd);
}

int openRetrying(const char* path, int flags, mode_t mode)
{
    int fd = -1;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // O_CLOEXEC is always added so descriptors are not inherited by child processes.
        fd = ::open(path, flags | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EINTR)
            break;
    }
    return fd;
}

uint32_t gTemporaryCounter = 0;

}  // namespace

int ossWinError(int errnoValue, const char* path)
{
    // A zero argument reads errno here, so the call must come before anything else can change
    // errno.
    const int code = errnoValue ? errnoValue : errno;
    switch (code) {
    case ENOENT:
        // With a path, a missing or non-folder parent gives PATH_NOT_FOUND; without a path, ENOENT
        // is always FILE_NOT_FOUND.
        return path && !parentExists(path) ? OSS_PATH_NOT_FOUND : OSS_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
        return OSS_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return OSS_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return OSS_ACCESS_DENIED;
    case ENOMEM:
        return OSS_OUT_OF_MEMORY;
    case EBUSY:
    case ETXTBSY:
        return OSS_SHARING_VIOLATION;
    case EEXIST:
        return OSS_FILE_EXISTS;
    case EINVAL:
    case ENAMETOOLONG:
        return OSS_INVALID_ARGUMENT;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return OSS_DEVICE_FULL;
    default:
        return OSS_UNKNOWN_ERROR;
    }
}

// ---------------------------------------------------------------------------
// WinFileFactory

WinFileFactory::WinFileFactory(const char* prefix, const char* baseFolder, char separator,
                               int bufferSize)
    : OssFactory(prefix, baseFolder, separator), mBufferSize(bufferSize > 0 ? bufferSize : 16384)
{
}

OssLoader* WinFileFactory::createLoader(OssWrapper<OssLoader>* owner)
{
    // Loaders and savers get the factory's buffer size, which the constructor sets to 16384 when
    // the given size is not positive.
    return new WinFileLoader(this, owner, mBufferSize);
}

OssSaver* WinFileFactory::createSaver(OssWrapper<OssSaver>* owner)
{
    return new WinFileSaver(this, owner, mBufferSize);
}

OssFinder* WinFileFactory::createFinder(OssWrapper<OssFinder>* owner)
{
    return new WinFileFinder(this, owner);
}

OssRemover* WinFileFactory::createRemover(OssWrapper<OssRemover>* owner)
{
    return new WinFileRemover(this, owner);
}

OssMkdir* WinFileFactory::createMkdir(OssWrapper<OssMkdir>* owner)
{
    return new WinFileMkdir(this, owner);
}

OssRmdir* WinFileFactory::createRmdir(OssWrapper<OssRmdir>* owner)
{
    return new WinFileRmdir(this, owner);
}

// ---------------------------------------------------------------------------
// WinFileLoader

WinFileLoader::WinFileLoader(OssFactory* factory, OssWrapper<OssLoader>* owner, int bufferSize)
    : DoubleBufferedLoader(factory, owner, bufferSize)
{
}

WinFileLoader::~WinFileLoader()
{
    if (mFile >= 0)
        ::close(mFile);
}

void WinFileLoader::doOpen(const char* nativeName)
{
    if (mFile >= 0) {
        ::close(mFile);
        mFile = -1;
    }
    mOffset = 0;
    mPending = false;
    mFile = openRetrying(nativeName, O_RDONLY, 0);
    if (mFile < 0) {
        setError(ossWinError(errno, nativeName));
        return;
    }
    struct stat info;
    int failure = OSS_OK;
    // A folder opens read-only under POSIX, so it is rejected here as access denied.
    if (fstat(mFile, &info) != 0)
        failure = ossWinError(errno);
    else if (S_ISDIR(info.st_mode))
        failure = OSS_ACCESS_DENIED;
    else if (info.st_size > INT_MAX)
        failure = OSS_INVALID_ARGUMENT;  // positions are 32-bit
    if (failure != OSS_OK) {
        ::close(mFile);
        mFile = -1;
        setError(failure);
        return;
    }
    // mRemaining is the size at open; if the file shrinks later, waitRead reports OSS_END_OF_FILE.
    mRemaining = int(info.st_size);
}

void WinFileLoader::doClose()
{
    mPending = false;
    if (mFile < 0)
        return;
    if (::close(mFile) != 0)
        setError(ossWinError(errno));
    mFile = -1;
}

bool WinFileLoader::seekStorage(int offset)
{
    // Seeking drops a recorded but unperformed request; the next readBlock starts at offset.
    mPending = false;
    mOffset = offset;
    return true;
}

bool WinFileLoader::readBlock(uint8_t* data, int count)
{
    mPending = true;
    mPendingData = data;
    mPendingCount = count;
    // The request's offset is fixed now and mOffset advances at once: a read of 100 at offset 0
    // leaves mOffset at 100 before any byte is read.
    mPendingOffset = mOffset;
    mOffset += count;
    return true;
}

bool WinFileLoader::retargetRead(uint8_t* data)
{
    // Only a request waitRead has not yet performed can be moved; false means there is none.
    if (!mPending)
        return false;
    mPendingData = data;
    return true;
}

bool WinFileLoader::waitRead()
{
    if (!mPending)
        return mError == OSS_OK;
    // Cleared before reading, so a failed read is not repeated by a later waitRead.
    mPending = false;
    int done = 0;
    int interruptions = 0;
    while (done < mPendingCount) {
        const ssize_t n = pread(mFile, mPendingData + done, size_t(mPendingCount - done),
                                off_t(mPendingOffset + done));
        if (n > 0) {
            done += int(n);
            continue;
        }
        if (n == 0) {
            // The file ended before the size it had when it was opened.
            setError(OSS_END_OF_FILE);
            return false;
        }
        if (errno == EINTR && ++interruptions < kAttempts)
            continue;
        setError(ossWinError(errno));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// WinFileSaver

WinFileSaver::WinFileSaver(OssFactory* factory, OssWrapper<OssSaver>* owner, int bufferSize)
    : SingleBufferedSaver(factory, owner, bufferSize)
{
}

WinFileSaver::~WinFileSaver()
{
    discard();
}

void WinFileSaver::discard()
{
    // Closes and deletes the temporary. The destructor also calls it, so a saver destroyed before
    // a clean close leaves the target untouched.
    if (mFile < 0)
        return;
    ::close(mFile);
    mFile = -1;
    unlink(mTemporary.c_str());
}

void WinFileSaver::doOpen(const char* nativeName)
{
    discard();
    mStored = 0;
    mWriteback = 0;
    // The temporary is made beside the file the links finally name, so the rename replaces that
    // file and the link stays.
    mTarget = resolveLinks(nativeName);
    if (mTarget.empty()) {
        setError(ossWinError(errno, nativeName));
        return;
    }
    struct stat info;
    const bool exists = stat(mTarget.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        setError(OSS_ACCESS_DENIED);
        return;
    }
    // Checking writability now reports the error at open rather than at the rename.
    if (exists && access(mTarget.c_str(), W_OK) != 0) {
        setError(ossWinError(errno, mTarget.c_str()));
        return;
    }
    const size_t slash = mTarget.rfind('/');
    const size_t folderLength = slash == std::string::npos ? 0 : slash + 1;
    if (mTarget.size() >= PATH_MAX || mTarget.size() - folderLength > NAME_MAX) {
        // Found out now, not by the rename at the end of the writing.
        setError(ossWinError(ENAMETOOLONG));
        return;
    }
    // An existing file's permission bits are kept, set-id and sticky included; a new file asks for
    // 0666, narrowed by the umask.
    const mode_t mode = exists ? (info.st_mode & 07777) : 0666;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // The tag mixes process id, counter and CPU clock. O_EXCL makes a clash fail with EEXIST,
        // which retries with a new tag.
        const unsigned tag = unsigned(getpid()) * 2654435761u ^ ++gTemporaryCounter ^
                             unsigned(clock()) * 40503u;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x~", tag);
        // Cut the name part so the temporary fits where the target does.
        mTemporary = mTarget.substr(0, folderLength) + "." +
                     mTarget.substr(folderLength, kTemporaryNameRoom) + suffix;
        // Example: "d/report.txt" becomes "d/.report.txt.<8 hex digits>~". The name part is cut to
        // 200 characters, so the temporary stays within NAME_MAX.
        mFile = openRetrying(mTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
        if (mFile >= 0 || errno != EEXIST)
            break;
    }
    if (mFile < 0) {
        setError(ossWinError(errno, mTemporary.c_str()));
        return;
    }
    // A new file keeps the owner and mode it got at creation.
    if (!exists)
        return;
    // Owner first (it may clear set-id bits), then the mode. A user may
    // only give the file to a group of their own, so try the group alone.
    if (fchown(mFile, info.st_uid, info.st_gid) != 0)
        (void)!fchown(mFile, uid_t(-1), info.st_gid);
    // The mode is set after fchown because a change of owner can clear set-id bits; its failure is
    // ignored.
    fchmod(mFile, mode);
}

bool WinFileSaver::writeBlock(const uint8_t* data, int count)
{
    const int error = writeFully(count, [&](int done) { return ::write(mFile, data + done, size_t(count - done)); });
    if (error != OSS_OK) {
        setError(error);
        return false;
    }
    mStored += count;
    // With the 8 MiB step, writeback starts once 8 MiB or more have been stored since the last
    // start, covering exactly those bytes.
    if (mStored - mWriteback >= kWritebackStep)
        startWriteback();
    return true;
}

// Only a hint: a failed writeback shows at the flush on close.
void WinFileSaver::startWriteback()
{
    sync_file_range(mFile, off_t(mWriteback), off_t(mStored - mWriteback), SYNC_FILE_RANGE_WRITE);
    mWriteback = mStored;
}

bool WinFileSaver::writeAt(int64_t position, const void* data, int count)
{
    if (mError != OSS_OK || mFile < 0)
        return false;
    if (!flushFull())
        return false;
    // Only bytes already counted in mStored may be rewritten, so writeAt never grows the file.
    // With 100 stored, position 90 with count 10 passes and count 11 fails.
    if (position < 0 || count < 0 || position + count > mStored) {
        setError(OSS_INVALID_ARGUMENT);
        return false;
    }
    const uint8_t* const bytes = static_cast<const uint8_t*>(data);
    const int error = writeFully(
        count, [&](int done) { return pwrite(mFile, bytes + done, size_t(count - done), off_t(position + done)); });
    if (error != OSS_OK) {
        setError(error);
        return false;
    }
    return true;
}

void WinFileSaver::doClose()
{
    if (mFile < 0)
        return;
    // Any earlier error drops the temporary instead of renaming it, so the old file stays.
    if (mError != OSS_OK) {
        discard();
        return;
    }
    // EINVAL and EROFS mean this file cannot be synced, which is not a failure.
    if (fsync(mFile) != 0 && errno != EINVAL && errno != EROFS) {
        setError(ossWinError(errno));
        discard();
        return;
    }
    const int fd = mFile;
    // mFile is cleared before close so discard cannot close it again; the failure paths below
    // unlink the temporary directly.
    mFile = -1;
    if (::close(fd) != 0) {
        setError(ossWinError(errno));
        unlink(mTemporary.c_str());
        return;
    }
    // rename swaps the target in one step; on failure the temporary is removed and the old file is
    // kept.
    if (rename(mTemporary.c_str(), mTarget.c_str()) != 0) {
        setError(ossWinError(errno, mTarget.c_str()));
        unlink(mTemporary.c_str());
        return;
    }
    syncFolderOf(mTarget);
}

// ---------------------------------------------------------------------------
// Actions

void WinFileRemover::doOpen(const char* nativeName)
{
    if (unlink(nativeName) != 0)
        setError(ossWinError(errno, nativeName));
}

void WinFileMkdir::doOpen(const char* nativeName)
{
    // The mode 0777 is narrowed by the process umask.
    if (mkdir(nativeName, 0777) != 0)
        setError(ossWinError(errno, nativeName));
}

void WinFileRmdir::doOpen(const char* nativeName)
{
    if (rmdir(nativeName) != 0)
        setError(ossWinError(errno, nativeName));
}
