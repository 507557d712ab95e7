/*
 * Builds a render item's shader key and shader inputs from its face group's layout, one key entry
 * and one input for each layer that has a material and is not hidden, with each input made in the
 * per-frame shader-input pool.
 */
#include "veskrender/render/Renderer.h"

#include "veskrender/texture/VeskTexChunk.h"

#include "scene/base/TokenSet.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/TBoxChunk.h"

#include <algorithm>

namespace {

const StringToken shaderToken("shader");

// The input holds the material's attributes and the entry's layer; it lives in the shader-input
// pool, so the pool's reset at the end of a frame destroys it.
ShaderInput* makeInput(const FaceLayoutEntry& entry)
{
    MatChunk* const material = entry.material;
    ShaderInput* const input = shaderInputPool.make(material->stringAttributes(), material->numberAttributes());
    input->layerGroup = entry.layerGroup;
    input->layer = entry.layerIndex;
    for (const RefCount<TBoxChunk>& box : material->textureBoxes()) {
        if (input->textureCount == ShaderInput::textureCapacity)
            break;
        // A texture that is not a VeskTexChunk still takes its slot, as null, so slot positions
        // follow the order of the material's texture boxes.
        auto* const tex = dynamic_cast<VeskTexChunk*>(box->texture());
        input->textures[input->textureCount++] = tex ? tex->texture() : nullptr;
    }
    return input;
}

}  // namespace

RenderItem::RenderItem(FaceChunk* faces, const TokenSet* attributeSet, const FaceLayout* layout,
                       const Tallix::cMatrix43* transform, const std::vector<LayerPair>& hiddenLayers)
    : faces(faces), attributeSet(attributeSet), layout(layout), transform(transform)
{
    if (!layout)
        return;
    for (int i = 0; i < layout->count; ++i) {
        const FaceLayoutEntry& entry = layout->entries[i];
        if (!entry.material)
            continue;
        // The binary search needs hiddenLayers sorted; renderScene sorts its copy before the walk
        // starts.
        if (std::binary_search(hiddenLayers.begin(), hiddenLayers.end(), LayerPair(entry.layerGroup, entry.layerIndex)))
            continue;
        // Key and inputs grow together, so stopping at the key's capacity keeps entry i of each
        // describing the same layer.
        if (key.count == ShaderKey::capacity)
            break;
        key.add(entry.material->getStringAttr(shaderToken).id());
        inputs.add(makeInput(entry));
    }
}
