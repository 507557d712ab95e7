#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

// Blocks of one size carved from aligned slabs: no malloc header per block,
// and blocks made one after another sit side by side. A slab goes back to
// the heap once its last block is freed (one empty slab is kept for the
// next allocation). Safe to use from several threads.
class ChunkPool {
public:
    static constexpr std::size_t slabSize = 32 * 1024;

    ChunkPool(std::size_t blockSize, std::size_t alignment);
    ChunkPool(const ChunkPool&) = delete;
    ChunkPool& operator=(const ChunkPool&) = delete;
    ~ChunkPool();

    // A block of at least the pool's block size.
    void* allocate();
    // Frees a block of this pool.
    void deallocate(void* block);

    std::size_t blockSize() const { return m_blockSize; }
    // Slabs held, the kept empty one included.
    std::size_t slabCount() const;
    // Blocks handed out and not yet freed.
    std::size_t liveBlocks() const;

private:
    struct Slab;

    Slab* newSlab();
    void link(Slab* slab);
    void unlink(Slab* slab);
    void retire(Slab* slab);

    const std::size_t m_blockSize;
    const std::size_t m_firstOffset;
    const uint32_t m_capacity;
    mutable std::mutex m_mutex;
    // Slabs with free blocks, the one to fill first in front.
    Slab* m_open = nullptr;
    Slab* m_spare = nullptr;
    std::size_t m_slabs = 0;
    std::size_t m_live = 0;
};

#if defined(__SANITIZE_ADDRESS__)
#define VESK_CHUNK_POOLS_BYPASSED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESK_CHUNK_POOLS_BYPASSED 1
#endif
#endif

// The pool whose blocks hold a T. Never destroyed: chunks may still be
// released while static objects are torn down.
template <class T>
ChunkPool& chunkPoolOf() {
    static ChunkPool* const pool = new ChunkPool(sizeof(T), alignof(T));
    return *pool;
}

// Class-level new and delete of T from T's pool, declared in T as
//     static void* operator new(std::size_t size) { return allocatePooled<T>(size); }
//     static void operator delete(void* block, std::size_t size) { freePooled<T>(block, size); }
// (members rather than a base, so that casts among chunks stay single
// inheritance). Objects of a class derived from T (another size) take the
// plain heap. Under AddressSanitizer every object takes the plain heap, so
// that the sanitizer still sees each one's lifetime.
template <class T>
void* allocatePooled(std::size_t size) {
#ifndef VESK_CHUNK_POOLS_BYPASSED
    if (size == sizeof(T))
        return chunkPoolOf<T>().allocate();
#endif
    return ::operator new(size);
}

template <class T>
void freePooled(void* block, std::size_t size) {
#ifndef VESK_CHUNK_POOLS_BYPASSED
    if (size == sizeof(T)) {
        chunkPoolOf<T>().deallocate(block);
        return;
    }
#endif
#ifdef __cpp_sized_deallocation
    ::operator delete(block, size);
#else
    ::operator delete(block);
#endif
}
