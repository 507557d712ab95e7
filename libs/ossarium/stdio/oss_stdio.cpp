/*
 * Implements the C-library back end: a buffered loader and saver over FILE, unlink, mkdir and
 * rmdir actions, and a factory that creates each of them. Failures are mapped from errno by
 * ossStdioError and recorded on the stream with setError instead of being returned. The loader
 * measures the file when it opens and stores the size in mRemaining. seekStorage, readBlock and
 * writeBlock are the overrides through which the single-buffer base classes reach the FILE.
 */
#include "stdio/oss_stdio.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

int ossStdioError(int errnoValue)
{
    // An argument of 0 means the current errno is read. Codes not listed here map to
    // UNKNOWN_ERROR.
    switch (errnoValue ? errnoValue : errno) {
    case ENOENT:
        return OSS_FILE_NOT_FOUND;
    case ENOMEM:
        return OSS_OUT_OF_MEMORY;
    case EACCES:
        return OSS_ACCESS_DENIED;
    case EEXIST:
        return OSS_FILE_EXISTS;
    case EINVAL:
        return OSS_INVALID_ARGUMENT;
    case EMFILE:
        return OSS_TOO_MANY_OPEN_FILES;
    case ENOSPC:
        return OSS_DEVICE_FULL;
    default:
        return OSS_UNKNOWN_ERROR;
    }
}

// ---------------------------------------------------------------------------
// StdioLoader

StdioLoader::StdioLoader(OssFactory* factory, OssWrapper<OssLoader>* owner, int bufferSize)
    : SingleBufferedLoader(factory, owner, bufferSize)
{
}

StdioLoader::~StdioLoader()
{
    if (mFile)
        std::fclose(mFile);
}

void StdioLoader::doOpen(const char* nativeName)
{
    mFile = std::fopen(nativeName, "rb");
    if (!mFile) {
        setError(ossStdioError(errno));
        return;
    }
    struct stat info;
    int failure = OSS_OK;
    // Each step runs only if the one before it succeeded, so failure holds the first error. A
    // directory can be opened for reading but is refused here.
    if (fstat(fileno(mFile), &info) != 0)
        failure = ossStdioError(errno);
    else if (S_ISDIR(info.st_mode))
        failure = OSS_ACCESS_DENIED;
    else if (std::fseek(mFile, 0, SEEK_END) != 0)
        failure = ossStdioError(errno);
    const long size = failure == OSS_OK ? std::ftell(mFile) : 0;
    // Sizes above INT_MAX are rejected because sizes and positions are kept as int.
    if (failure == OSS_OK && (size < 0 || size > INT_MAX))
        failure = size < 0 ? ossStdioError(errno) : OSS_INVALID_ARGUMENT;
    if (failure == OSS_OK && std::fseek(mFile, 0, SEEK_SET) != 0)
        failure = ossStdioError(errno);
    // On any failure the FILE is closed and mFile is set to null, so no handle stays open.
    if (failure != OSS_OK) {
        std::fclose(mFile);
        mFile = nullptr;
        setError(failure);
        return;
    }
    mRemaining = int(size);
}

void StdioLoader::doClose()
{
    if (!mFile)
        return;
    if (std::fclose(mFile) != 0)
        setError(ossStdioError(errno));
    mFile = nullptr;
}

bool StdioLoader::seekStorage(int offset)
{
    return std::fseek(mFile, offset, SEEK_SET) == 0;
}

bool StdioLoader::readBlock(uint8_t* data, int count)
{
    // errno is cleared so that a failed read that sets no errno maps to UNKNOWN_ERROR rather than
    // to a stale code.
    errno = 0;
    if (std::fread(data, 1, size_t(count), mFile) == size_t(count))
        return true;
    // A short read that reaches end of file is reported as END_OF_FILE instead of an errno code.
    setError(std::feof(mFile) ? OSS_END_OF_FILE : ossStdioError(errno));
    return false;
}

// ---------------------------------------------------------------------------
// StdioSaver

StdioSaver::StdioSaver(OssFactory* factory, OssWrapper<OssSaver>* owner, int bufferSize)
    : SingleBufferedSaver(factory, owner, bufferSize)
{
}

StdioSaver::~StdioSaver()
{
    if (mFile)
        std::fclose(mFile);
}

void StdioSaver::doOpen(const char* nativeName)
{
    // mMode keeps the requested mode, for example "at" when both options are set, for mode() to
    // report. fopen receives only the first letter followed by 'b'.
    mMode[0] = optionInt("a") ? 'a' : 'w';
    mMode[1] = optionInt("t") ? 't' : 'b';
    // The C library here knows no text mode: "t" writes the bytes unchanged.
    const char mode[3] = {mMode[0], 'b', '\0'};
    mFile = std::fopen(nativeName, mode);
    if (!mFile)
        setError(ossStdioError(errno));
}

bool StdioSaver::writeBlock(const uint8_t* data, int count)
{
    if (std::fwrite(data, 1, size_t(count), mFile) == size_t(count))
        return true;
    setError(ossStdioError(errno));
    return false;
}

void StdioSaver::doClose()
{
    if (!mFile)
        return;
    // A close failure is recorded only if no earlier error exists, so the first failure stays
    // visible.
    if (std::fclose(mFile) != 0 && mError == OSS_OK)
        setError(ossStdioError(errno));
    mFile = nullptr;
}

// ---------------------------------------------------------------------------
// Actions

void StdioRemover::doOpen(const char* nativeName)
{
    if (unlink(nativeName) != 0)
        setError(ossStdioError(errno));
}

void StdioMkdir::doOpen(const char* nativeName)
{
    // 0777 is reduced by the process umask.
    if (mkdir(nativeName, 0777) != 0)
        setError(ossStdioError(errno));
}

void StdioRmdir::doOpen(const char* nativeName)
{
    if (rmdir(nativeName) != 0)
        setError(ossStdioError(errno));
}

// ---------------------------------------------------------------------------
// StdioFactory

StdioFactory::StdioFactory(const char* prefix, const char* baseFolder, char separator, int bufferSize)
    : OssFactory(prefix, baseFolder, separator), mBufferSize(bufferSize > 0 ? bufferSize : 16384)
{
}

// Streams are created with new. The wrapper's destroyStream deletes them unless they are still
// open and marked deleteOnClose.
OssLoader* StdioFactory::createLoader(OssWrapper<OssLoader>* owner)
{
    return new StdioLoader(this, owner, mBufferSize);
}

OssSaver* StdioFactory::createSaver(OssWrapper<OssSaver>* owner)
{
    return new StdioSaver(this, owner, mBufferSize);
}

OssFinder* StdioFactory::createFinder(OssWrapper<OssFinder>* owner)
{
    return new StdioFinder(this, owner);
}

OssRemover* StdioFactory::createRemover(OssWrapper<OssRemover>* owner)
{
    return new StdioRemover(this, owner);
}

OssMkdir* StdioFactory::createMkdir(OssWrapper<OssMkdir>* owner)
{
    return new StdioMkdir(this, owner);
}

OssRmdir* StdioFactory::createRmdir(OssWrapper<OssRmdir>* owner)
{
    return new StdioRmdir(this, owner);
}
