#pragma once

#include <cstddef>

// Library-private helpers: tagged heap blocks and diagnostic output.

void* ossAllocate(size_t size, const char* file, int line);
void ossRelease(void* block);
void ossPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Test seam: after this many more successful allocations every request
// fails; a negative count switches failures off.
void ossFailAllocationsAfter(int count);

// Frees memory that a higher layer keeps for reuse and would hand out without
// asking the allocator; installed by that layer, called when allocations are
// made to fail.
using OssKeptMemoryRelease = void (*)();
void ossSetKeptMemoryRelease(OssKeptMemoryRelease release);

#define OSS_ALLOC(size) ossAllocate((size), __FILE__, __LINE__)

// Copies at most size - 1 bytes and always terminates (size > 0).
void ossCopyText(char* destination, const char* source, int size);
