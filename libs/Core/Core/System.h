#pragma once
// Process services: module path, time, environment.
#include <cstdint>

namespace Core {

// Full path of the running executable, or "" when it cannot be read.
const char* modulePath();
// Milliseconds of a steady clock (wraps like a 32-bit tick count).
std::uint32_t tickCount();
std::int64_t performanceCounter();
std::int64_t performanceFrequency();
// The variable's value, or null when it is not set.
const char* environmentVariable(const char* name);

} // namespace Core
