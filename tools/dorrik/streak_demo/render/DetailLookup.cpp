/*
 * Walks from a scene root to the detail material by taking detailMaterialIndex steps along the
 * material list, then to the texture of that material's first texture box.
 */
#include "render/DetailLookup.h"

#include "generate/DemoScene.h"

#include "scene/chunks/MatChunk.h"
#include "scene/chunks/TBoxChunk.h"
#include "scene/model/RootChunk.h"

MatChunk* detailMaterial(Chunk* root)
{
    auto* const scene = dynamic_cast<RootChunk*>(root);
    if (!scene)
        return nullptr;
    MatChunk* material = scene->materials().first();
    // The loop stops early on a short list, so a list with too few materials yields null.
    for (int i = 0; material && i < detailMaterialIndex; ++i)
        material = KidList<MatChunk>::nextOf(material);
    return material;
}

TexChunk* detailTexChunk(Chunk* root)
{
    MatChunk* const material = detailMaterial(root);
    if (!material || material->textureBoxes().empty())
        return nullptr;
    const TBoxChunk* const box = material->textureBoxes().front().get();
    return box ? box->texture() : nullptr;
}
