/*
 * Backs the library's heap and diagnostic helpers with Core's allocator and debug print, and adds
 * a countdown that tests use to make allocations fail.
 */
#include "oss_internal.h"

#include <atomic>
#include <cstdarg>

#include "Core/Alloc.h"
#include "Core/Debug.h"

namespace {
// -1 leaves allocations unlimited, 0 makes each one fail, and a positive value counts the
// successes still allowed.
int gAllocationsLeft = -1;
std::atomic<OssKeptMemoryRelease> gKeptMemoryRelease{nullptr};
}

void ossSetKeptMemoryRelease(OssKeptMemoryRelease release)
{
    gKeptMemoryRelease = release;
}

void ossFailAllocationsAfter(int count)
{
    // Kept memory is freed first, so the higher layer cannot hand out blocks that never pass
    // through the countdown.
    if (const OssKeptMemoryRelease release = gKeptMemoryRelease)
        release();
    gAllocationsLeft = count;
}

void* ossAllocate(size_t size, const char* file, int line)
{
    if (gAllocationsLeft == 0)
        return nullptr;
    if (gAllocationsLeft > 0)
        --gAllocationsLeft;
    // A zero-byte request is turned into a one-byte request.
    return Core::alloc(size ? size : 1, file, line);
}

void ossRelease(void* block)
{
    Core::free(block);
}

void ossPrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Core::debugVPrintf(format, args);
    va_end(args);
}
