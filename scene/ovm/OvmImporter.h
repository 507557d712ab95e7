#pragma once

#include "scene/model/Chunk.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/chunks/VertChunk.h"

#include "Tallix/Vector/Quaternion.h"
#include "Tallix/Vector/Vector3.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class Loader;
class RootChunk;

// Per-face lists kept in the order the faces first got an entry.
template <class V>
class OvmFaceMap {
public:
    V& obtain(FaceChunk* face);
    const V* find(FaceChunk* face) const;
    const std::vector<std::pair<RefCount<FaceChunk>, V>>& entries() const { return m_entries; }

private:
    std::vector<std::pair<RefCount<FaceChunk>, V>> m_entries;
    std::map<const FaceChunk*, size_t> m_index;
};

struct OvmTransform {
    Tallix::cVector3 translation{0.0f, 0.0f, 0.0f};
    Tallix::cQuaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Tallix::cVector3 scale{1.0f, 1.0f, 1.0f};
};

struct OvmFaceme {
    std::string name;
    Tallix::cVector3 centre{0.0f, 0.0f, 0.0f};
    float size1 = 0.0f;
    float size2 = 0.0f;
    Tallix::cVector3 direction{0.0f, 0.0f, 0.0f};
    std::string textureName;
    int32_t align = 0;
    RefCount<FaceChunk> templateFace;
};

struct OvmLayerUse {
    int32_t base = 0;
    int32_t upper = 0;
};

using OvmWeightList = std::vector<std::pair<std::string, float>>;

// State of one import.
struct OvmImporter {
    std::string idBase;
    int32_t materialCount = 0;
    int32_t boneCount = 0;
    RefCount<VertChunk> currentVertexList;
    std::vector<std::pair<RefCount<VertChunk>, std::vector<OvmWeightList>>> boneBinds;
    // Where Weighting records append: indices into boneBinds, -1 before any Bone Bind.
    int32_t currentBind = -1;
    int32_t currentList = -1;
    bool skeleton = false;
    OvmFaceMap<std::vector<Tallix::cVector3>> bezierPoints;
    OvmFaceMap<std::vector<Tallix::cVector3>> textureCurves;
    std::vector<std::pair<RefCount<NodeChunk>, OvmTransform>> transforms;
    std::map<const NodeChunk*, size_t> transformIndex;
    std::vector<std::pair<std::string, RefCount<NodeChunk>>> groups;
    std::vector<OvmFaceme> facemes;
    std::map<MatChunk*, OvmLayerUse> layerUse;
    std::map<std::string, MatChunk*> materialsByTexture;
    RefCount<MatChunk> boneBindMaterial;
    RefCount<MatChunk> colorMaterial;

    std::string colorMaterialId() const { return idBase + ".r"; }
    std::string textureMaterialId(int32_t number) const { return idBase + ".t" + std::to_string(number); }
    std::string boneBindMaterialId() const { return idBase + ".b"; }

    OvmTransform& transformOf(NodeChunk* node);
    const std::vector<OvmWeightList>* weightsOf(const VertChunk* verts) const;
    NodeChunk* group(const char* name);
};

// Values not below this count as unset; unset values are written as garbUnmapped.
bool ovmIsSet(float value);
float ovmNormalised(float value);

// One record and its kids; false on any failure.
bool readRecord(Loader& loader, Chunk* parent, Chunk* grandparent, OvmImporter& importer, int depth);
// The dispatch by record name; may clear attachFlag.
Chunk* handleRecord(const std::string& name, Chunk* parent, Chunk* grandparent, OvmImporter& importer,
                    Loader& loader, bool& attachFlag);
// Reads a NUL-terminated string padded to a multiple of four bytes.
bool readPaddedString(Loader& loader, std::string& text);

// The conversions that run after the whole file has been read.
void dropFacesOutsideVertexLists(Chunk* root);
void convertCurvedFaces(OvmImporter& importer);
void convertFaces(OvmImporter& importer, RootChunk* root);
void convertMaterials(OvmImporter& importer, RootChunk* root);
void weldNodes(RootChunk* root);
void buildBillboards(OvmImporter& importer, RootChunk* root);
void attachGroups(OvmImporter& importer, RootChunk* root);
void applyTransforms(OvmImporter& importer);

template <class V>
V& OvmFaceMap<V>::obtain(FaceChunk* face) {
    const auto found = m_index.find(face);
    if (found != m_index.end())
        return m_entries[found->second].second;
    m_index.emplace(face, m_entries.size());
    m_entries.emplace_back(RefCount<FaceChunk>(face), V());
    return m_entries.back().second;
}

template <class V>
const V* OvmFaceMap<V>::find(FaceChunk* face) const {
    const auto found = m_index.find(face);
    return found == m_index.end() ? nullptr : &m_entries[found->second].second;
}
