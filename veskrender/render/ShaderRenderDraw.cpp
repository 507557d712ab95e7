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

#include <algorithm>
#include <cstring>

namespace {

constexpr int drawTriangles = 1;

GarbChunk* garbOfLayer(const FaceChunk* face, const ShaderInput& input)
{
    if (input.layer < 0)
        return nullptr;
    for (GarbChunk* garb = face->garbs().first(); garb; garb = KidList<GarbChunk>::nextOf(garb)) {
        if (garb->layerGroup() == input.layerGroup && garb->layerIndex() == input.layer)
            return garb;
    }
    return nullptr;
}

}  // namespace

void ShaderRender::flush()
{
    drawQueue();
    drawPrimFlush(true);
}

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
    std::sort(queue.begin(), queue.end(), compareRenderItems);
    const RenderStateRecord* lastRecord = nullptr;
    const Tallix::cMatrix43* lastTransform = nullptr;
    Tallix::cMatrix44 clip = Tallix::cMatrix44::identity;
    for (RenderItem* item : queue) {
        const bool newTransform =
            !lastTransform || std::memcmp(lastTransform, item->transform, sizeof(Tallix::cMatrix43)) != 0;
        if (newTransform) {
            worldStack.setTop(widenMatrix(*item->transform));
            clip = worldStack.top() * viewStack.top() * projectionStack.top();
            lastTransform = item->transform;
        }
        const ItemSetup setup = setupItem(item, lastRecord);
        if (!setup.combo || !setup.inputs)
            continue;
        const int vertexSize = setup.combo->streamFormat ? setup.combo->streamFormat->vertexSize : 0;
        for (FaceChunk* face = item->faces; face; face = nextFaceOfItem(face)) {
            TessCache& cache = face->rawTessCache();
            cache.update(*face);
            if (setup.combo->cullsFaces() && outsideViewVolume(&cache.boundsMin.x, &cache.boundsMax.x, clip))
                continue;
            emitMesh(face, cache, setup.combo, *setup.inputs, vertexSize);
        }
    }
}

void ShaderRender::emitMesh(FaceChunk* face, TessCache& cache, ShaderCombo* combo, const ShaderInputList& inputs,
                            int vertexSize)
{
    const int vertexCount = cache.vertexCount();
    const int triangleCount = cache.triangleCount();
    if (vertexCount == 0 || triangleCount == 0 || vertexSize <= 0)
        return;
    const bool stale = cache.imageMeshVersion != cache.vertexStamp ||
                       cache.imageHiddenLayersVersion != hiddenLayersVersion || cache.imageCombo != combo;
    if (stale) {
        cache.imageMeshVersion = cache.vertexStamp;
        cache.imageHiddenLayersVersion = hiddenLayersVersion;
        cache.imageCombo = combo;
    }
    if (stale || !combo->cachesVertices() ||
        cache.vertexImage.size() != static_cast<size_t>(vertexSize) * static_cast<size_t>(vertexCount))
        buildVertexImage(face, cache, combo, inputs, vertexSize);

    unsigned short* indices = nullptr;
    int baseIndex = 0;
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
    cache.vertexImage.assign(static_cast<size_t>(vertexSize) * static_cast<size_t>(vertexCount), 0);
    unsigned char* const image = cache.vertexImage.data();
    const bool withNormal = combo->hasVertexNormal();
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
    const size_t fragmentCount = std::min(combo->fragments.size(), combo->fragmentOffsets.size());
    for (size_t i = 0; i < fragmentCount; ++i) {
        Shader* const shader = combo->fragments[i];
        if (!shader || shader->vertexLayout.empty())
            continue;
        const ShaderInput& input =
            static_cast<int>(i) < inputs.count && inputs.inputs[i] ? *inputs.inputs[i] : defaultShaderInput;
        const int offset = combo->fragmentOffsets[i];
        if (offset < 0 || offset >= vertexSize)
            continue;
        shader->writeVertices(face, garbOfLayer(face, input), &cache, input, vertexCount, image + offset, image,
                              vertexSize);
    }
}
