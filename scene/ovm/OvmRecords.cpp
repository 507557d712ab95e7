/*
 * Reads the payload of each named OVM record from a Loader and turns it into scene data.
 * handleRecord finds the record's handler in a fixed name table and falls back to keeping the raw
 * bytes in an UnknownChunk. A handler does one of three things: it sets attributes on the parent
 * or grandparent chunk, it returns a new chunk as the record's result, or it stores data in the
 * OvmImporter for later passes. That stored data includes the current vertex list, bone binds,
 * per-node transforms, named groups, facemes and the material and bone counters. Handlers that
 * place their result themselves, or that hand back the parent, clear attachFlag.
 */
#include "scene/model/ChunkRegistry.h"
#include "scene/chunks/FileChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/model/IdChunk.h"
#include "scene/base/LayerId.h"
#include "scene/chunks/LogChunk.h"
#include "scene/lum/LumIo.h"
#include "scene/ovm/OvmImporter.h"
#include "scene/model/RootChunk.h"
#include "scene/chunks/TBoxChunk.h"
#include "scene/chunks/TexChunk.h"
#include "scene/chunks/ToolChunk.h"
#include "scene/model/UnknownChunk.h"

#include "Core/Debug.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace {

// Built fresh by handleRecord for each record. Every reference is bound to that call's arguments,
// so a context must not outlive it. attachFlag is a reference so that handlers can write their
// answer back to the caller.
struct RecordContext {
    Chunk* parent;
    Chunk* grandparent;
    OvmImporter& importer;
    Loader& loader;
    bool& attachFlag;
    const std::string& name;
};

using RecordHandler = Chunk* (*)(RecordContext&);

// All three components are garbUnmapped. Texture Curve uses it for (0, 0) entries and for the
// padding slots of its reordered list.
const Tallix::cVector3 unsetVector{garbUnmapped, garbUnmapped, garbUnmapped};

// Marks the record's data as malformed: the record fails when detached.
Chunk* failData(RecordContext& context, const char* reason) {
    Core::debugPrintf("OVM: %s in a \"%s\" record\n", reason, context.name.c_str());
    // The function always yields nullptr, so a handler can return it directly. The error code is
    // set only when the loader has a stream.
    if (context.loader.stream())
        context.loader->setError(OSS_INVALID_ARGUMENT);
    return nullptr;
}

// Callers only need to return on false, because the logging and the stream error have already been
// done here.
bool readText(RecordContext& context, std::string& text) {
    if (readPaddedString(context.loader, text))
        return true;
    failData(context, "unterminated string");
    return false;
}

uint8_t readByte(Loader& loader) { return loader->readByte(); }

// Each float is read in its own statement so that the stream order is fixed as x, y, z.
Tallix::cVector3 readVector(Loader& loader) {
    const float x = readFloat(loader);
    const float y = readFloat(loader);
    const float z = readFloat(loader);
    return {x, y, z};
}

// Nothing is read, so the payload is left unconsumed.
Chunk* ignoreRecord(RecordContext&) { return nullptr; }

Chunk* readName(RecordContext& context) {
    std::string text;
    if (readText(context, text))
        context.parent->setStringAttr(tokName, StringToken(text), true);
    return nullptr;
}

Chunk* readHidden(RecordContext& context) {
    const bool hidden = readByte(context.loader) != 0;
    const bool frozen = readByte(context.loader) != 0;
    // Two flags choose one of four tokens. Both set gives tokFrozenAndHidden, and neither set
    // gives tokEmpty.
    const StringToken sel = hidden && frozen ? tokFrozenAndHidden : hidden ? tokHidden : frozen ? tokFrozen : tokEmpty;
    context.parent->setStringAttr(tokSel, sel, true);
    return nullptr;
}

Chunk* readCulling(RecordContext& context) {
    const bool twoSided = readByte(context.loader) != 0;
    // The three bytes after the two-sided flag are read only to skip them.
    for (int i = 0; i < 3; ++i)
        readByte(context.loader);
    context.parent->setStringAttr(tokTwoSided, twoSided ? tokTrue : tokEmpty, true);
    return nullptr;
}

// First line: "...: <tool>, run by <user>"; every following line holding ": "
// is one entry, until the first line without it.
Chunk* readLog(RecordContext& context) {
    // The record is used only when its parent is the root.
    auto* const root = dynamic_cast<RootChunk*>(context.parent);
    if (!root)
        return nullptr;
    std::string text;
    if (!readText(context, text))
        return nullptr;
    size_t lineEnd = text.find('\n');
    const std::string_view first = std::string_view(text).substr(0, lineEnd);
    const size_t colon = first.find(": ");
    // The search starts after ": ", so the tool is whatever lies between the two markers. For
    // example, "x: T, run by U" gives tool "T" and user "U"; the 9 below is the length of ", run
    // by ".
    const size_t runBy = first.find(", run by ", colon == std::string_view::npos ? 0 : colon + 2);
    if (colon == std::string_view::npos || runBy == std::string_view::npos)
        return nullptr;
    LogEntry entry;
    entry.tool = std::string(first.substr(colon + 2, runBy - colon - 2));
    entry.user = std::string(first.substr(runBy + 9));
    LogChunk* const log = root->logKid();
    // Every appended entry reuses the first line's tool and user and takes the whole line as its
    // text. A text with no newline appends nothing. A root without a log kid reads the text but
    // appends nothing either. The last line needs no trailing newline, because an end of npos
    // takes the rest of the text.
    while (log && lineEnd != std::string::npos) {
        const size_t start = lineEnd + 1;
        lineEnd = text.find('\n', start);
        const std::string_view line = std::string_view(text).substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        if (line.find(": ") == std::string_view::npos)
            break;
        entry.text = std::string(line);
        log->append(entry);
    }
    return nullptr;
}

Chunk* readWrapping(RecordContext& context) {
    // The parent is expected to be the TBoxChunk that readTexture returns. With any other parent
    // the two bytes are not read.
    auto* const box = dynamic_cast<TBoxChunk*>(context.parent);
    if (!box)
        return nullptr;
    const bool wrapU = readByte(context.loader) != 0;
    const bool wrapV = readByte(context.loader) != 0;
    if (TexChunk* const texture = box->texture()) {
        // The wrap flags are inverted into clamp attributes: a zero byte sets the clamp attribute
        // to tokTrue, and a nonzero byte sets it to tokEmpty.
        texture->setStringAttr(tokClampU, wrapU ? tokEmpty : tokTrue, true);
        texture->setStringAttr(tokClampV, wrapV ? tokEmpty : tokTrue, true);
    }
    return nullptr;
}

Chunk* readTexture(RecordContext& context) {
    // The texture is added under the grandparent, so a record without one is skipped before any
    // data is read.
    if (!context.grandparent)
        return nullptr;
    std::string fileName;
    if (!readText(context, fileName))
        return nullptr;
    TexChunk* const texture = newChunk<TexChunk>();
    TBoxChunk* const box = newChunk<TBoxChunk>();
    // If only one of the two allocations succeeded, that chunk is released so that neither leaks.
    if (!texture || !box) {
        if (texture)
            texture->release();
        if (box)
            box->release();
        return nullptr;
    }
    texture->setFilename(fileName);
    // The texture becomes a kid of the grandparent, while the returned box only refers to it
    // through setTexture.
    context.grandparent->addKid(texture);
    if (IdChunk* const id = texture->idKid())
        id->idText();
    box->setTexture(texture);
    return box;
}

Chunk* readBlendMode(RecordContext& context) {
    static const StringToken shaders[] = {tokTexture, tokMul, tokMul2, StringToken("screen"),
                                          StringToken("add"), StringToken("subtract"), StringToken("amul")};
    if (!context.grandparent)
        return nullptr;
    const int32_t index = readInt(context.loader);
    // Only indices 0 to 6 pick a shader. Anything else, negative values included, leaves the
    // grandparent's shader as it was.
    if (index >= 0 && index < 7)
        context.grandparent->setStringAttr(tokShader, shaders[index], true);
    return nullptr;
}

bool isNumberText(std::string_view text) {
    // Only digits, '.' and '-' are accepted. "1.5" is a number and "1e3" stays a string. An empty
    // value also counts as a number and strtod turns it into 0.
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; });
}

Chunk* readConfiguration(RecordContext& context, const char* toolName) {
    auto* const root = dynamic_cast<RootChunk*>(context.parent);
    if (!root)
        return nullptr;
    std::string variable;
    std::string value;
    // Both texts are read before the tool is looked up, so the stream position is the same
    // whichever way the lookup goes.
    if (!readText(context, variable) || !readText(context, value))
        return nullptr;
    ToolChunk* const tool = root->findTool({toolName}, true);
    if (!tool)
        return nullptr;
    // The attribute is named by the variable text and is stored as a float or as a token,
    // depending on isNumberText.
    if (isNumberText(value))
        tool->setNumberAttr(StringToken(variable), static_cast<float>(std::strtod(value.c_str(), nullptr)), true);
    else
        tool->setStringAttr(StringToken(variable), StringToken(value), true);
    return nullptr;
}

Chunk* readQlzConfiguration(RecordContext& context) { return readConfiguration(context, "QLZ"); }
Chunk* readVoxConfiguration(RecordContext& context) { return readConfiguration(context, "GrandVox"); }
Chunk* readFrmConfiguration(RecordContext& context) { return readConfiguration(context, "GrandForma"); }

Chunk* readId(RecordContext& context) {
    std::string text;
    if (!readText(context, text))
        return nullptr;
    IdChunk* const id = newChunk<IdChunk>();
    if (id)
        id->setIdText(text);
    return id;
}

// A face needs three corners; shorter ones are skipped, a count beyond the
// data fails the record.
Chunk* readFace(RecordContext& context) {
    const int32_t count = readInt(context.loader);
    // The count is checked against the remaining bytes at four bytes per index before anything is
    // read. A negative count passes this check and is then skipped by the test below.
    if (count > bytesLeft(context.loader) / 4)
        return failData(context, "face index count beyond the data");
    if (count < 3) {
        Core::debugPrintf("OVM: face with %d indices skipped\n", count);
        return nullptr;
    }
    int32_t indices[FaceChunk::maxIndices];
    // Indices beyond FaceChunk::maxIndices are neither read nor stored.
    const int32_t stored = std::min<int32_t>(count, FaceChunk::maxIndices);
    for (int32_t i = 0; i < stored; ++i)
        indices[i] = readInt(context.loader);
    FaceChunk* const face = newChunk<FaceChunk>();
    if (face)
        face->setVertices(1, 1, 1, count == 4 ? 1 : 0, 0, indices);
    return face;
}

Chunk* readVertexList(RecordContext& context) {
    VertChunk* const verts = newChunk<VertChunk>();
    if (!verts)
        return nullptr;
    verts->load(context.loader);
    // Later Bone Bind records attach their weight lists to this vertex list.
    context.importer.currentVertexList = verts;
    return verts;
}

// A materialId that is empty leaves the new GarbChunk's material unset.
GarbChunk* makeGarb(int32_t group, std::string materialId) {
    GarbChunk* const garb = newChunk<GarbChunk>();
    if (!garb)
        return nullptr;
    garb->setLayerGroup(group);
    if (!materialId.empty())
        garb->setMaterialId(std::move(materialId));
    return garb;
}

Chunk* readTexturing(RecordContext& context) {
    // The material index comes first, then (u, v) float pairs until the data ends. A negative
    // index yields an empty material id.
    const int32_t material = readInt(context.loader);
    std::vector<Tallix::cVector3> uv;
    while (hasBytesLeft(context.loader)) {
        const float u = readFloat(context.loader);
        const float v = readFloat(context.loader);
        uv.push_back({ovmNormalised(u), ovmNormalised(v), garbUnmapped});
    }
    GarbChunk* const garb = makeGarb(layerGroupOfChannel(tokTexture),
                                     material >= 0 ? context.importer.textureMaterialId(material) : std::string());
    if (garb)
        garb->setChannel(tokUv, uv);
    return garb;
}

// Bytes from 0 to 128 map linearly to the range 0 to 1, and higher bytes reach up to 2. For
// example, 64 gives 0.5, 128 gives 1.0 and 255 gives 2.0.
float gouraudComponent(uint8_t value) { return value <= 128 ? value / 128.0f : value / 127.5f; }

Chunk* readGouraudOfFile(RecordContext& context, FileChunk* file) {
    const uint8_t r = readByte(context.loader);
    const uint8_t g = readByte(context.loader);
    const uint8_t b = readByte(context.loader);
    const uint8_t a = readByte(context.loader);
    // Colour bytes map to the range -1 to 0, so 255 gives 0 and 0 gives -1. Alpha becomes fadeout
    // 1 - a/255, so an alpha of 255 gives fadeout 0.
    file->setNumberAttr(tokColorRed, r / 255.0f - 1.0f, true);
    file->setNumberAttr(tokColorGreen, g / 255.0f - 1.0f, true);
    file->setNumberAttr(tokColorBlue, b / 255.0f - 1.0f, true);
    file->setNumberAttr(tokFadeout, 1.0f - a / 255.0f, true);
    return nullptr;
}

Chunk* readGourauding(RecordContext& context) {
    if (auto* const file = dynamic_cast<FileChunk*>(context.parent))
        return readGouraudOfFile(context, file);
    // With a parent that is neither a FILE nor a face, nothing is read and there is no result.
    if (!dynamic_cast<FaceChunk*>(context.parent))
        return nullptr;
    std::vector<Tallix::cVector3> color;
    std::vector<Tallix::cVector3> alpha;
    while (hasBytesLeft(context.loader)) {
        const uint8_t r = readByte(context.loader);
        const uint8_t g = readByte(context.loader);
        const uint8_t b = readByte(context.loader);
        const uint8_t a = readByte(context.loader);
        color.push_back({gouraudComponent(r), gouraudComponent(g), gouraudComponent(b)});
        alpha.push_back({a / 255.0f, garbUnmapped, garbUnmapped});
    }
    // A FaceChunk parent gets one colour entry and one alpha entry per four bytes. Alpha goes into
    // the first component and the other two are unmapped.
    GarbChunk* const garb = makeGarb(layerGroupOfChannel(tokColor), context.importer.colorMaterialId());
    if (garb) {
        garb->setChannel(tokColor, color);
        garb->setChannel(tokAlpha, alpha);
    }
    return garb;
}

Chunk* readBezier(RecordContext& context) {
    auto* const face = dynamic_cast<FaceChunk*>(context.parent);
    std::vector<Tallix::cVector3> points;
    // The points are read even without a face parent, so the payload is consumed either way.
    while (hasBytesLeft(context.loader))
        points.push_back(readVector(context.loader));
    if (face) {
        // The points are appended to the face's list, so several Bezier records under one face
        // accumulate.
        auto& list = context.importer.bezierPoints.obtain(face);
        list.insert(list.end(), points.begin(), points.end());
    }
    return nullptr;
}

Chunk* readTextureCurve(RecordContext& context) {
    auto* const face = dynamic_cast<FaceChunk*>(context.parent);
    std::vector<Tallix::cVector3> values;
    while (hasBytesLeft(context.loader)) {
        const float u = readFloat(context.loader);
        const float v = readFloat(context.loader);
        values.push_back(u == 0.0f && v == 0.0f ? unsetVector
                                                : Tallix::cVector3{ovmNormalised(u), ovmNormalised(v), garbUnmapped});
    }
    if (!face)
        return nullptr;
    auto& list = context.importer.textureCurves.obtain(face);
    list.insert(list.end(), values.begin(), values.end());
    // When the list holds exactly eight entries, they are spread into twelve slots with unset
    // padding. The copy is needed because list is overwritten from its own entries. A later record
    // grows the list past eight, so it is not reordered again.
    if (list.size() == 8) {
        const std::vector<Tallix::cVector3> t = list;
        const Tallix::cVector3 U = unsetVector;
        list = {t[0], t[1], t[7], U, U, t[2], t[6], U, U, t[3], t[5], t[4]};
    }
    return nullptr;
}

// Box, Point and MeshInstance: a node placed in its group, holding a FILE
// that names the object; the FILE is the result so Gourauding colours it.
Chunk* readPlacedObject(RecordContext& context, const char* kind, const char* groupName) {
    std::string objectName;
    if (!readText(context, objectName))
        return nullptr;
    // After the name come four vectors in a fixed order: position, scale and the two axis vectors
    // a and b.
    const Tallix::cVector3 position = readVector(context.loader);
    Tallix::cVector3 scale = readVector(context.loader);
    const Tallix::cVector3 a = readVector(context.loader);
    const Tallix::cVector3 b = readVector(context.loader);
    std::string fileName;
    // A null kind marks a mesh instance, which alone carries a file name after the vectors.
    if (!kind && !readText(context, fileName))
        return nullptr;
    if (kind && std::string_view(kind) == "point")
        scale = {1.0f, 1.0f, 1.0f};

    NodeChunk* const group = context.importer.group(groupName);
    NodeChunk* const node = newChunk<NodeChunk>();
    FileChunk* const file = newChunk<FileChunk>();
    // The group belongs to the importer, so only the node and the file made here are released on
    // failure.
    if (!group || !node || !file) {
        if (node)
            node->release();
        if (file)
            file->release();
        return nullptr;
    }
    node->setStringAttr(tokName, StringToken(objectName), true);
    // The first axis is cross(b, a) scaled by scale.x, the second is b scaled by scale.y, and the
    // third is a scaled by scale.z. The position is the translation.
    node->setTransform(Tallix::cMatrix43(cross(b, a) * scale.x, b * scale.y, a * scale.z, position));
    if (kind) {
        // For example, kind "box" gives the file name "instance|box.lum" and sets the attribute
        // "box_object" to true.
        file->setFilename(std::string("instance|") + kind + ".lum");
        node->setStringAttr(StringToken(std::string(kind) + "_object"), tokTrue, true);
    } else {
        file->setFilename(fileName);
    }
    node->addKid(file);
    group->addKid(node);
    // The node is already under its group, so the caller is told not to attach the result.
    context.attachFlag = false;
    return file;
}

Chunk* readBox(RecordContext& context) { return readPlacedObject(context, "box", "boxes"); }
Chunk* readPoint(RecordContext& context) { return readPlacedObject(context, "point", "points"); }
Chunk* readMeshInstance(RecordContext& context) { return readPlacedObject(context, nullptr, "instances"); }

Chunk* readFaceme(RecordContext& context) {
    OvmFaceme faceme;
    if (!readText(context, faceme.name))
        return nullptr;
    faceme.centre = readVector(context.loader);
    faceme.size1 = readFloat(context.loader);
    faceme.size2 = readFloat(context.loader);
    // The four floats between the sizes and the direction are read only to skip them.
    for (int i = 0; i < 4; ++i)
        readFloat(context.loader);
    faceme.direction = readVector(context.loader);
    if (!readText(context, faceme.textureName))
        return nullptr;
    faceme.align = readInt(context.loader);
    faceme.templateFace = newChunk<FaceChunk>();
    if (!faceme.templateFace)
        return nullptr;
    // The raw pointer is taken before the faceme is moved into the importer's list.
    FaceChunk* const face = faceme.templateFace.get();
    context.importer.facemes.push_back(std::move(faceme));
    context.attachFlag = false;
    return face;
}

Chunk* readMaterial(RecordContext& context) {
    MatChunk* const material = newChunk<MatChunk>();
    if (!material)
        return nullptr;
    material->setStringAttr(tokShader, tokTexture, true);
    if (IdChunk* const id = material->idKid())
        id->setIdText(context.importer.textureMaterialId(context.importer.materialCount));
    ++context.importer.materialCount;
    return material;
}

Chunk* readNode(RecordContext&) { return newChunk<NodeChunk>(); }

Chunk* readBone(RecordContext& context) {
    std::string boneName;
    if (!readText(context, boneName))
        return nullptr;
    NodeChunk* const node = newChunk<NodeChunk>();
    if (!node)
        return nullptr;
    node->setStringAttr(tokName, StringToken(boneName), true);
    node->setStringAttr(StringToken("isbone"), tokTrue, true);
    // The counter is incremented after its value is taken, so the first bone gets num 0.
    node->setNumberAttr(StringToken("num"), static_cast<float>(context.importer.boneCount++), true);
    return node;
}

Chunk* readTranslate(RecordContext& context) {
    const Tallix::cVector3 translation = readVector(context.loader);
    if (auto* const node = dynamic_cast<NodeChunk*>(context.parent))
        context.importer.transformOf(node).translation = translation;
    return nullptr;
}

Chunk* readRotate(RecordContext& context) {
    Tallix::cQuaternion rotation;
    rotation.x = readFloat(context.loader);
    rotation.y = readFloat(context.loader);
    rotation.z = readFloat(context.loader);
    rotation.w = readFloat(context.loader);
    if (auto* const node = dynamic_cast<NodeChunk*>(context.parent)) {
        OvmTransform& entry = context.importer.transformOf(node);
        // Each Rotate record is multiplied onto the stored rotation in order, so several of them
        // compose.
        entry.rotation = entry.rotation * rotation;
    }
    return nullptr;
}

Chunk* readScale(RecordContext& context) {
    const Tallix::cVector3 scale = readVector(context.loader);
    if (auto* const node = dynamic_cast<NodeChunk*>(context.parent))
        context.importer.transformOf(node).scale = scale;
    return nullptr;
}

// The k-th Bone Bind below a vertex list holds the weights of its vertex k.
Chunk* readBoneBind(RecordContext& context) {
    OvmImporter& importer = context.importer;
    // The indices are reset first, so that without a current vertex list the Weighting records
    // that follow are dropped.
    importer.currentBind = -1;
    importer.currentList = -1;
    if (importer.currentVertexList) {
        auto found = std::find_if(importer.boneBinds.begin(), importer.boneBinds.end(),
                                  [&](const auto& entry) { return entry.first == importer.currentVertexList; });
        if (found == importer.boneBinds.end()) {
            importer.boneBinds.emplace_back(importer.currentVertexList, std::vector<OvmWeightList>());
            found = importer.boneBinds.end() - 1;
        }
        found->second.emplace_back();
        // Positions are kept rather than iterators, so later emplace_back calls on either vector
        // do not leave them dangling.
        importer.currentBind = static_cast<int32_t>(found - importer.boneBinds.begin());
        importer.currentList = static_cast<int32_t>(found->second.size()) - 1;
    }
    context.attachFlag = false;
    // The parent is returned and attachFlag cleared, so no chunk is attached for the record.
    return context.parent;
}

// Weights before any Bone Bind have no vertex to belong to and are dropped.
Chunk* readWeighting(RecordContext& context) {
    std::string bone;
    // The bone name and weight are read even when they will be dropped, so the stream stays in
    // step.
    if (!readText(context, bone))
        return nullptr;
    const float weight = readFloat(context.loader);
    OvmImporter& importer = context.importer;
    if (importer.currentBind >= 0)
        importer.boneBinds[static_cast<size_t>(importer.currentBind)]
            .second[static_cast<size_t>(importer.currentList)]
            .emplace_back(bone, weight);
    context.attachFlag = false;
    return context.parent;
}

Chunk* readSkeleton(RecordContext& context) {
    context.importer.skeleton = true;
    context.attachFlag = false;
    return context.parent;
}

Chunk* readWeightsList(RecordContext& context) {
    context.attachFlag = false;
    return context.parent;
}

Chunk* readUnknown(RecordContext& context) {
    auto* const chunk = new UnknownChunk(makeChunkTag("OVM"));
    // The whole remaining payload is kept as raw bytes. A short read releases the chunk and fails
    // the record.
    const int32_t size = bytesLeft(context.loader);
    if (size > 0) {
        std::vector<uint8_t> data(static_cast<size_t>(size));
        if (context.loader->read(data.data(), size) != size) {
            chunk->release();
            return failData(context, "short data");
        }
        chunk->setData(std::move(data));
    }
    // The record's name is kept in the "ovmname" attribute.
    chunk->setStringAttr(StringToken("ovmname"), StringToken(context.name), true);
    return chunk;
}

struct HandlerEntry {
    std::string_view name;
    RecordHandler handler;
};

// Names are compared exactly and case-sensitively. "Mesh" and "Animation Clip" both produce a
// plain node, and the first three names are consumed without reading.
const HandlerEntry handlers[] = {
    {"TexturePage", ignoreRecord},
    {"Normal List", ignoreRecord},
    {"Lighting", ignoreRecord},
    {"Name", readName},
    {"Hidden", readHidden},
    {"Culling", readCulling},
    {"Log", readLog},
    {"Wrapping", readWrapping},
    {"Texture", readTexture},
    {"Blend Mode", readBlendMode},
    {"qlzCONF", readQlzConfiguration},
    {"voxCONF", readVoxConfiguration},
    {"frmCONF", readFrmConfiguration},
    {"ID", readId},
    {"Face", readFace},
    {"Vertex List", readVertexList},
    {"Texturing", readTexturing},
    {"Gourauding", readGourauding},
    {"Bezier", readBezier},
    {"Texture Curve", readTextureCurve},
    {"Box", readBox},
    {"Point", readPoint},
    {"MeshInstance", readMeshInstance},
    {"Faceme", readFaceme},
    {"Material", readMaterial},
    {"Mesh", readNode},
    {"Animation Clip", readNode},
    {"Bone", readBone},
    {"Translate", readTranslate},
    {"Rotate", readRotate},
    {"Scale", readScale},
    {"Bone Bind", readBoneBind},
    {"Weighting", readWeighting},
    {"Skeleton", readSkeleton},
    {"WeightsList", readWeightsList},
};

}  // namespace

Chunk* handleRecord(const std::string& name, Chunk* parent, Chunk* grandparent, OvmImporter& importer,
                    Loader& loader, bool& attachFlag) {
    RecordContext context{parent, grandparent, importer, loader, attachFlag, name};
    // A linear search over the table, where the first exact match wins. Unmatched names go to
    // readUnknown.
    for (const HandlerEntry& entry : handlers) {
        if (entry.name == name)
            return entry.handler(context);
    }
    return readUnknown(context);
}

OvmTransform& OvmImporter::transformOf(NodeChunk* node) {
    // transformIndex maps a node to its position in transforms, so repeated records for one node
    // share one entry.
    const auto found = transformIndex.find(node);
    if (found != transformIndex.end())
        return transforms[found->second].second;
    transformIndex.emplace(node, transforms.size());
    // The entry holds the node through a RefCount, which keeps the node alive as long as its
    // transform is stored.
    transforms.emplace_back(RefCount<NodeChunk>(node), OvmTransform());
    return transforms.back().second;
}

const std::vector<OvmWeightList>* OvmImporter::weightsOf(const VertChunk* verts) const {
    // A linear search that returns nullptr for a vertex list no Bone Bind record was given.
    for (const auto& [held, lists] : boneBinds)
        if (held.get() == verts)
            return &lists;
    return nullptr;
}

NodeChunk* OvmImporter::group(const char* name) {
    // Groups are found by name. A missing group is created with that name and kept by the
    // importer, and it is not attached to any chunk here.
    for (const auto& [groupName, node] : groups)
        if (groupName == name)
            return node.get();
    NodeChunk* const node = newChunk<NodeChunk>();
    if (!node)
        return nullptr;
    node->setStringAttr(tokName, StringToken(name), true);
    groups.emplace_back(name, RefCount<NodeChunk>(node));
    return node;
}
