/*
 * Supplies process services on Linux: the executable path read once from /proc/self/exe, a 32-bit
 * millisecond tick and a nanosecond counter from the steady clock, and environment lookup.
 */
#include "Core/System.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace Core {

const char* modulePath()
{
    static char path[4096];
    static std::once_flag once;
    std::call_once(once, [] {
        const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
        // readlink does not add a terminator, and a failed read (-1) leaves the path empty.
        path[length > 0 ? length : 0] = '\0';
    });
    return path;
}

std::uint32_t tickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::int64_t performanceCounter()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

std::int64_t performanceFrequency()
{
    // The counter is in nanoseconds, so 10^9 counts make one second.
    return 1000000000;
}

const char* environmentVariable(const char* name)
{
    return name ? std::getenv(name) : nullptr;
}

} // namespace Core
