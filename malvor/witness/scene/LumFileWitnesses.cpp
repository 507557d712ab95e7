/*
 * Implements the LUM chunk commands that count, delete, loop over, read attributes of and load
 * chunks. Each command's work first gets the scene root through sceneOf, which reports "no LUM
 * file" and gives null when the value holds none. It then walks the root with chunkVisitor limited
 * to visibleChunks(), so a chunk hidden by an enclosing ForEachChunk is skipped. CountChunks,
 * DeleteChunks and ForEachChunk check the type with ChunkVisitType::check only after the walk, and
 * stop with an error when it fails. The invoke helpers run a command from program code: they fill
 * its parameters directly and call execute with no block.
 */
#include "malvor/witness/scene/LumFileWitnesses.h"

#include "scene/base/MessageOutput.h"
#include "scene/lum/LumFile.h"
#include "scene/model/ChunkRegistry.h"
#include "scene/model/ChunkVisitor.h"

namespace {

// True when at least one visible VERT chunk belongs to a NODE that has faces. The flag can only
// turn on, so one such node is enough. A VERT whose parent is not a NODE, or a scene with no VERT
// chunks, leaves it false.
bool anyVertexListInUse(RootChunk* root) {
    bool used = false;
    visitChunks<VertChunk>(root, [&](VertChunk* verts) {
        const auto* const node = dynamic_cast<const NodeChunk*>(verts->parent());
        used = used || (node && node->faces().count() > 0);
    }, visibleChunks());
    return used;
}

}  // namespace

// ---- CountChunks

CountChunksWitness::CountChunksWitness(Malvor& owner)
    : ChunkTypeWitness(owner, "The LUM file to examine", "What type of chunks should we count? (MAT, TEX, FACE, etc)") {}

void CountChunksWitness::work() {
    // Both counters are cleared first, so a missing file or a rejected type returns 0 rather than
    // a count left from an earlier run.
    m_count = 0;
    m_result.value = 0;
    RootChunk* const root = sceneOf(m_lum);
    if (!root)
        return;
    ChunkVisitType type(m_type.value);
    chunkVisitor(root, [this](Chunk*) { ++m_count; }, type, visibleChunks());
    // The walk has already run. Its count is dropped when check() rejects the type name, so the
    // result stays 0 and an error is raised.
    if (!type.check()) {
        error("Invalid CountChunks chunk type");
        return;
    }
    m_result.value = m_count;
}

// Runs the command with no nested block. Since work() cleared the result first, any error makes
// this return 0.
int CountChunksWitness::invoke(Malvor& owner, const lumVariable& lum, const std::string& type) {
    CountChunksWitness witness(owner);
    witness.m_lum.assign(lum);
    witness.m_type.value = type;
    witness.execute(nullptr);
    return witness.m_result.value;
}

WitnessInfo CountChunksWitness::makeInfo(Malvor& owner) {
    return sceneInfo<CountChunksWitness>(owner, "CountChunks",
                                         "Counts the number of visible chunks of any requested type", "lum",
                                         "CountChunks");
}

// ---- DeleteChunks

DeleteChunksWitness::DeleteChunksWitness(Malvor& owner)
    : ChunkTypeWitness(owner, "The LUM file to edit", "What type of chunks should we delete? (MAT, TEX, FACE, etc)") {}

void DeleteChunksWitness::work() {
    m_count = 0;
    RootChunk* const root = sceneOf(m_lum);
    if (!root)
        return;
    // The root has no parent to take it out of.
    if (m_type.value == "ROOT") {
        error("DeleteChunks can't delete the ROOT chunk");
        return;
    }
    // Faces index their node's vertex list: without it they cannot be saved
    // in a form that loads again.
    if (m_type.value == "VERT" && anyVertexListInUse(root)) {
        error("DeleteChunks can't delete the VERT chunk of a node with faces");
        return;
    }
    ChunkVisitType type(m_type.value);
    chunkVisitor(root, [this](Chunk* chunk) {
        // Only chunks the parent actually gave up are counted, so the verbose report gives the
        // number really removed.
        if (removeChunkFromParent(chunk))
            ++m_count;
    }, type, visibleChunks());
    if (!type.check()) {
        error("Invalid DeleteChunks chunk type");
        return;
    }
    printVerbose("deleted %d %s chunk%s", m_count, m_type.value.c_str(), pluralEnding(m_count));
}

void DeleteChunksWitness::invoke(Malvor& owner, const lumVariable& lum, const std::string& type) {
    DeleteChunksWitness witness(owner);
    witness.m_lum.assign(lum);
    witness.m_type.value = type;
    witness.execute(nullptr);
}

WitnessInfo DeleteChunksWitness::makeInfo(Malvor& owner) {
    return sceneInfo<DeleteChunksWitness>(owner, "DeleteChunks", "Deletes chunks of any requested type", "lum",
                                          "DeleteChunks");
}

// ---- ForEachChunk

ForeachChunkWitness::ForeachChunkWitness(Malvor& owner)
    : ChunkTypeWitness(owner, "LUM file containing the chunks to iterate over",
                       "Type of chunks to iterate over (MAT, TEX, etc)") {}

// Replaces the normal block run: SceneWitness::execute calls this after work() succeeds. The
// chunks are gathered here, not in work().
void ForeachChunkWitness::runBlock(StatementList* block) {
    RootChunk* const root = sceneOf(m_lum);
    if (!root)
        return;
    ChunkVisitType type(m_type.value);
    // Only visible chunks are gathered, so the last loop, which clears the hidden flag on all of
    // them, puts the scene back as it was. The whole walk ends before any flag changes.
    chunkVisitor(root, [this](Chunk* chunk) { m_chunks.emplace_back(chunk); }, type, visibleChunks());
    if (!type.check()) {
        error("Invalid ForEachChunk type");
        return;
    }
    // Every gathered chunk is hidden first, then one is shown per pass, so the block sees a single
    // chunk of the type. With MAT chunks A, B and C, pass one sees only A, pass two only B, and
    // pass three only C.
    for (const RefCount<Chunk>& chunk : m_chunks)
        setChunkHidden(chunk.get(), true);
    for (const RefCount<Chunk>& chunk : m_chunks) {
        setChunkHidden(chunk.get(), false);
        Witness::runBlock(block);
        setChunkHidden(chunk.get(), true);
        // An error in the block ends the loop, but control still reaches the final loop, so no
        // chunk is left hidden.
        if (owner.errorFlag)
            break;
    }
    for (const RefCount<Chunk>& chunk : m_chunks)
        setChunkHidden(chunk.get(), false);
}

WitnessInfo ForeachChunkWitness::makeInfo(Malvor& owner) {
    return sceneInfo<ForeachChunkWitness>(
        owner, "ForEachChunk",
        "Loops over the nested code block for each chunk of a specified type, hiding all the other chunks in "
        "turn so that the nested code only sees a single chunk during each pass",
        "lum");
}

// ---- GetNum and GetString

void ChunkAttributeReader::readTheOneChunk(const char* keyword,
                                           const std::function<void(Chunk*, StringToken)>& read) {
    m_count = 0;
    RootChunk* const root = sceneOf(m_lum);
    if (!root)
        return;
    // The attribute name comes from the var parameter and is made into a token once, for all
    // chunks.
    const StringToken attribute(m_var.value);
    ChunkVisitType type(m_type.value);
    chunkVisitor(root, [&](Chunk* chunk) {
        read(chunk, attribute);
        ++m_count;
    }, type, visibleChunks());
    // The check's answer is not acted on here. Whatever the walk matched, only a count of exactly
    // one passes the test below.
    type.check();
    // With two matching chunks, `read` has run for both, so a result holds the later chunk's value
    // and the error reads e.g. "GetNum saw 2 MAT chunks". A missing file returns earlier, without
    // this message.
    if (m_count != 1)
        error("%s saw %d %s chunks", keyword, m_count, m_type.value.c_str());
}

GetNumWitness::GetNumWitness(Malvor& owner) : ChunkAttributeReader(owner, attributeReadHelp) {}

void GetNumWitness::work() {
    // Cleared first, so no match or a missing file gives 0.0.
    m_result.value = 0.0f;
    readTheOneChunk("GetNum", [this](Chunk* chunk, StringToken attribute) {
        m_result.value = chunk->getNumberAttr(attribute);
    });
}

WitnessInfo GetNumWitness::makeInfo(Malvor& owner) {
    return sceneInfo<GetNumWitness>(owner, "GetNum", "Reads numeric chunk attributes", "lum");
}

GetStringWitness::GetStringWitness(Malvor& owner) : ChunkAttributeReader(owner, attributeReadHelp) {}

void GetStringWitness::work() {
    readTheOneChunk("GetString", [this](Chunk* chunk, StringToken attribute) {
        m_result.value = chunk->getStringAttr(attribute).text();
    });
}

WitnessInfo GetStringWitness::makeInfo(Malvor& owner) {
    return sceneInfo<GetStringWitness>(owner, "GetString", "Reads string chunk attributes", "lum");
}

// ---- LoadLUM

LoadLUMWitness::LoadLUMWitness(Malvor& owner) : SceneLoadWitness(owner) {
    addParameter(m_filename);
    addParameter(m_searchpath);
    addParameter(m_createNew);
    addParameter(m_dump);
    addParameter(m_fatalErrors);
}

void LoadLUMWitness::work() {
    MessageOutput* const dump = m_dump.value ? owner.messageOutput : nullptr;
    // The last entry is empty: the name as given.
    std::vector<std::string> folders;
    for (const stringVariable& entry : m_searchpath.items)
        folders.push_back(entry.value);
    folders.emplace_back();

    for (const std::string& folder : folders) {
        // Folder and name are joined with no separator, so an entry needs its own trailing slash.
        // Searchpath [ "a/", "b/" ] with filename "x.lum" tries "a/x.lum", then "b/x.lum", then
        // "x.lum".
        const std::string path = folder + m_filename.value;
        printVerbose("trying to load %s", path.c_str());
        // Each attempt's dump output goes in its own section, which is popped even when the load
        // fails.
        if (dump)
            dump->pushSection(tokEmpty);
        RootChunk* const root = loadLumFile(path.c_str(), dump);
        if (dump)
            dump->popSection();
        // The first path that loads wins, and later folders are not tried.
        if (root) {
            m_result = lumVariable(root);
            return;
        }
    }
    // Reached only after every path failed. An empty new root is returned and no error is raised,
    // whatever fatal_errors says.
    if (m_createNew.value) {
        print("%s not found: creating new file", m_filename.value.c_str());
        m_result = lumVariable(newChunk<RootChunk>());
        return;
    }
    if (m_fatalErrors.value)
        error("Error loading LUM file %s", m_filename.value.c_str());
}

WitnessInfo LoadLUMWitness::makeInfo(Malvor& owner) {
    return sceneInfo<LoadLUMWitness>(owner, "LoadLUM", "Loads the named LUM file, and returns a reference to it",
                                     "lum");
}
