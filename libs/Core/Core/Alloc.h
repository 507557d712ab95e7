#pragma once
// Tagged heap allocation and the heap-interface pair.
#include <cstddef>
#include <new>

namespace Core {

// Every block of the in-house libraries is requested with the caller's source
// file and line. The tag is accepted, not recorded. Null when memory is out.
void* alloc(std::size_t size, const char* file, int line);
void* allocArray(std::size_t size, const char* file, int line);
void* allocUntagged(std::size_t size);
// Releases a block from any of the three; null is ignored.
void free(void* block);

class cHeapInterface {
public:
    explicit cHeapInterface(bool makeCurrent);
    virtual ~cHeapInterface();

    virtual void* allocate(std::size_t size) = 0;
    virtual void release(void* block) = 0;
    virtual const char* name() const = 0;

    cHeapInterface(const cHeapInterface&) = delete;
    cHeapInterface& operator=(const cHeapInterface&) = delete;
};

class cNullHeapInterface : public cHeapInterface {
public:
    explicit cNullHeapInterface(bool makeCurrent) : cHeapInterface(makeCurrent) {}
    void* allocate(std::size_t size) override;
    void release(void* block) override;
    const char* name() const override;
};

cHeapInterface* currentHeapInterface();

// Base for classes whose objects live in Core::alloc blocks and are deleted
// through `delete` (for example through a virtual destructor): `new` and
// `delete` of such classes go through Core::alloc and Core::free.
class cAllocated {
public:
    static void* operator new(std::size_t size, const char* file, int line) noexcept { return Core::alloc(size, file, line); }
    static void* operator new(std::size_t size) noexcept { return Core::allocUntagged(size); }
    static void operator delete(void* block) { Core::free(block); }
    static void operator delete(void* block, const char*, int) { Core::free(block); }
};

} // namespace Core

// Tagged allocation at the call site.
#define CORE_ALLOC(size) ::Core::alloc((size), __FILE__, __LINE__)
#define CORE_ALLOC_ARRAY(size) ::Core::allocArray((size), __FILE__, __LINE__)
// `CORE_NEW T(args)` for classes derived from Core::cAllocated.
#define CORE_NEW new (__FILE__, __LINE__)
