/*
 * Passes the tagged allocation calls through to malloc and free, ignoring the file and line tag,
 * and tracks one current heap interface in a file-local pointer. A default cNullHeapInterface
 * built during static initialisation makes itself current, so currentHeapInterface returns it
 * before main runs.
 */
#include "Core/Alloc.h"

#include <cstdlib>

namespace Core {

namespace {
cHeapInterface* s_currentHeapInterface = nullptr;
} // namespace

void* alloc(std::size_t size, const char*, int)
{
    // Zero-size requests become one byte, so null means only that memory ran out.
    return std::malloc(size ? size : 1);
}

void* allocArray(std::size_t size, const char* file, int line)
{
    return alloc(size, file, line);
}

void* allocUntagged(std::size_t size)
{
    return std::malloc(size ? size : 1);
}

void free(void* block)
{
    std::free(block);
}

cHeapInterface::cHeapInterface(bool makeCurrent)
{
    if (makeCurrent)
        s_currentHeapInterface = this;
}

cHeapInterface::~cHeapInterface()
{
    // Clears the pointer only if this object is still current; the interface that was current
    // before it is not restored.
    if (s_currentHeapInterface == this)
        s_currentHeapInterface = nullptr;
}

void* cNullHeapInterface::allocate(std::size_t size)
{
    return allocArray(size, __FILE__, __LINE__);
}

void cNullHeapInterface::release(void* block)
{
    Core::free(block);
}

const char* cNullHeapInterface::name() const
{
    return "";
}

cHeapInterface* currentHeapInterface()
{
    return s_currentHeapInterface;
}

namespace {
// Installed before the entry point runs.
cNullHeapInterface s_defaultHeapInterface(true);
} // namespace

} // namespace Core
