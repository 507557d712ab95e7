/*
 * Runs the conversions that follow reading an OVM file, using state the importer gathered per
 * face, node and material. It drops faces whose vertex indices fall outside their node's vertex
 * list. It turns faces with recorded Bezier points into strip or patch faces and rebuilds their
 * layer channels to match. For each face it copies colour alpha into the texture layer, counts how
 * materials are used as texture layers and writes bone weights into a bone-bind layer. It then
 * switches base-only texture materials to the alpha-texture shader, attaches group nodes and sets
 * node transforms.
 */
#include "scene/model/ChunkRegistry.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/model/IdChunk.h"
#include "scene/base/LayerId.h"
#include "scene/ovm/OvmImporter.h"
#include "scene/ovm/OvmTreeWalk.h"
#include "scene/model/RootChunk.h"
#include "scene/chunks/TBoxChunk.h"
#include "scene/chunks/TexChunk.h"

#include "Core/Debug.h"

#include "Tallix/Matrix/Matrix33.h"


namespace {

// Stands for a value a channel does not have.
const Tallix::cVector3 unsetVector{garbUnmapped, garbUnmapped, garbUnmapped};

// A reference of the curved-face tables: a kept corner k, or Bezier point k as ~k.
struct CurveLayout {
    // counts are the five group sizes passed to setVertices and add up to size. references holds
    // size entries: k at or above 0 picks corner k of the original quad, and ~k picks Bezier point
    // k. bases names the corner whose channel value each Bezier point's texture curve is added to.
    int32_t counts[5];
    int32_t size;
    int32_t references[16];
    int32_t bases[16];
};

// Strip: corner 0, points 0 and 1, corner 1, corner 2, points 3 and 2, corner 3. Points 0 and 1
// lie between corners 0 and 1, and points 2 and 3 between corners 3 and 2.
const CurveLayout stripLayout{{3, 1, 3, 1, 0}, 8, {0, ~0, ~1, 1, 2, ~3, ~2, 3}, {0, 0, 1, 1, 2, 2, 3, 3}};
// Patch: the twelve points go around the four edges, plus four inner points listed last with
// counts[4] = 4. Each inner point's base is the corner it sits nearest in this order.
const CurveLayout patchLayout{{3, 3, 3, 3, 4},
                              16,
                              {0, ~0, ~1, 1, ~5, ~9, 2, ~11, ~10, 3, ~6, ~2, ~3, ~4, ~8, ~7},
                              {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 1, 2, 3}};

// Welds a new position onto a vertex in use (widely) at the same place.
int32_t weldedVertex(VertChunk* verts, const Tallix::cVector3& position) {
    // Control points at a place already used in the list, such as one shared by adjacent faces,
    // reuse that vertex, so neighbouring curved faces stay joined.
    const int32_t found = verts->findVertex(position, VertChunk::findSorted | VertChunk::findWidely);
    return found >= 0 ? found : verts->addVertex(position);
}

// A set curve component is added to the base component, or becomes garbUnmapped when the base is
// unset; an unset curve component stays as it was. Example: curve (0.1, unset, 0.2) with base
// (0.5, 0.3, unset) gives (0.6, unset, garbUnmapped).
Tallix::cVector3 curvedValue(const Tallix::cVector3& curve, const Tallix::cVector3& base) {
    Tallix::cVector3 value = curve;
    for (int c = 0; c < 3; ++c) {
        if (ovmIsSet(value[c]))
            value[c] = ovmIsSet(base[c]) ? value[c] + base[c] : garbUnmapped;
    }
    return value;
}

void rebuildChannels(FaceChunk* face, const CurveLayout& layout, const std::vector<Tallix::cVector3>* curves) {
    // Every channel of every layer is rebuilt to layout.size entries. Old entries past the
    // channel's end read as unset.
    for (GarbChunk* garb = face->garbs().first(); garb; garb = KidList<GarbChunk>::nextOf(garb)) {
        std::vector<std::pair<StringToken, std::vector<Tallix::cVector3>>> rebuilt;
        for (const auto& [name, entry] : garb->channels().entries()) {
            const GarbChannel& channel = entry; // clang 14 cannot capture a structured binding
            const auto old = [&](int32_t k) {
                return k < static_cast<int32_t>(channel.values.size()) ? channel.values[static_cast<size_t>(k)] : unsetVector;
            };
            std::vector<Tallix::cVector3> values;
            for (int32_t p = 0; p < layout.size; ++p) {
                const int32_t reference = layout.references[p];
                if (reference >= 0) {
                    values.push_back(old(reference));
                    continue;
                }
                // ~ recovers the point number; for example ~(-3) is 2.
                const size_t point = static_cast<size_t>(~reference);
                const bool curved = curves && point < curves->size();
                // A point with no texture curve (no curve data for the face, or too few points) is
                // unset.
                values.push_back(curved ? curvedValue((*curves)[point], old(layout.bases[p])) : unsetVector);
            }
            rebuilt.emplace_back(StringToken::fromId(name), std::move(values));
        }
        // Changes are collected first and applied once the walk over entries is done, so
        // setChannel does not alter the table being iterated.
        for (const auto& [name, values] : rebuilt)
            garb->setChannel(name, values);
    }
}

void convertCurvedFace(OvmImporter& importer, FaceChunk* face, const std::vector<Tallix::cVector3>& points) {
    // Four points make a strip and twelve make a patch; any other count leaves the face unchanged.
    const CurveLayout* const layout = points.size() == 4 ? &stripLayout : points.size() == 12 ? &patchLayout : nullptr;
    // The tables take corners 0 to 3, so only attached quads are converted.
    if (!layout || face->attachState() != FaceChunk::Attached || face->indexCount() != 4 || face->count(3) == 0)
        return;
    // Only faces whose parent is a node with a vertex list can take the new vertices.
    auto* const node = dynamic_cast<NodeChunk*>(face->parent());
    VertChunk* const verts = node ? node->vertices() : nullptr;
    if (!verts)
        return;
    int32_t indices[FaceChunk::maxIndices];
    for (int32_t p = 0; p < layout->size; ++p) {
        const int32_t reference = layout->references[p];
        // Kept corners reuse the face's current indices, and Bezier points are welded into the
        // node's vertex list.
        indices[p] = reference >= 0 ? face->index(reference) : weldedVertex(verts, points[static_cast<size_t>(~reference)]);
    }
    const int32_t* const c = layout->counts;
    face->setVertices(c[0], c[1], c[2], c[3], c[4], indices);
    // Channels are rebuilt after the vertices. With no texture curves recorded for the face, find
    // returns null and every Bezier entry becomes unset.
    rebuildChannels(face, *layout, importer.textureCurves.find(face));
}

void copyAlphaToTexture(FaceChunk* face) {
    const int32_t textureGroup = layerGroupOfChannel(tokTexture);
    const int32_t colorGroup = layerGroupOfChannel(tokColor);
    // When both channels map to one layer group, the two lookups below would find the same layer,
    // so nothing is copied.
    if (textureGroup == colorGroup)
        return;
    GarbChunk* const texture = findGarbLayer(face->garbs(), textureGroup, 0);
    GarbChunk* const color = findGarbLayer(face->garbs(), colorGroup, 0);
    if (!texture || !color || !color->channels().find(tokAlpha))
        return;
    const std::vector<Tallix::cVector3> alpha = color->channel(tokAlpha).values;
    texture->setChannel(tokAlpha, alpha);
}

// Counts texture-layer uses per material: layer index 0 adds to base and any higher index adds to
// upper. convertMaterials reads these counts.
void countLayerUse(OvmImporter& importer, FaceChunk* face) {
    const int32_t textureGroup = layerGroupOfChannel(tokTexture);
    for (GarbChunk* garb = face->garbs().first(); garb; garb = KidList<GarbChunk>::nextOf(garb)) {
        if (garb->layerGroup() != textureGroup || !garb->material())
            continue;
        OvmLayerUse& use = importer.layerUse[garb->material()];
        ++(garb->layerIndex() == 0 ? use.base : use.upper);
    }
}

// Made once per import and cached in the importer; its ID kid gets the import's bone-bind id.
MatChunk* boneBindMaterial(OvmImporter& importer, RootChunk* root) {
    if (importer.boneBindMaterial)
        return importer.boneBindMaterial.get();
    MatChunk* const material = newChunk<MatChunk>();
    if (!material)
        return nullptr;
    material->setStringAttr(tokShader, tokBoneBind, true);
    if (IdChunk* const id = material->idKid())
        id->setIdText(importer.boneBindMaterialId());
    importer.boneBindMaterial = material;
    root->addKid(material);
    return material;
}

// Reuses the face's existing layer 0 of the bone-bind group, so a face gets at most one such layer
// from here.
GarbChunk* boneBindGarb(OvmImporter& importer, RootChunk* root, FaceChunk* face) {
    const int32_t group = layerGroupOfChannel(tokBoneBind);
    if (GarbChunk* const found = findGarbLayer(face->garbs(), group, 0))
        return found;
    GarbChunk* const garb = newChunk<GarbChunk>();
    if (!garb)
        return nullptr;
    garb->setLayerGroup(group);
    // Holds the material by id, as a loaded file does; the material is made
    // once for all faces.
    boneBindMaterial(importer, root);
    garb->setMaterialId(importer.boneBindMaterialId());
    face->addKid(garb);
    return garb;
}

// Runs only once a skeleton has been read, and only for faces whose node's vertex list has weight
// lists. Corner i of a face gets each of its vertex's (bone, weight) pairs in the channel named by
// the bone. The channel is padded with unset to the face's index count. Example: four corners,
// corner 2's vertex has ("arm", 0.7): channel arm becomes [unset, unset, (0.7, unset, unset),
// unset].
void bindBones(OvmImporter& importer, RootChunk* root, FaceChunk* face) {
    if (!importer.skeleton)
        return;
    auto* const node = dynamic_cast<NodeChunk*>(face->parent());
    const std::vector<OvmWeightList>* const lists = node ? importer.weightsOf(node->vertices()) : nullptr;
    if (!lists)
        return;
    const int32_t count = face->indexCount();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t vertex = face->index(i);
        // Vertices without a weight list are skipped.
        if (vertex < 0 || vertex >= static_cast<int32_t>(lists->size()))
            continue;
        for (const auto& [bone, weight] : (*lists)[static_cast<size_t>(vertex)]) {
            // The layer is fetched only when a weight exists, so faces without weights get no
            // bone-bind layer.
            GarbChunk* const garb = boneBindGarb(importer, root, face);
            if (!garb)
                return;
            const StringToken name(bone);
            std::vector<Tallix::cVector3> values = garb->channel(name).values;
            values.resize(static_cast<size_t>(count), unsetVector);
            values[static_cast<size_t>(i)] = {weight, garbUnmapped, garbUnmapped};
            garb->setChannel(name, values);
        }
    }
}

}  // namespace

// Removes every face with any index outside 0 to vertexCount - 1. A node with no vertex list
// counts as having 0 vertices, so all of its faces that have indices are dropped. Faces are
// gathered first and removed after the walk, so removal does not disturb the kid list being
// traversed.
void dropFacesOutsideVertexLists(Chunk* root) {
    for (const RefCount<NodeChunk>& node : chunksOfType<NodeChunk>(root)) {
        const VertChunk* const verts = node->vertices();
        const int32_t vertexCount = verts ? verts->vertexCount() : 0;
        std::vector<FaceChunk*> dropped;
        for (FaceChunk* face = node->faces().first(); face; face = KidList<FaceChunk>::nextOf(face)) {
            for (int32_t p = 0; p < face->indexCount(); ++p) {
                const int32_t index = face->index(p);
                if (index >= 0 && index < vertexCount)
                    continue;
                Core::debugPrintf("OVM: face index %d outside the vertex list of %d vertices; face skipped\n", index,
                                  vertexCount);
                dropped.push_back(face);
                // One bad index is enough to drop the face.
                break;
            }
        }
        for (FaceChunk* face : dropped)
            node->removeKid(face);
    }
}

void convertCurvedFaces(OvmImporter& importer) {
    // Faces are converted in the order they first got Bezier points.
    for (const auto& [face, points] : importer.bezierPoints.entries())
        convertCurvedFace(importer, face.get(), points);
}

void convertFaces(OvmImporter& importer, RootChunk* root) {
    for (const RefCount<FaceChunk>& face : chunksOfType<FaceChunk>(root)) {
        // Per face: alpha copy first, then texture-layer counting, then bone binding.
        copyAlphaToTexture(face);
        countLayerUse(importer, face);
        bindBones(importer, root, face);
    }
}

// Registers each material with exactly one texture box under that texture's filename; emplace
// keeps the first material per filename, and billboards reuse these. A Texture-shader material
// that was counted only as a base layer (upper 0) becomes AlphaTexture. Materials never counted
// keep their shader.
void convertMaterials(OvmImporter& importer, RootChunk* root) {
    for (const RefCount<MatChunk>& material : chunksOfType<MatChunk>(root)) {
        const auto& boxes = material->textureBoxes();
        if (boxes.size() == 1 && boxes.front()->texture())
            importer.materialsByTexture.emplace(boxes.front()->texture()->filename(), material);
        const auto use = importer.layerUse.find(material);
        if (use != importer.layerUse.end() && use->second.upper == 0 && material->getStringAttr(tokShader) == tokTexture)
            material->setStringAttr(tokShader, tokAlphaTexture, true);
    }
}

void attachGroups(OvmImporter& importer, RootChunk* root) {
    // Group nodes go under the root in the order they were created.
    for (const auto& [name, node] : importer.groups)
        root->addKid(node.get());
}

void applyTransforms(OvmImporter& importer) {
    // Each of the rotation's three vectors m[0], m[1], m[2] is scaled by the matching x, y, z
    // scale, with the translation as the fourth part.
    for (const auto& [node, entry] : importer.transforms) {
        Tallix::cMatrix33 rotation;
        rotation.fromQuaternion(entry.rotation);
        node->setTransform(Tallix::cMatrix43(rotation.m[0] * entry.scale.x, rotation.m[1] * entry.scale.y,
                                             rotation.m[2] * entry.scale.z, entry.translation));
    }
}
