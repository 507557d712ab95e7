/*
 * Tees a file read into a copy. Each block the base loader reads is also written with pwrite, at
 * the same offset, into a temporary file named after the destination option plus "-tmp". doClose
 * then moves that file to the destination without replacing an existing one. readBlock remembers
 * the block, and waitRead writes it once the base read completes. close keeps calling fill while
 * bytes remain or a read is in flight, so the copy is whole before it is published. copyStep
 * advances the copy one block at a time.
 */
#include "win/oss_copying_loader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Renames without replacing an existing destination.
int renameNoReplace(const char* from, const char* to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    // Only missing renameat2 support (EINVAL, ENOSYS) falls back; EEXIST and every other failure
    // are final.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // link also fails with EEXIST on an existing destination, so the fallback keeps the no-replace
    // rule; a failed unlink is ignored.
    if (link(from, to) != 0)
        return -1;
    unlink(from);
    return 0;
}

}  // namespace

CopyingLoader::CopyingLoader(OssFactory* factory, OssWrapper<OssLoader>* owner, int bufferSize)
    : WinFileLoader(factory, owner, bufferSize)
{
}

CopyingLoader::~CopyingLoader()
{
    closeCopy();
}

void CopyingLoader::closeCopy()
{
    if (mCopy >= 0)
        ::close(mCopy);
    mCopy = -1;
}

void CopyingLoader::doOpen(const char* nativeName)
{
    closeCopy();
    mBlockData = nullptr;
    mBlockCount = 0;
    mCopyOffset = 0;
    // The destination is the option looked up with a null key; a missing or empty one is rejected
    // before the source is opened.
    mDestination = findOption(nullptr);
    if (!mDestination || !mDestination[0]) {
        setError(OSS_INVALID_ARGUMENT);
        return;
    }
    // Example: "out/a.bin" gives "out/a.bin-tmp"; a name too long for mTemporary is refused, not
    // truncated.
    const int length = std::snprintf(mTemporary, sizeof mTemporary, "%s-tmp", mDestination);
    if (length < 0 || length >= int(sizeof mTemporary)) {
        setError(OSS_INVALID_ARGUMENT);
        return;
    }
    WinFileLoader::doOpen(nativeName);
    if (mError != OSS_OK)
        return;
    mCopy = ::open(mTemporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // ftruncate sizes the copy to the source, so the pwrites fill it in place.
    if (mCopy < 0 || ftruncate(mCopy, off_t(mRemaining)) != 0) {
        setError(ossWinError(errno, mTemporary));
        closeCopy();
        WinFileLoader::doClose();
    }
}

bool CopyingLoader::readBlock(uint8_t* data, int count)
{
    mBlockData = data;
    mBlockCount = count;
    return WinFileLoader::readBlock(data, count);
}

bool CopyingLoader::waitRead()
{
    if (!WinFileLoader::waitRead())
        return false;
    int done = 0;
    while (mBlockData && done < mBlockCount) {
        const ssize_t n = pwrite(mCopy, mBlockData + done, size_t(mBlockCount - done),
                                 off_t(mCopyOffset + done));
        if (n > 0) {
            done += int(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        setError(n == 0 ? OSS_DEVICE_FULL : ossWinError(errno));
        return false;
    }
    mCopyOffset += mBlockCount;
    mBlockData = nullptr;
    mBlockCount = 0;
    return true;
}

bool CopyingLoader::close()
{
    while (mOpen && mError == OSS_OK && (mRemaining > 0 || mInFlight))
        if (!fill())
            break;
    return DoubleBufferedLoader::close();
}

void CopyingLoader::doClose()
{
    WinFileLoader::doClose();
    if (mCopy < 0)
        return;
    if (::close(mCopy) != 0)
        setError(ossWinError(errno));
    mCopy = -1;
    // After a failed read or write the copy stays under its -tmp name and is never published.
    if (mError != OSS_OK)
        return;
    if (renameNoReplace(mTemporary, mDestination) != 0)
        setError(ossWinError(errno, mDestination));
}

bool CopyingLoader::copyStep()
{
    if (!mOpen || mError != OSS_OK)
        return false;
    if (mRemaining <= 0 && !mInFlight)
        return false;
    fill();
    return true;
}

OssLoader* CopyingFileFactory::createLoader(OssWrapper<OssLoader>* owner)
{
    return new CopyingLoader(this, owner, mBufferSize);
}
