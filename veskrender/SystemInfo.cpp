/*
 * Parses text laid out as key, colon, value, as in /proc/cpuinfo and /proc/meminfo, into processor
 * and memory figures, and reads such files up to a byte limit. Both parsers walk the text with
 * forEachLine, split each line at its first colon with splitLine and read numbers through
 * parseNumber. Lines without a colon or with an unreadable number are skipped.
 */
#include "veskrender/SystemInfo.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr size_t maxNameLength = 255;

std::string_view trim(std::string_view text)
{
    // Leading spaces and tabs are dropped, and trailing ones plus a carriage return; an all-blank
    // text gives an empty view.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Splits "key : value"; false for a line without a colon.
bool splitLine(std::string_view line, std::string_view& key, std::string_view& value)
{
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return false;
    key = trim(line.substr(0, colon));
    value = trim(line.substr(colon + 1));
    return true;
}

template <class Visit>
void forEachLine(std::string_view text, Visit visit)
{
    while (!text.empty()) {
        // A last line without a newline is still visited, while text ending in a newline adds no
        // empty last line.
        const size_t end = text.find('\n');
        visit(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

struct ProcessorBlock {
    std::string name;
    double mhz = -1.0;
    bool hasName = false;
};

bool parseNumber(std::string_view text, double& value)
{
    // Copies at most 64 characters so strtod sees a terminated string; trailing text such as a kB
    // unit is allowed, and only an empty parse, a range error or a non-finite result is rejected.
    const std::string copy(text.substr(0, 64));
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(copy.c_str(), &end);
    if (end == copy.c_str() || errno != 0 || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

} // namespace

std::vector<ProcessorInfo> parseProcessors(std::string_view cpuinfo)
{
    std::vector<ProcessorBlock> blocks;
    forEachLine(cpuinfo, [&blocks](std::string_view line) {
        std::string_view key;
        std::string_view value;
        if (!splitLine(line, key, value))
            return;
        if (key == "processor") {
            blocks.emplace_back();
            return;
        }
        // Lines before the first processor key have no block and are ignored.
        if (blocks.empty())
            return;
        ProcessorBlock& block = blocks.back();
        if (key == "model name") {
            block.name = std::string(value.substr(0, maxNameLength));
            block.hasName = true;
        } else if (key == "cpu MHz") {
            double mhz = 0.0;
            if (parseNumber(value, mhz) && mhz >= 0.0 && mhz < 1e6)
                block.mhz = mhz;
        }
    });

    std::vector<ProcessorInfo> processors;
    for (const ProcessorBlock& block : blocks) {
        // The first block lacking a name or an accepted speed ends the list, dropping any complete
        // blocks after it; lround turns 2394.6 into 2395.
        if (block.mhz < 0.0 || !block.hasName)
            break;
        processors.push_back({block.name, static_cast<int>(std::lround(block.mhz))});
    }
    return processors;
}

MemoryStatus parseMemoryStatus(std::string_view meminfo)
{
    uint64_t memTotal = 0;
    uint64_t memAvailable = 0;
    uint64_t memFree = 0;
    uint64_t commitLimit = 0;
    uint64_t committed = 0;
    bool hasAvailable = false;
    forEachLine(meminfo, [&](std::string_view line) {
        std::string_view key;
        std::string_view value;
        if (!splitLine(line, key, value))
            return;
        double kib = 0.0;
        // Capping at 1e15 KiB keeps the multiply by 1024 within 64 bits; the fraction is
        // truncated, and a repeated key keeps its last value.
        if (!parseNumber(value, kib) || kib < 0.0 || kib > 1e15)
            return;
        const uint64_t bytes = static_cast<uint64_t>(kib) * 1024;
        if (key == "MemTotal")
            memTotal = bytes;
        else if (key == "MemAvailable") {
            memAvailable = bytes;
            hasAvailable = true;
        } else if (key == "MemFree")
            memFree = bytes;
        else if (key == "CommitLimit")
            commitLimit = bytes;
        else if (key == "Committed_AS")
            committed = bytes;
    });
    MemoryStatus status;
    status.totalPhysical = memTotal;
    status.availablePhysical = hasAvailable ? memAvailable : memFree;
    status.totalVirtual = commitLimit;
    // A commit total at or above the limit gives 0 rather than wrapping.
    status.availableVirtual = commitLimit > committed ? commitLimit - committed : 0;
    return status;
}

std::string readSystemFile(const char* path, size_t maxBytes)
{
    std::string text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    // The last read can overshoot maxBytes by up to 4095 bytes, trimmed below: with maxBytes 5000,
    // two full reads give 8192, cut to 5000. EINTR retries, and a later read error keeps what was
    // read.
    while (text.size() < maxBytes) {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    if (text.size() > maxBytes)
        text.resize(maxBytes);
    return text;
}
