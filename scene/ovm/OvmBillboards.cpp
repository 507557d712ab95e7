/*
 * Turns the importer's face-me records into one node named FaceMe that holds a two-sided quad per
 * record. Each quad's four corners come from the record's centre, direction, sizes and align flag,
 * and go into the node's single vertex list. Every quad gets a texture layer whose material is
 * shared by texture filename through importer.materialsByTexture. When the record has a template
 * face, it also gets colour layers copied from that face's colour-material layers. The node goes
 * under the root before its faces are built.
 */
#include "scene/model/ChunkRegistry.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/model/IdChunk.h"
#include "scene/base/LayerId.h"
#include "scene/ovm/OvmImporter.h"
#include "scene/model/RootChunk.h"
#include "scene/chunks/TBoxChunk.h"
#include "scene/chunks/TexChunk.h"

#include <array>
#include <cmath>

namespace {

// A zero vector stays zero instead of being divided by a zero length.
Tallix::cVector3 normalisedOrZero(const Tallix::cVector3& v) {
    const float squared = v.lengthSquared();
    return squared > 0.0f ? v * (1.0f / std::sqrt(squared)) : Tallix::cVector3{0.0f, 0.0f, 0.0f};
}

// The quad's corners: C - S' + D', C + S' + D', C + S' - D', C - S' - D'.
std::array<Tallix::cVector3, 4> billboardCorners(const OvmFaceme& faceme) {
    const Tallix::cVector3 d = normalisedOrZero(faceme.direction);
    // The side axis is X cross direction; when the direction lies almost along X (squared result
    // under 0.01), Z is used instead. Example: d = (1,0,0) gives X×d = 0, so side becomes Z×d =
    // (0,1,0).
    Tallix::cVector3 side = cross(Tallix::cVector3{1.0f, 0.0f, 0.0f}, d);
    if (side.lengthSquared() < 0.01f)
        side = cross(Tallix::cVector3{0.0f, 0.0f, 1.0f}, d);
    const float half = faceme.size1 / 2.0f;
    const Tallix::cVector3 s = normalisedOrZero(side) * half;
    // With align 0 the quad is a size1 square centred on centre; otherwise it is size2 tall with
    // its bottom edge through centre. Example: size1 2, size2 4, align 1, centre at the origin, d
    // = (0,1,0): up = (0,2,0), c = (0,2,0), and the corners span y 0 to 4.
    const Tallix::cVector3 up = d * (faceme.align == 0 ? half : faceme.size2 / 2.0f);
    const Tallix::cVector3 c = faceme.align == 0 ? faceme.centre : faceme.centre + up;
    return {c - s + up, c + s + up, c + s - up, c - s - up};
}

// Looks up the material cached under the texture filename, which convertMaterials fills from
// existing single-box materials. On a miss it builds a MAT with one TBOX pointing at a new TEX,
// adds both to the root and caches the MAT. If any of the three allocations fails, the ones that
// succeeded are released and null comes back.
MatChunk* billboardMaterial(OvmImporter& importer, RootChunk* root, const std::string& textureName) {
    const auto found = importer.materialsByTexture.find(textureName);
    if (found != importer.materialsByTexture.end())
        return found->second;
    MatChunk* const material = newChunk<MatChunk>();
    TexChunk* const texture = newChunk<TexChunk>();
    TBoxChunk* const box = newChunk<TBoxChunk>();
    if (!material || !texture || !box) {
        for (Chunk* made : {static_cast<Chunk*>(material), static_cast<Chunk*>(texture), static_cast<Chunk*>(box)})
            if (made)
                made->release();
        return nullptr;
    }
    material->setStringAttr(tokShader, tokAlphaTexture, true);
    texture->setFilename(textureName);
    box->setTexture(texture);
    material->addKid(box);
    root->addKid(material);
    root->addKid(texture);
    if (IdChunk* const id = material->idKid())
        id->idText();
    if (IdChunk* const id = texture->idKid())
        id->idText();
    importer.materialsByTexture.emplace(textureName, material);
    return material;
}

// The garb still gets its UVs and is added when no material could be made; it then has no
// material.
void addTextureGarb(OvmImporter& importer, RootChunk* root, FaceChunk* face, const std::string& textureName) {
    GarbChunk* const garb = newChunk<GarbChunk>();
    if (!garb)
        return;
    garb->setLayerGroup(layerGroupOfChannel(tokTexture));
    if (MatChunk* const material = billboardMaterial(importer, root, textureName))
        garb->setMaterial(material);
    // UVs follow the corner order of billboardCorners, so the texture covers the whole quad.
    garb->setChannel(tokUv, {{0.0f, 0.0f, garbUnmapped},
                             {1.0f, 0.0f, garbUnmapped},
                             {1.0f, 1.0f, garbUnmapped},
                             {0.0f, 1.0f, garbUnmapped}});
    face->addKid(garb);
}

// Colour read from the record's Gourauding kids: the second value on the
// first two corners, the first value on the last two.
void addColorGarbs(OvmImporter& importer, FaceChunk* face, FaceChunk* templateFace) {
    const Tallix::cVector3 unset{garbUnmapped, garbUnmapped, garbUnmapped};
    const std::string colorId = importer.colorMaterialId();
    // Only template layers that name the colour material by id are copied.
    for (GarbChunk* source = templateFace->garbs().first(); source; source = KidList<GarbChunk>::nextOf(source)) {
        if (source->materialId() != colorId)
            continue;
        GarbChunk* const garb = newChunk<GarbChunk>();
        // An allocation failure stops the copying; the layers already added stay on the face.
        if (!garb)
            return;
        garb->setLayerGroup(layerGroupOfChannel(tokColor));
        // The colour material is linked directly when the importer made it, and by id otherwise.
        if (importer.colorMaterial)
            garb->setMaterial(importer.colorMaterial.get());
        else
            garb->setMaterialId(colorId);
        for (const auto& [name, channel] : source->channels().entries()) {
            const Tallix::cVector3 first = channel.values.size() > 0 ? channel.values[0] : unset;
            const Tallix::cVector3 second = channel.values.size() > 1 ? channel.values[1] : unset;
            // A channel with only one value v becomes {unset, unset, v, v}; an empty channel
            // leaves all four corners unset.
            garb->setChannel(StringToken::fromId(name), {second, second, first, first});
        }
        face->addKid(garb);
    }
}

}  // namespace

void buildBillboards(OvmImporter& importer, RootChunk* root) {
    if (importer.facemes.empty())
        return;
    NodeChunk* const node = newChunk<NodeChunk>();
    VertChunk* const verts = newChunk<VertChunk>();
    // If either allocation fails, the other one is released and nothing is added to the root.
    if (!node || !verts) {
        if (node)
            node->release();
        if (verts)
            verts->release();
        return;
    }
    node->setStringAttr(tokName, tokFaceMe, true);
    node->addKid(verts);
    root->addKid(node);

    for (const OvmFaceme& faceme : importer.facemes) {
        FaceChunk* const face = newChunk<FaceChunk>();
        // A failed face allocation ends the build; the quads already made stay in the node.
        if (!face)
            return;
        face->setStringAttr(tokFaceMe, tokTrue, true);
        face->setStringAttr(tokAlign, faceme.align != 0 ? tokTrue : tokEmpty, true);
        face->setStringAttr(tokTwoSided, tokTrue, true);
        int32_t indices[4];
        const auto corners = billboardCorners(faceme);
        for (int i = 0; i < 4; ++i)
            indices[i] = verts->addVertex(corners[static_cast<size_t>(i)]);
        // The five counts add up to the number of indices passed, here four, as they do in the
        // curve layouts.
        face->setVertices(1, 1, 1, 1, 0, indices);
        node->addKid(face);
        // The texture layer is added after the face is under the node, before the optional colour
        // layers.
        addTextureGarb(importer, root, face, faceme.textureName);
        if (faceme.templateFace)
            addColorGarbs(importer, face, faceme.templateFace.get());
    }
}
