/*
 * Hands out fixed-size blocks carved from slabs that are slabSize bytes long and aligned to
 * slabSize, so masking a block's address finds its Slab header. Slabs with a free block sit on a
 * doubly linked open list. A slab leaves that list when it fills and returns on its first free,
 * and an emptied slab becomes the single spare or is freed. Each slab serves blocks from its free
 * list first and then from its untouched tail. One mutex guards the lists and the counts.
 */
#include "scene/model/ChunkPool.h"

#include <cassert>
#include <cstdlib>
#include <new>

struct ChunkPool::Slab {
    ChunkPool* pool = nullptr;
    Slab* previous = nullptr;
    Slab* next = nullptr;
    // Freed blocks, linked through their first bytes.
    void* freeBlocks = nullptr;
    // This is the number of blocks currently handed out from this slab; it reaching m_capacity or
    // 0 drives the list moves.
    uint32_t live = 0;
    // Blocks taken from the untouched end so far.
    uint32_t carved = 0;
};

namespace {
// Rounds up to a multiple of step, for example roundUp(20, 8) = 24.
std::size_t roundUp(std::size_t value, std::size_t step) { return (value + step - 1) / step * step; }

// The alignment is at least pointer alignment, because a freed block stores a next pointer in its
// first bytes.
std::size_t blockAlignment(std::size_t alignment) { return alignment < alignof(void*) ? alignof(void*) : alignment; }
}  // namespace

// Blocks are at least one pointer wide to hold the free-list link, and they start after the
// rounded header. For example, with a 64-byte header, 24-byte blocks and a 4096-byte slab,
// capacity is (4096 − 64) / 24 = 168.
ChunkPool::ChunkPool(std::size_t blockSize, std::size_t alignment)
    : m_blockSize(roundUp(blockSize < sizeof(void*) ? sizeof(void*) : blockSize, blockAlignment(alignment))),
      m_firstOffset(roundUp(sizeof(Slab), blockAlignment(alignment))),
      m_capacity(static_cast<uint32_t>((slabSize - m_firstOffset) / m_blockSize)) {}

// Frees every slab on the open list, then the spare.
ChunkPool::~ChunkPool() {
    while (m_open) {
        Slab* const slab = m_open;
        unlink(slab);
        std::free(slab);
    }
    std::free(m_spare);
}

ChunkPool::Slab* ChunkPool::newSlab() {
    // The spare already has pool set, and retire has left it with an empty free list and zero
    // carved; it is still counted in m_slabs.
    if (m_spare) {
        Slab* const slab = m_spare;
        m_spare = nullptr;
        return slab;
    }
    // Aligning each slab to its own size is what lets deallocate mask an address back to its slab,
    // and that mask works only when slabSize is a power of two.
    void* const memory = std::aligned_alloc(slabSize, slabSize);
    if (!memory)
        throw std::bad_alloc();
    ++m_slabs;
    auto* const slab = new (memory) Slab;
    slab->pool = this;
    return slab;
}

// Pushes the slab on the front, so allocate serves from the slab that most recently gained room.
void ChunkPool::link(Slab* slab) {
    slab->previous = nullptr;
    slab->next = m_open;
    if (m_open)
        m_open->previous = slab;
    m_open = slab;
}

void ChunkPool::unlink(Slab* slab) {
    if (slab->previous)
        slab->previous->next = slab->next;
    else
        m_open = slab->next;
    if (slab->next)
        slab->next->previous = slab->previous;
    slab->previous = nullptr;
    slab->next = nullptr;
}

// One empty slab is kept as the spare so that usage moving back and forth across a slab boundary
// does not free and reallocate each time; any further empty slab is freed.
void ChunkPool::retire(Slab* slab) {
    slab->freeBlocks = nullptr;
    slab->carved = 0;
    if (!m_spare) {
        m_spare = slab;
        return;
    }
    --m_slabs;
    std::free(slab);
}

void* ChunkPool::allocate() {
    const std::lock_guard lock(m_mutex);
    Slab* slab = m_open;
    if (!slab) {
        slab = newSlab();
        link(slab);
    }
    // The free list is used first, and only when it is empty is the next untouched block carved at
    // m_firstOffset + m_blockSize × carved.
    void* block = slab->freeBlocks;
    if (block)
        slab->freeBlocks = *static_cast<void**>(block);
    else
        block = reinterpret_cast<char*>(slab) + m_firstOffset + m_blockSize * slab->carved++;
    // A slab that becomes full leaves the open list, so allocate never picks a slab without room.
    if (++slab->live == m_capacity)
        unlink(slab);
    ++m_live;
    return block;
}

void ChunkPool::deallocate(void* block) {
    if (!block)
        return;
    // Masking off the low bits gives the slab start, because each slab is aligned to its own size.
    auto* const slab = reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~(slabSize - 1));
    assert(slab->pool == this && "block of another pool");
    const std::lock_guard lock(m_mutex);
    // A full slab was off the open list, so this flag decides whether to relink the slab or to
    // skip unlinking it.
    const bool wasFull = slab->live == m_capacity;
    *static_cast<void**>(block) = slab->freeBlocks;
    slab->freeBlocks = block;
    --slab->live;
    --m_live;
    // With capacity 1, the slab was full and already unlinked, so it is retired without an unlink;
    // any other slab that empties is unlinked first.
    if (slab->live == 0) {
        if (!wasFull)
            unlink(slab);
        retire(slab);
        return;
    }
    if (wasFull)
        link(slab);
}

std::size_t ChunkPool::slabCount() const {
    const std::lock_guard lock(m_mutex);
    // The count is read under the lock, so it reflects only allocate and deallocate calls that
    // have finished.
    return m_slabs;
}

std::size_t ChunkPool::liveBlocks() const {
    const std::lock_guard lock(m_mutex);
    return m_live;
}
