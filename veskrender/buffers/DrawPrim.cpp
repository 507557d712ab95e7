/*
 * Writes immediate-mode geometry into one dynamic byte-addressed vertex buffer and one 16-bit
 * index buffer, both held in the file-wide drawPrimState, and draws it with one call per flush. A
 * batch runs drawPrimBegin, then any number of drawPrim, drawPrimVertices or drawQuad calls, then
 * drawPrimFlush(true); each request either fits the current locks or flushes what was written and
 * locks afresh. Indices count vertices from a base byte offset bound as stream 0's offset, so
 * 16-bit indices stay usable deep into the vertex buffer. A failed lock prints once and queues a
 * message box, shown at once outside a paint.
 */
#include "veskrender/buffers/DrawPrim.h"

#include "veskrender/RenderSystem.h"
#include "veskrender/shader/ShaderCombo.h"
#include "veskrender/shader/ShaderInput.h"
#include "veskrender/shader/ShaderKey.h"
#include "veskrender/shader/StreamFormat.h"

#include "Core/Debug.h"

#include <algorithm>
#include <cstring>

DrawPrimState drawPrimState;

namespace {

// Dynamic usage places both buffers in the default pool and allows the discard and no-overwrite
// locks.
constexpr DWORD dynamicUsage = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;

const char* const outOfMemoryText =
    "VeskRender has run out of video memory! This is a very bad thing.\n\n"
    "I'll try my best to recover from it, but can't be sure how well this will work.\n"
    "If I do manage not to crash, you should immediately save your work and then\n"
    "restart the program.";

// Restarts a buffer at the front when the request would pass its end, so the
// next lock discards.
template <typename Buffer>
void wrapWhenFull(Buffer& buffer, long long needed)
{
    // needed is in the buffer's own elements: bytes for vertices, indices for the index buffer.
    // Setting frameStamp stops reserve from rewinding again this frame, and position 0 makes the
    // next lock discard.
    if (buffer.position + needed <= buffer.count)
        return;
    buffer.unlock();
    buffer.frameStamp = renderSystem.frameCounter;
    buffer.position = 0;
}

void setNumberingBase(DrawPrimState& s)
{
    // p is a byte position. With stride 32, baseOffset 0 and p 3200, firstVertex becomes 100, so
    // the first new vertex is numbered 100.
    const int p = s.vertexBuffer->position;
    // After a stride change or a wrap behind the base, p is no whole number of vertices past the
    // old base, so the base moves to p.
    if (s.vertexStride != s.baseStride || p < s.baseOffset) {
        s.baseStride = s.vertexStride;
        s.baseOffset = p;
        s.firstVertex = 0;
        return;
    }
    s.firstVertex = (p - s.baseOffset) / s.vertexStride;
    // Past the threshold the base jumps forward so the new lock keeps plenty of numbers below
    // maxVertexNumber.
    if (s.firstVertex > DrawPrimState::rebaseThreshold) {
        s.baseOffset = p;
        s.firstVertex = 0;
    }
}

// Locks both buffers with room for the request; false (with the warning when
// a lock failed) when they cannot be had.
bool lockDrawPrimBuffers(int vertexCount, int indexCount)
{
    DrawPrimState& s = drawPrimState;
    if (!s.vertexBuffer || !s.indexBuffer || s.vertexStride <= 0)
        return false;
    SingleVertexBuffer& vertices = *s.vertexBuffer;
    // At least one element, so a buffer filled to its end wraps instead of failing.
    wrapWhenFull(vertices, static_cast<long long>(std::max(vertexCount, 1)) * s.vertexStride);
    // reserve(0) takes nothing; it only opens the rest of the buffer, failing when the lock fails.
    if (!vertices.reserve(0)) {
        drawPrimOutOfMemory();
        return false;
    }
    // Whole vertices left in the lock; a trailing part-vertex goes unused.
    s.verticesAvailable = (vertices.count - vertices.position) / s.vertexStride;
    // Point lists skip the index buffer entirely.
    if (s.primitiveKind != DRAWPRIM_POINTS) {
        SingleIndexBuffer& indices = *s.indexBuffer;
        wrapWhenFull(indices, std::max(indexCount, 1));
        if (!indices.reserve(0)) {
            drawPrimOutOfMemory();
            return false;
        }
        s.startIndex = indices.position;
        s.indicesAvailable = indices.count - indices.position;
    }
    setNumberingBase(s);
    // Caps vertices so the last one's number, firstVertex plus those written, stays below 0x10000.
    s.verticesAvailable = std::min(s.verticesAvailable, DrawPrimState::maxVertexNumber - s.firstVertex);
    return true;
}

bool fitsCurrentLock(int vertexCount, int indexCount)
{
    const DrawPrimState& s = drawPrimState;
    return s.verticesAvailable - s.verticesWritten >= vertexCount &&
           s.indicesAvailable - s.indicesWritten >= indexCount;
}

// Room for the request, flushing and locking anew when the current lock is
// too small; false when even a fresh lock cannot hold it.
bool makeRoom(int vertexCount, int indexCount)
{
    DrawPrimState& s = drawPrimState;
    if (vertexCount < 0 || indexCount < 0 || s.primitiveKind == DRAWPRIM_NONE || !s.vertexBuffer || !s.indexBuffer)
        return false;
    const bool wantsIndices = s.primitiveKind != DRAWPRIM_POINTS;
    // Both buffers must still be locked as well: the counts mean nothing after a flush or a new
    // frame unlocked them.
    if (fitsCurrentLock(vertexCount, wantsIndices ? indexCount : 0) && s.vertexBuffer->isLocked() &&
        (!wantsIndices || s.indexBuffer->isLocked()))
        return true;
    // Draws what this batch wrote before the locks move; end false keeps the batch's kind.
    drawPrimFlush(false);
    // Point lists pass one index, which lockDrawPrimBuffers ignores for them.
    if (!lockDrawPrimBuffers(vertexCount, wantsIndices ? indexCount : 1))
        return false;
    // A request larger than a fresh lock, such as more vertices than remain below maxVertexNumber,
    // still fails here.
    return fitsCurrentLock(vertexCount, wantsIndices ? indexCount : 0);
}

// Takes the room that makeRoom found.
unsigned char* takeVertices(int vertexCount)
{
    DrawPrimState& s = drawPrimState;
    // The vertex buffer counts bytes, so the count is scaled by the stride.
    unsigned char* const data = s.vertexBuffer->take(vertexCount * s.vertexStride);
    if (data)
        s.verticesWritten += vertexCount;
    return data;
}

template <int floatCount>
void writeQuad(const float* a, const float* b, const float* c, const float* d)
{
    unsigned short* indices = nullptr;
    int base = 0;
    // Four vertices and six indices; base is the number of the first vertex.
    auto* const data = static_cast<unsigned char*>(drawPrim(4, 6, &indices, &base));
    if (!data)
        return;
    // Vertices sit at the format's stride; a shorter format takes the leading floats.
    const int stride = drawPrimState.vertexStride;
    const int copied = std::min(stride, floatCount * static_cast<int>(sizeof(float)));
    const float* const corners[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) {
        unsigned char* const vertex = data + i * stride;
        std::memcpy(vertex, corners[i], static_cast<size_t>(copied));
        std::memset(vertex + copied, 0, static_cast<size_t>(stride - copied));
    }
    // Two triangles share the diagonal from corner 0 to corner 2: with base 10 the indices are 10
    // 11 12 10 12 13.
    const unsigned short b0 = static_cast<unsigned short>(base);
    const unsigned short order[6] = {b0,
                                     static_cast<unsigned short>(base + 1),
                                     static_cast<unsigned short>(base + 2),
                                     b0,
                                     static_cast<unsigned short>(base + 2),
                                     static_cast<unsigned short>(base + 3)};
    std::memcpy(indices, order, sizeof(order));
}

} // namespace

void createDrawPrimBuffers()
{
    DrawPrimState& s = drawPrimState;
    // Sizes are in each buffer's elements: bytes for vertices, 16-bit values for indices.
    s.vertexBuffer = std::make_unique<SingleVertexBuffer>(DrawPrimState::vertexBufferBytes, dynamicUsage);
    s.indexBuffer = std::make_unique<SingleIndexBuffer>(DrawPrimState::indexBufferCount, dynamicUsage);
}

void destroyDrawPrimBuffers()
{
    DrawPrimState& s = drawPrimState;
    // Resetting the state releases both buffers through their unique_ptrs; only the once-per-run
    // flag survives so the warning is not repeated.
    const bool shown = s.outOfMemoryShown;
    s = DrawPrimState{};
    s.outOfMemoryShown = shown;
}

ShaderCombo* drawPrimBegin(const ShaderKey& key, const ShaderInputList& inputs, int kind)
{
    DrawPrimState& s = drawPrimState;
    ShaderCombo* const combo = selectShaderCombo(key, inputs);
    // A combination without a stream format gives stride 0, which makes every later lock attempt
    // fail.
    s.vertexStride = combo && combo->streamFormat ? combo->streamFormat->vertexSize : 0;
    s.primitiveKind = kind;
    // Locks ahead only when nothing is locked; an open lock from an earlier batch is kept.
    if (s.vertexBuffer && !s.vertexBuffer->isLocked())
        lockDrawPrimBuffers(1, 1);
    return combo;
}

void* drawPrim(int vertexCount, int indexCount, unsigned short** indices, int* baseIndex)
{
    DrawPrimState& s = drawPrimState;
    if (!makeRoom(vertexCount, indexCount))
        return nullptr;
    // Indices are taken before vertices, and base is read before takeVertices raises
    // verticesWritten.
    unsigned short* const indexData = s.indexBuffer->take(indexCount);
    if (!indexData)
        return nullptr;
    const int base = s.verticesWritten + s.firstVertex;
    unsigned char* const vertexData = takeVertices(vertexCount);
    if (!vertexData) {
        // Gives back the indices taken above so a failed vertex take leaves the index cursor where
        // it was.
        s.indexBuffer->position -= indexCount;
        return nullptr;
    }
    s.indicesWritten += indexCount;
    if (indices)
        *indices = indexData;
    if (baseIndex)
        *baseIndex = base;
    return vertexData;
}

void* drawPrimVertices(int vertexCount)
{
    if (!makeRoom(vertexCount, 0))
        return nullptr;
    return takeVertices(vertexCount);
}

bool drawPrimFlush(bool end)
{
    DrawPrimState& s = drawPrimState;
    // With no batch open nothing was written, so the flush counts as a success.
    if (s.primitiveKind == DRAWPRIM_NONE)
        return true;
    // Both buffers are unlocked before the device reads them.
    if (s.vertexBuffer)
        s.vertexBuffer->unlock();
    if (s.indexBuffer)
        s.indexBuffer->unlock();
    HRESULT result = D3D_OK;
    IDirect3DDevice9* const device = renderSystem.device;
    if (s.verticesWritten > 0 && device && s.vertexBuffer) {
        StreamBindings bindings;
        // Stream 0 starts at baseOffset, so firstVertex and this lock's indices count from there.
        bindings.streams[0] = {s.vertexBuffer->buffer, static_cast<UINT>(s.vertexStride),
                               static_cast<UINT>(s.baseOffset), 1};
        bindings.count = 1;
        const auto vertexCount = static_cast<UINT>(s.verticesWritten);
        const auto firstVertex = static_cast<UINT>(s.firstVertex);
        const auto startIndex = static_cast<UINT>(s.startIndex);
        switch (s.primitiveKind) {
        case DRAWPRIM_TRIANGLES:
        case DRAWPRIM_LINES: {
            const bool triangles = s.primitiveKind == DRAWPRIM_TRIANGLES;
            // Indices that do not fill a whole primitive are not drawn: 7 triangle indices give 2
            // triangles.
            const int primitives = s.indicesWritten / (triangles ? 3 : 2);
            if (primitives > 0) {
                bindStreams(bindings, s.indexBuffer->buffer);
                result = device->DrawIndexedPrimitive(triangles ? D3DPT_TRIANGLELIST : D3DPT_LINELIST, 0, firstVertex,
                                                      vertexCount, startIndex, static_cast<UINT>(primitives));
            }
            break;
        }
        case DRAWPRIM_POINTS:
            bindStreams(bindings, nullptr);
            result = device->DrawPrimitive(D3DPT_POINTLIST, firstVertex, vertexCount);
            break;
        default:
            break;
        }
    }
    // Counts are cleared even when nothing was drawn, so the next request locks afresh through
    // makeRoom.
    s.verticesAvailable = 0;
    s.verticesWritten = 0;
    s.indicesAvailable = 0;
    s.indicesWritten = 0;
    if (end)
        s.primitiveKind = DRAWPRIM_NONE;
    return result == D3D_OK;
}

void drawQuad(const float* a, const float* b, const float* c, const float* d)
{
    writeQuad<9>(a, b, c, d);
}

void drawQuad5(const float* a, const float* b, const float* c, const float* d)
{
    writeQuad<5>(a, b, c, d);
}

void drawPrimOutOfMemory()
{
    DrawPrimState& s = drawPrimState;
    if (s.outOfMemoryShown)
        return;
    s.outOfMemoryShown = true;
    Core::debugPrintf("**** urgent warning: drawPrim() lock failed! (low video memory?) ****\n");
    // A box inside a paint would re-enter the paint; outside a frame it shows at once.
    s.outOfMemoryBoxQueued = true;
    if (!renderSystem.currentWindow)
        showQueuedDrawPrimWarning();
}

void showQueuedDrawPrimWarning()
{
    DrawPrimState& s = drawPrimState;
    if (!s.outOfMemoryBoxQueued)
        return;
    // Cleared before the box appears so it is shown only once.
    s.outOfMemoryBoxQueued = false;
    Core::messageBox("Video Memory Overflow", outOfMemoryText);
}
