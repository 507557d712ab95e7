// ShaderRender's drawing: the sorted queue through the drawPrim buffers.
#include "veskrender/render/ShaderRender.h"

#include "veskrender/Camera.h"
#include "veskrender/buffers/DrawPrim.h"
#include "veskrender/shader/Shader.h"
#include "veskrender/shader/ShaderCombo.h"
#include "veskrender/shader/StreamFormat.h"

#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/mesh/TessCache.h"
#include "scene/model/GroupedKidList.h"

#include <algorithm>
#include <cstring>

namespace {

// The primitive kind that setupItem passes to drawPrimBegin for every item.
constexpr int drawTriangles = 1;

GarbChunk* garbOfLayer(const FaceChunk* face, const ShaderInput& input)
{
    // A negative layer on the input means no layer; otherwise the garb is looked up among the
    // face's garbs by the input's layer group and layer.
    return input.layer < 0 ? nullptr : findGarbLayer(face->garbs(), input.layerGroup, input.layer);
}

// Asks for every 64-byte step from start and then for the last byte, since an unaligned range can
// end in a line the steps miss: a 10-byte range starting 60 bytes into a line steps only once, and
// its last byte, at offset 69, lies in the next line.
void prefetchBytes(const void* start, size_t size)
{
    const auto* const begin = static_cast<const char*>(start);
    for (const char* line = begin; line < begin + size; line += 64)
        __builtin_prefetch(line);
    __builtin_prefetch(begin + size - 1);
}

// The lines that a draw reads of a face: its group link and the first
// fields of its tessellation cache.
void prefetchFaceHead(const FaceChunk* face)
{
    __builtin_prefetch(&face->groupNext);
    const TessCache& cache = face->rawTessCache();
    // The range runs from the start of the cache through the end of its vertexImage member, so
    // every field laid out up to and including vertexImage is asked for.
    const auto* const begin = reinterpret_cast<const char*>(&cache);
    const auto* const end = reinterpret_cast<const char*>(&cache.vertexImage + 1);
    prefetchBytes(begin, static_cast<size_t>(end - begin));
}

}  // namespace

void ShaderRender::FaceWindow::gather(RenderItem* const* items, size_t count)
{
    // The face lists are walked side by side, one face of each per round, so
    // that the cache misses of different items overlap instead of queuing
    // one behind the other.
    this->items = items;
    itemCount = count;
    FaceChunk* cursors[itemCapacity];
    // The items are asked for first because the next loop reads each item's faces pointer.
    for (size_t i = 0; i < count; ++i)
        prefetchBytes(items[i], sizeof(RenderItem));
    for (size_t i = 0; i < count; ++i) {
        faces[i].clear();
        cursors[i] = items[i]->faces;
    }
    // The loop stops after the first round in which every cursor is null: with lists of 3 and 1
    // faces, the rounds add 2, 1 and 1 faces and a fourth round finds nothing. An item with no
    // faces keeps an empty list.
    for (bool more = true; more;) {
        more = false;
        for (size_t i = 0; i < count; ++i) {
            FaceChunk* const face = cursors[i];
            if (!face)
                continue;
            prefetchFaceHead(face);
            faces[i].push_back(face);
            cursors[i] = GroupedKidList<FaceChunk>::nextInGroup(face);
            more = true;
        }
    }
}

// Reads the items and itemCount that gather set, so it only works on a window that has been
// gathered. Only the first line of each face's vertex image and of its triangle list is asked for.
void ShaderRender::FaceWindow::prefetchMeshes() const
{
    for (size_t i = 0; i < itemCount; ++i) {
        const RenderItem* const item = items[i];
        prefetchBytes(item->transform, sizeof(Tallix::cMatrix43));
        for (int input = 0; input < item->inputs.count; ++input)
            prefetchBytes(item->inputs.inputs[input], sizeof(ShaderInput));
        for (const FaceChunk* face : faces[i]) {
            const TessCache& cache = face->rawTessCache();
            __builtin_prefetch(cache.vertexImage.data());
            __builtin_prefetch(cache.triangles.data());
        }
    }
}

// The queue is drawn before the flush so that the last batch drawQueue begins is part of this
// flush.
void ShaderRender::flush()
{
    drawQueue();
    drawPrimFlush(true);
}

// The first item of a pass always merges its states. Later items merge only when operator== finds
// them different from lastRecord, and the pending batch is flushed first so that it is drawn with
// the states it was built under. A batch is begun for every item, even when its states are
// unchanged.
ShaderRender::ItemSetup ShaderRender::setupItem(RenderItem* item, const RenderStateRecord*& lastRecord)
{
    if (!lastRecord) {
        lastRecord = item;
        mergeStates(*item, defaultStates);
    } else if (!(*item == *lastRecord)) {
        drawPrimFlush(true);
        lastRecord = item;
        mergeStates(*item, defaultStates);
    }
    ItemSetup setup;
    setup.combo = drawPrimBegin(item->key, item->inputs, drawTriangles);
    setup.inputs = &item->inputs;
    return setup;
}

void ShaderRender::drawQueue()
{
    // Sorting puts items with equal transforms and states next to each other, so drawItemFaces and
    // setupItem skip most matrix and state changes.
    queueSorter.sort(queue);
    // While one window of items is drawn, the faces of the next are gathered
    // and their lines are on the way.
    const size_t windowSize = FaceWindow::itemCapacity;
    const auto gather = [&](FaceWindow& window, size_t first) {
        // Each window takes up to 16 items: a queue of 40 gives windows at 0, 16 and 32, holding
        // 16, 16 and 8 items.
        window.gather(queue.data() + first, std::min(queue.size() - first, windowSize));
    };
    if (!queue.empty())
        gather(faceWindows[0], 0);
    DrawPass pass;
    // w alternates between the two windows. With 40 items: at first 0, window 0 is drawn while
    // window 1 gathers from 16; at first 16, window 1 is drawn while window 0 gathers from 32; at
    // first 32, nothing is gathered. The window gathered into is the one drawn in the previous
    // round, so no face list is overwritten while it is in use.
    for (size_t first = 0, w = 0; first < queue.size(); first += windowSize, w ^= 1) {
        const FaceWindow& window = faceWindows[w];
        window.prefetchMeshes();
        if (first + windowSize < queue.size())
            gather(faceWindows[w ^ 1], first + windowSize);
        for (size_t i = 0; i < window.itemCount; ++i)
            drawItemFaces(queue[first + i], window.facesOf(i), pass);
    }
}

void ShaderRender::drawItemFaces(RenderItem* item, std::span<FaceChunk* const> faces, DrawPass& pass)
{
    // Transforms are compared by their bytes rather than by pointer, so distinct items with equal
    // matrices keep the current world matrix and clip. The first item has no lastTransform and
    // always sets them.
    if (!pass.lastTransform || std::memcmp(pass.lastTransform, item->transform, sizeof(Tallix::cMatrix43)) != 0) {
        worldStack.setTop(widenMatrix(*item->transform));
        // clip takes the item's local coordinates to clip space in row-vector order; every face's
        // view-volume test uses it.
        pass.clip = worldStack.top() * viewStack.top() * projectionStack.top();
        pass.lastTransform = item->transform;
    }
    const ItemSetup setup = setupItem(item, pass.lastRecord);
    // Without a combo or inputs, the item's faces are skipped, although its states have already
    // been applied.
    if (!setup.combo || !setup.inputs)
        return;
    // A combo without a stream format gives a vertex size of 0, which makes emitMesh draw nothing.
    const int vertexSize = setup.combo->streamFormat ? setup.combo->streamFormat->vertexSize : 0;
    const bool cullsFaces = setup.combo->cullsFaces();
    for (FaceChunk* const face : faces) {
        TessCache& cache = face->rawTessCache();
        // The cache is updated before the test because the bounds that the test reads come from
        // it.
        cache.update(*face);
        if (cullsFaces && outsideViewVolume(&cache.boundsMin.x, &cache.boundsMax.x, pass.clip))
            continue;
        emitMesh(face, cache, setup.combo, *setup.inputs, vertexSize);
    }
}

void ShaderRender::emitMesh(FaceChunk* face, TessCache& cache, ShaderCombo* combo, const ShaderInputList& inputs,
                            int vertexSize)
{
    const int vertexCount = cache.vertexCount();
    const int triangleCount = cache.triangleCount();
    // Faces with no vertices or triangles, or a combo with no vertex size, are skipped without
    // touching the drawPrim buffers or the triangle count.
    if (vertexCount == 0 || triangleCount == 0 || vertexSize <= 0)
        return;
    // The image is stale when the mesh stamp, the hidden-layer version or the combo differ from
    // those it was last built for. The new values are recorded before the rebuild.
    const bool stale = cache.imageMeshVersion != cache.vertexStamp ||
                       cache.imageHiddenLayersVersion != hiddenLayersVersion || cache.imageCombo != combo;
    if (stale) {
        cache.imageMeshVersion = cache.vertexStamp;
        cache.imageHiddenLayersVersion = hiddenLayersVersion;
        cache.imageCombo = combo;
    }
    // Combos that do not cache vertices rebuild the image on every draw, and so does a size
    // mismatch: 100 vertices of 32 bytes need exactly 3200 bytes.
    if (stale || !combo->cachesVertices() ||
        cache.vertexImage.size() != static_cast<size_t>(vertexSize) * static_cast<size_t>(vertexCount))
        buildVertexImage(face, cache, combo, inputs, vertexSize);

    unsigned short* indices = nullptr;
    int baseIndex = 0;
    // drawPrim reserves room for the vertices and for three indices per triangle. When it gives
    // back no vertex or index space, the face is neither drawn nor counted.
    void* const vertices = drawPrim(vertexCount, triangleCount * 3, &indices, &baseIndex);
    if (!vertices || !indices)
        return;
    std::memcpy(vertices, cache.vertexImage.data(), cache.vertexImage.size());
    for (const TessTriangle& triangle : cache.triangles) {
        for (int corner = 0; corner < 3; ++corner)
            *indices++ = static_cast<unsigned short>(triangle[corner] + baseIndex);
    }
    trianglesDrawn += triangleCount;
}

void ShaderRender::buildVertexImage(FaceChunk* face, TessCache& cache, ShaderCombo* combo,
                                    const ShaderInputList& inputs, int vertexSize)
{
    const int vertexCount = cache.vertexCount();
    // The image is zero-filled, so bytes that no fragment writes stay 0.
    cache.vertexImage.assign(static_cast<size_t>(vertexSize) * static_cast<size_t>(vertexCount), 0);
    unsigned char* const image = cache.vertexImage.data();
    const bool withNormal = combo->hasVertexNormal();
    // The position takes 12 bytes, and position with normal takes 24. They are written only when
    // they fit in one vertex, so a 20-byte vertex with a normal gets neither.
    const size_t leading = (withNormal ? 6 : 3) * sizeof(float);
    if (leading <= static_cast<size_t>(vertexSize)) {
        for (int i = 0; i < vertexCount; ++i) {
            const TessVertex& vertex = cache.vertices[static_cast<size_t>(i)];
            auto* const slot = reinterpret_cast<float*>(image + static_cast<size_t>(i) * vertexSize);
            slot[0] = vertex.position.x;
            slot[1] = vertex.position.y;
            slot[2] = vertex.position.z;
            if (withNormal) {
                slot[3] = vertex.normal.x;
                slot[4] = vertex.normal.y;
                slot[5] = vertex.normal.z;
            }
        }
    }
    // Only indices present in both the fragment list and the offset list are written.
    const size_t fragmentCount = std::min(combo->fragments.size(), combo->fragmentOffsets.size());
    for (size_t i = 0; i < fragmentCount; ++i) {
        Shader* const shader = combo->fragments[i];
        if (!shader || shader->vertexLayout.empty())
            continue;
        // Fragment i reads the input at the same index when there is one, and defaultShaderInput
        // otherwise.
        const ShaderInput& input =
            static_cast<int>(i) < inputs.count && inputs.inputs[i] ? *inputs.inputs[i] : defaultShaderInput;
        const int offset = combo->fragmentOffsets[i];
        if (offset < 0 || offset >= vertexSize)
            continue;
        // Each shader gets its offset into the first vertex together with the image start and the
        // stride, so it can step through every vertex.
        shader->writeVertices(face, garbOfLayer(face, input), &cache, input, vertexCount, image + offset, image,
                              vertexSize);
    }
}
