#pragma once

// Tagged allocation for the library's own blocks (used by .cpp files only).
#include "Core/Alloc.h"

#include <cstddef>

namespace Tallix::detail {

// A block for count elements, or null when count is not positive, the size would overflow or
// memory is out.
inline void* allocateArray(long long count, std::size_t elementSize, const char* file, int line)
{
    if (count <= 0 || static_cast<unsigned long long>(count) > static_cast<std::size_t>(-1) / elementSize)
        return nullptr;
    return ::Core::alloc(static_cast<std::size_t>(count) * elementSize, file, line);
}

} // namespace Tallix::detail

#define TALLIX_ALLOC(size) CORE_ALLOC(size)
#define TALLIX_ALLOC_ARRAY(count, elementSize) ::Tallix::detail::allocateArray((count), (elementSize), __FILE__, __LINE__)
#define TALLIX_FREE(block) ::Core::free(block)
