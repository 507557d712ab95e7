// Processor and memory descriptions read from /proc, for the capabilities page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ProcessorInfo {
    std::string name;
    int mhz = 0;
};

struct MemoryStatus {
    uint64_t totalPhysical = 0;
    uint64_t availablePhysical = 0;
    uint64_t totalVirtual = 0;
    uint64_t availableVirtual = 0;
};

// One entry per "processor" block, in order, up to the first block that
// lacks a "cpu MHz" or a "model name" line.
std::vector<ProcessorInfo> parseProcessors(std::string_view cpuinfo);
// Bytes: MemTotal and MemAvailable (MemFree when absent); virtual memory is
// the commit limit and what is left of it.
MemoryStatus parseMemoryStatus(std::string_view meminfo);

// Reads a /proc file whole (at most maxBytes); empty when it cannot be read.
std::string readSystemFile(const char* path, size_t maxBytes = 1 << 20);
