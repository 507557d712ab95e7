// Vertex and index buffers that survive device resets, and the buffer that
// is written front to back within a frame.
#pragma once

#include "veskrender/LosableResource.h"

#include <d3d9.h>

// Default pool for dynamic usage, managed otherwise; false (with a message
// and a null buffer) when the device refuses.
bool createVertexBuffer(int count, int elementSize, DWORD usage, IDirect3DVertexBuffer9** buffer);
// 16-bit indices when elementSize is 2, else 32-bit.
bool createIndexBuffer(int count, int elementSize, DWORD usage, IDirect3DIndexBuffer9** buffer);

template <typename Buffer, typename Element>
class BaseBuffer : public LosableResource {
public:
    // Creates the buffer at once.
    BaseBuffer(int count, int usage);
    ~BaseBuffer() override;

    void release() override;
    bool recreate() override;

    // Locks count elements from offset: discarding at the front, without
    // overwrite elsewhere. Null without a buffer or when the lock fails.
    Element* lock(int offset, int count);

    int count = 0;
    int usage = 0;
    Buffer* buffer = nullptr;
};

template <typename Buffer, typename Element>
class SingleBuffer : public BaseBuffer<Buffer, Element> {
public:
    SingleBuffer(int count, int usage) : BaseBuffer<Buffer, Element>(count, usage) {}

    // Unlocks first: a lock must not outlive its buffer.
    void release() override;

    // Room for n elements at the current position, locking the rest of the
    // buffer when needed; each frame starts at the front. Null when it does
    // not fit or the lock fails.
    Element* reserve(int n);
    // The next n elements of the current lock, or null when not locked or
    // they would pass the end.
    Element* take(int n);
    void unlock();
    bool isLocked() const { return lockData != nullptr; }

    int frameStamp = -1;
    // The locked memory, which starts at element lockStart; null: not locked.
    Element* lockData = nullptr;
    int lockStart = -1;
    int position = 0;
};

using VertexBufferBase = BaseBuffer<IDirect3DVertexBuffer9, unsigned char>;
using IndexBufferBase = BaseBuffer<IDirect3DIndexBuffer9, unsigned short>;
using SingleVertexBuffer = SingleBuffer<IDirect3DVertexBuffer9, unsigned char>;
using SingleIndexBuffer = SingleBuffer<IDirect3DIndexBuffer9, unsigned short>;

extern template class BaseBuffer<IDirect3DVertexBuffer9, unsigned char>;
extern template class BaseBuffer<IDirect3DIndexBuffer9, unsigned short>;
extern template class SingleBuffer<IDirect3DVertexBuffer9, unsigned char>;
extern template class SingleBuffer<IDirect3DIndexBuffer9, unsigned short>;
