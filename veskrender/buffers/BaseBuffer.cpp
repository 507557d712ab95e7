/*
 * Creates Direct3D vertex and index buffers and wraps them in resources that can be released and
 * rebuilt with the same size and usage. BaseBuffer computes the byte length from its count and
 * element size, builds the buffer in its constructor and on each recreate, and hands out locked
 * element pointers. SingleBuffer adds a write cursor: reserve locks the buffer from the cursor to
 * its end once, then take carves successive runs out of that lock until unlock. The cursor returns
 * to the front on the first reserve of each new frame, judged by the render system's frame
 * counter.
 */
#include "veskrender/buffers/BaseBuffer.h"

#include "veskrender/RenderSystem.h"

#include "Core/Debug.h"

#include <type_traits>

namespace {

// Dynamic buffers belong in the default pool; the rest are managed, so Direct3D keeps their
// contents across device resets.
D3DPOOL poolFor(DWORD usage)
{
    return (usage & D3DUSAGE_DYNAMIC) ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
}

// Sizes that do not fit the device's unsigned length are refused up front.
bool byteLength(int count, int elementSize, UINT* length)
{
    if (count < 0 || elementSize <= 0)
        return false;
    // Multiplying in 64 bits keeps the limit check meaningful: 0x7FFFFFFF elements of 4 bytes
    // gives 0x1FFFFFFFC, which is refused instead of wrapping to a small length.
    const unsigned long long bytes = static_cast<unsigned long long>(count) * static_cast<unsigned>(elementSize);
    if (bytes > 0xFFFFFFFFull)
        return false;
    *length = static_cast<UINT>(bytes);
    return true;
}

// One flag per buffer kind, so each kind prints its lock failure at most once per run.
bool lockFailedVertex = false;
bool lockFailedIndex = false;

void reportLockFailure(bool& shown)
{
    if (shown)
        return;
    shown = true;
    Core::debugPrintf("**** D3D buffer->Lock failed! (low video memory?) ****\n");
}

// Overloads on the out-pointer type let the template choose vertex or index creation from Buffer
// alone.
bool createBuffer(int count, int elementSize, DWORD usage, IDirect3DVertexBuffer9** buffer)
{
    return createVertexBuffer(count, elementSize, usage, buffer);
}

bool createBuffer(int count, int elementSize, DWORD usage, IDirect3DIndexBuffer9** buffer)
{
    return createIndexBuffer(count, elementSize, usage, buffer);
}

} // namespace

bool createVertexBuffer(int count, int elementSize, DWORD usage, IDirect3DVertexBuffer9** buffer)
{
    *buffer = nullptr;
    UINT length = 0;
    IDirect3DDevice9* const device = renderSystem.device;
    // A missing device, a bad size and a refused creation all end alike: message printed, null
    // buffer, false.
    if (!device || !byteLength(count, elementSize, &length) ||
        device->CreateVertexBuffer(length, usage, 0, poolFor(usage), buffer, nullptr) != D3D_OK) {
        Core::debugPrintf("**** d3d->CreateVertexBuffer failed! (low video memory?) ****\n");
        *buffer = nullptr;
        return false;
    }
    return true;
}

bool createIndexBuffer(int count, int elementSize, DWORD usage, IDirect3DIndexBuffer9** buffer)
{
    *buffer = nullptr;
    UINT length = 0;
    IDirect3DDevice9* const device = renderSystem.device;
    // Any element size other than 2 means 32-bit indices; the unsigned short index buffers here
    // get 16-bit.
    const D3DFORMAT format = elementSize == 2 ? D3DFMT_INDEX16 : D3DFMT_INDEX32;
    if (!device || !byteLength(count, elementSize, &length) ||
        device->CreateIndexBuffer(length, usage, format, poolFor(usage), buffer, nullptr) != D3D_OK) {
        Core::debugPrintf("**** d3d->CreateIndexBuffer failed! (low video memory?) ****\n");
        *buffer = nullptr;
        return false;
    }
    return true;
}

template <typename Buffer, typename Element>
BaseBuffer<Buffer, Element>::BaseBuffer(int count, int usage) : count(count), usage(usage)
{
    // Creation may fail here; the object still exists with a null buffer, and lock then returns
    // null.
    recreate();
}

template <typename Buffer, typename Element>
BaseBuffer<Buffer, Element>::~BaseBuffer()
{
    // Qualified call to this class's release, which only drops the Direct3D reference.
    BaseBuffer::release();
}

template <typename Buffer, typename Element>
void BaseBuffer<Buffer, Element>::release()
{
    if (!buffer)
        return;
    buffer->Release();
    buffer = nullptr;
}

template <typename Buffer, typename Element>
bool BaseBuffer<Buffer, Element>::recreate()
{
    // Releasing first keeps a recreate from leaking the old buffer; the result tells whether a new
    // one now exists.
    BaseBuffer::release();
    createBuffer(count, static_cast<int>(sizeof(Element)), static_cast<DWORD>(usage), &buffer);
    return buffer != nullptr;
}

template <typename Buffer, typename Element>
Element* BaseBuffer<Buffer, Element>::lock(int offset, int lockCount)
{
    // The end test avoids overflow: count 100, offset 90, lockCount 20 gives 90 > 80 and is
    // refused.
    if (!buffer || offset < 0 || lockCount < 1 || offset > count - lockCount)
        return nullptr;
    // A lock at the front discards the whole buffer so the device may keep reading the old
    // contents; any later offset promises not to touch data already written.
    const DWORD flags = offset < 1 ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE;
    void* data = nullptr;
    if (buffer->Lock(static_cast<UINT>(offset) * sizeof(Element), static_cast<UINT>(lockCount) * sizeof(Element), &data,
                     flags) != D3D_OK ||
        !data) {
        // The buffer type picks which once-only flag to set.
        reportLockFailure(std::is_same_v<Buffer, IDirect3DVertexBuffer9> ? lockFailedVertex : lockFailedIndex);
        return nullptr;
    }
    return static_cast<Element*>(data);
}

template <typename Buffer, typename Element>
void SingleBuffer<Buffer, Element>::release()
{
    unlock();
    BaseBuffer<Buffer, Element>::release();
}

template <typename Buffer, typename Element>
Element* SingleBuffer<Buffer, Element>::reserve(int n)
{
    // The first reserve of a frame drops the open lock and rewinds to the front, where the next
    // lock discards.
    if (frameStamp != renderSystem.frameCounter) {
        // A new frame starts at the front; a lock left open belongs to the old one.
        unlock();
        frameStamp = renderSystem.frameCounter;
        position = 0;
    }
    // Same overflow-free end test: count 1000, position 990, n 20 fails.
    if (n < 0 || position > this->count - n)
        return nullptr;
    // Locks once from the cursor to the end; later reserves in the frame reuse that lock through
    // take.
    if (!lockData) {
        if (position >= this->count)
            return nullptr;
        lockData = this->lock(position, this->count - position);
        if (!lockData)
            return nullptr;
        lockStart = position;
    }
    return take(n);
}

template <typename Buffer, typename Element>
Element* SingleBuffer<Buffer, Element>::take(int n)
{
    // Offsets count from lockStart: a lock begun at element 400 with position 430 returns lockData
    // + 30.
    if (!lockData || n < 0 || position < lockStart || position > this->count - n)
        return nullptr;
    Element* const result = lockData + (position - lockStart);
    position += n;
    return result;
}

template <typename Buffer, typename Element>
void SingleBuffer<Buffer, Element>::unlock()
{
    if (lockData && this->buffer)
        this->buffer->Unlock();
    // Clearing lockData makes take return null until the next reserve locks again.
    lockData = nullptr;
    lockStart = -1;
}

// Only these four instantiations are built here; the header's extern declarations keep other files
// from instantiating them.
template class BaseBuffer<IDirect3DVertexBuffer9, unsigned char>;
template class BaseBuffer<IDirect3DIndexBuffer9, unsigned short>;
template class SingleBuffer<IDirect3DVertexBuffer9, unsigned char>;
template class SingleBuffer<IDirect3DIndexBuffer9, unsigned short>;
