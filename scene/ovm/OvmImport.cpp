/*
 * Reads an OVM model file into a new chunk tree. It checks the header's magic text, makes the root
 * and a shared colour material, then reads top-level records. Each record's data goes to
 * handleRecord, and its kids are read recursively beneath it. After the whole file has been read,
 * the post-read conversions run in a fixed order, and the root is returned with one extra
 * reference. A failure while opening, checking the header or reading gives null.
 */
#include "scene/ovm/OvmImport.h"

#include "scene/model/ChunkRegistry.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/model/IdChunk.h"
#include "scene/lum/LumIo.h"
#include "scene/ovm/OvmImporter.h"
#include "scene/model/RootChunk.h"

#include "oss_factory.h"
#include "oss_parasite.h"

#include "Core/Debug.h"

#include <cstring>

namespace {

constexpr int headerSize = 16;
// The magic's 12 bytes, NUL included, are compared; the last 4 header bytes are not checked.
const char magic[12] = {'O', 'r', 'v', 'a', 'n', 'e', 'M', 'o', 'd', 'e', 'l', '\0'};

// A temporary ID chunk supplies the text used as prefix for this import's material ids; it is
// empty when the allocation fails.
std::string freshIdText() {
    const RefCount<IdChunk> id(newChunk<IdChunk>());
    return id ? id->idText() : std::string();
}

MatChunk* makeColorMaterial(const std::string& id) {
    MatChunk* const material = newChunk<MatChunk>();
    if (!material)
        return nullptr;
    material->setStringAttr(tokShader, tokColor, true);
    if (IdChunk* const idKid = material->idKid())
        idKid->setIdText(id);
    return material;
}

bool readAllRecords(Loader& loader, RootChunk* root, OvmImporter& importer) {
    while (loader->bytesLeft() > 0) {
        // Top-level records have the root as parent, no grandparent and depth 1.
        if (!readRecord(loader, root, nullptr, importer, 1))
            return false;
    }
    return !streamFailed(loader);
}

// Runs the record's handler over its data only; false when the handler read
// past the data or the stream failed.
Chunk* handleData(const std::string& name, Chunk* parent, Chunk* grandparent, OvmImporter& importer, Loader& loader,
                  int32_t dataSize, bool& attachFlag, bool& ok) {
    auto* const sub = new ParasiteLoader(&loader, dataSize, false);
    // With no parent the handler is not run and the result is null.
    Chunk* const result = parent ? handleRecord(name, parent, grandparent, importer, loader, attachFlag) : nullptr;
    sub->detach(&loader);
    // The record succeeds only if the sub-loader reports no error and the outer stream still
    // exists and has not failed.
    ok = sub->error() == OSS_OK && loader.stream() && !streamFailed(loader);
    delete sub;
    return result;
}

}  // namespace

bool ovmIsSet(float value) { return value < garbUnmappedLimit; }

float ovmNormalised(float value) { return ovmIsSet(value) ? value : garbUnmapped; }

// Reads bytes up to a NUL, then skips padding so the name and its NUL fill a multiple of four
// bytes. It fails if the data ends before the NUL or the padding.
bool readPaddedString(Loader& loader, std::string& text) {
    text.clear();
    for (;;) {
        if (loader->bytesLeft() <= 0)
            return false;
        const uint8_t c = loader->readByte();
        if (streamFailed(loader))
            return false;
        if (c == 0)
            break;
        text.push_back(static_cast<char>(c));
    }
    // Example: "Face" plus NUL is 5 bytes, so padding is 3 - 0 = 3, making 8; "abc" plus NUL is 4
    // bytes, so padding is 0.
    const int padding = 3 - static_cast<int>(text.size() % 4);
    if (padding == 0)
        return true;
    if (loader->bytesLeft() < padding)
        return false;
    char skipped[3];
    return loader->read(skipped, padding) == padding && !streamFailed(loader);
}

// A record is a padded name, a kid count, a data size, the data, then that many kid records. Kids
// get this record's result as parent and the current parent as grandparent. The result is added to
// the parent after its kids, unless the handler cleared attachFlag.
bool readRecord(Loader& loader, Chunk* parent, Chunk* grandparent, OvmImporter& importer, int depth) {
    if (!loader.stream() || streamFailed(loader) || loader->bytesLeft() <= 0)
        return false;
    if (depth > maxChunkDepth) {
        Core::debugPrintf("OVM: records nest deeper than %d levels\n", maxChunkDepth);
        return false;
    }
    std::string name;
    if (!readPaddedString(loader, name) || loader->bytesLeft() < 8)
        return false;
    const int32_t kidCount = readInt(loader);
    const int32_t dataSize = readInt(loader);
    // Negative counts, or a data size larger than what remains, reject the record.
    if (streamFailed(loader) || kidCount < 0 || dataSize < 0 || dataSize > loader->bytesLeft())
        return false;

    bool attachFlag = true;
    bool ok = false;
    const RefCount<Chunk> result(handleData(name, parent, grandparent, importer, loader, dataSize, attachFlag, ok));
    if (!ok)
        return false;
    for (int32_t i = 0; i < kidCount; ++i) {
        // A null result still has its kids read with a null parent, so their handlers are skipped.
        if (!readRecord(loader, result.get(), parent, importer, depth + 1))
            return false;
    }
    if (parent && result && attachFlag)
        parent->addKid(result.get());
    return true;
}

RootChunk* importOvmModel(const char* fileName) {
    if (!fileName)
        return nullptr;
    ossInit();
    Loader loader(fileName);
    if (!loader.stream() || loader.error() != OSS_OK)
        return nullptr;
    char header[headerSize];
    if (loader->read(header, headerSize) != headerSize || streamFailed(loader) ||
        memcmp(header, magic, sizeof magic) != 0)
        return nullptr;

    OvmImporter importer;
    // The id base is set before any material id is built from it.
    importer.idBase = freshIdText();
    const RefCount<RootChunk> root(newChunk<RootChunk>());
    if (!root)
        return nullptr;
    // The colour material is in the tree before any record is read; addColorGarbs links it
    // directly.
    importer.colorMaterial = makeColorMaterial(importer.colorMaterialId());
    if (importer.colorMaterial)
        root->addKid(importer.colorMaterial.get());

    // On failure the local reference releases the partly built root.
    if (!readAllRecords(loader, root.get(), importer))
        return nullptr;
    loader.close();

    // Bad faces go first, so later steps only see in-range indices. convertMaterials needs the
    // counts from convertFaces, and buildBillboards runs after it so it can reuse the materials it
    // registered by filename. Billboard faces are added after convertFaces, so they are not
    // counted or given bone bindings.
    dropFacesOutsideVertexLists(root.get());
    root->resolve(root.get());
    convertCurvedFaces(importer);
    convertFaces(importer, root.get());
    convertMaterials(importer, root.get());
    weldNodes(root.get());
    buildBillboards(importer, root.get());
    attachGroups(importer, root.get());
    applyTransforms(importer);

    root->setFilename(fileName);
    root->bumpChangeCount();
    root->log("Imported %s", fileName);
    // The extra reference keeps the root alive past the local holder; the caller owns it.
    root->addRef();
    return root.get();
}
