// Immediate-mode geometry: batches written straight into one dynamic vertex
// buffer and one index buffer shared by the whole program, drawn on flush.
#pragma once

#include "veskrender/buffers/BaseBuffer.h"

#include <memory>

class ShaderCombo;
struct ShaderKey;
struct ShaderInputList;

enum DrawPrimKind {
    DRAWPRIM_NONE = 0,
    DRAWPRIM_TRIANGLES = 1,
    DRAWPRIM_LINES = 2,
    DRAWPRIM_POINTS = 3,
};

// The state of the drawPrim buffers and of the batch being written.
struct DrawPrimState {
    static constexpr int vertexBufferBytes = 0x400000;
    static constexpr int indexBufferCount = 0x40000;
    // Vertices of one lock are numbered below this, so 16-bit indices reach them.
    static constexpr int maxVertexNumber = 0x10000;
    // A lock this many vertices past the numbering base starts a new base.
    static constexpr int rebaseThreshold = 0xC000;

    std::unique_ptr<SingleVertexBuffer> vertexBuffer;
    std::unique_ptr<SingleIndexBuffer> indexBuffer;
    int primitiveKind = DRAWPRIM_NONE;
    int vertexStride = 0;
    int baseStride = 0;
    // Byte offset bound as stream 0's offset; indices count vertices from here.
    int baseOffset = 0;
    int firstVertex = 0;
    int verticesAvailable = 0;
    int verticesWritten = 0;
    int startIndex = 0;
    int indicesAvailable = 0;
    int indicesWritten = 0;
    bool outOfMemoryShown = false;
    // The out-of-memory box waits for the end of the frame.
    bool outOfMemoryBoxQueued = false;
};

extern DrawPrimState drawPrimState;

void createDrawPrimBuffers();
void destroyDrawPrimBuffers();

// Selects and binds the key's combination and starts a batch of the kind
// (DrawPrimKind). Does not flush: callers flush before they change key,
// inputs or states.
ShaderCombo* drawPrimBegin(const ShaderKey& key, const ShaderInputList& inputs, int kind);
// Room for vertexCount vertices and indexCount indices; *indices receives
// where the indices go and *baseIndex the index value of the first new
// vertex. Returns where the vertices go, or null when the request cannot be
// had (the caller skips it).
void* drawPrim(int vertexCount, int indexCount, unsigned short** indices, int* baseIndex);
// Room for vertices without indices (point lists), or null.
void* drawPrimVertices(int vertexCount);
// Draws what was written; end also ends the batch. False when the draw call failed.
bool drawPrimFlush(bool end);
// One quad as two triangles from four vertices of nine floats (position,
// texture coordinates, colour); nothing when no room could be had.
void drawQuad(const float* a, const float* b, const float* c, const float* d);
// The same for vertices of five floats (position, texture coordinates).
void drawQuad5(const float* a, const float* b, const float* c, const float* d);
// The once-per-run warning that a drawPrim lock failed.
void drawPrimOutOfMemory();
// Shows the out-of-memory box queued during a frame; the render system calls
// it when the frame has ended.
void showQueuedDrawPrimWarning();
