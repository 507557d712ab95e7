/*
 * Reads and writes LUM files. A file is a 16-byte header (magic, three-digit version, revision,
 * total size) followed by one tree of records. Each record is a tag, a kid count and a payload
 * size, then the payload, then its kid records. Reading recurses through readChunkAt under a depth
 * cap and optionally dumps each record. It accepts only a RootChunk at the top that resolves
 * without any failResolve call. Writing checks depth first, then recurses, patching each size and
 * kid count afterwards and adding an ATTR record for chunks that have attributes.
 */
#include "scene/lum/LumFile.h"

#include "scene/model/AttrChunk.h"
#include "scene/model/ChunkRegistry.h"
#include "scene/lum/LumIo.h"
#include "scene/base/MessageOutput.h"
#include "scene/chunks/LogChunk.h"
#include "scene/model/RootChunk.h"

#include "oss_factory.h"
#include "oss_parasite.h"

#include "Core/Debug.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// Eight bytes of magic and version, plus the revision and total-size ints.
constexpr int headerSize = 16;
const char fileSizeLabel[] = "filesize";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a record's payload through a sub-range reader; false when the load
// ran past the record or the stream failed.
bool loadPayload(Chunk* chunk, Loader& loader, int32_t dataSize) {
    ParasiteLoader sub(&loader, dataSize, false);
    chunk->load(loader);
    sub.detach(&loader);
    return sub.error() == OSS_OK && loader.stream() && !streamFailed(loader);
}

Chunk* readChunkAt(Loader& loader, MessageOutput* dump, int32_t revision, int depth) {
    if (!loader.stream() || streamFailed(loader) || loader->bytesLeft() <= 0)
        return nullptr;
    // The cap bounds recursion on nested input; the top record is at depth 1.
    if (depth > maxChunkDepth) {
        Core::debugPrintf("LUM: chunks nest deeper than %d levels\n", maxChunkDepth);
        return nullptr;
    }
    const int32_t tag = readInt(loader);
    const int32_t kidCount = readInt(loader);
    const int32_t dataSize = readInt(loader);
    // Negative counts, or a payload longer than what remains, reject the record before any chunk
    // is created.
    if (streamFailed(loader) || kidCount < 0 || dataSize < 0 || dataSize > loader->bytesLeft())
        return nullptr;

    Chunk* const chunk = createChunk(tag);
    // Only the root receives the header's revision.
    if (auto* const root = tag == RootChunk::chunkTag ? dynamic_cast<RootChunk*>(chunk) : nullptr)
        root->setRevision(revision);
    if (dump) {
        dump->print("");
        chunk->dumpHeader(*dump, kidCount, dataSize);
    }
    if (!loadPayload(chunk, loader, dataSize)) {
        chunk->release();
        return nullptr;
    }
    if (dump) {
        dump->indent();
        const int32_t before = dump->messageCount();
        chunk->dump(*dump);
        if (dump->messageCount() == before)
            dump->print("(no chunk data)");
    }
    for (int32_t i = 0; i < kidCount; ++i) {
        Chunk* const kid = readChunkAt(loader, dump, revision, depth + 1);
        // A failed kid releases the partly built chunk and restores the dump indent, so a failure
        // anywhere yields null for the whole tree.
        if (!kid) {
            chunk->release();
            if (dump)
                dump->unindent();
            return nullptr;
        }
        chunk->addKid(kid);
    }
    if (dump) {
        dump->unindent();
        dump->print("}");
    }
    return chunk;
}

// True when the writer follows the chunk with an ATTR record of its attributes.
bool writesAttributes(Chunk* chunk) {
    // An ATTR record never gets an ATTR record of its own.
    const bool isAttr = chunk->tag() == AttrChunk::chunkTag && dynamic_cast<AttrChunk*>(chunk);
    return !isAttr && (!chunk->stringAttributes()->empty() || !chunk->numberAttributes()->empty());
}

bool writeChunkAt(Chunk* chunk, SmartSaver& saver, int depth) {
    if (depth > maxChunkDepth)
        return false;
    const bool withAttributes = writesAttributes(chunk);

    writeInt(saver, chunk->tag());
    // The kid count is patched in after the kids, so they are walked once.
    const int countPosition = saver.position();
    writeInt(saver, 0);
    const int sizePosition = saver.position();
    writeInt(saver, 0);
    const int dataStart = saver.position();
    chunk->save(saver);
    // The size counts payload bytes only; for example, three floats patch in 12.
    saver.patch32(sizePosition, static_cast<uint32_t>(saver.position() - dataStart));

    if (withAttributes) {
        AttrChunk attributes(chunk->stringAttributes(), chunk->numberAttributes());
        if (!writeChunkAt(&attributes, saver, depth + 1))
            return false;
    }
    bool written = true;
    // The ATTR record comes first among the kids and counts as one. Unsaved kids are neither
    // written nor counted, and after a failed write the remaining kids are skipped.
    int32_t savedKids = withAttributes ? 1 : 0;
    auto visit = [&](Chunk* kid) {
        if (!written || !kid->isSaved())
            return;
        written = writeChunkAt(kid, saver, depth + 1);
        ++savedKids;
    };
    chunk->forEachKid(visit);
    saver.patch32(countPosition, static_cast<uint32_t>(savedKids));
    return written;
}

// False when the records the writer would write (saved kids and ATTR
// records) nest deeper than it descends.
bool depthWithinLimit(Chunk* chunk, int depth) {
    if (depth > maxChunkDepth)
        return false;
    // As in writeChunkAt, an ATTR record sits one level below its chunk, so it can exceed the cap
    // even when the chunk itself doesn't.
    if (depth + 1 > maxChunkDepth && writesAttributes(chunk))
        return false;
    bool within = true;
    auto visit = [&](Chunk* kid) {
        if (within && kid->isSaved())
            within = depthWithinLimit(kid, depth + 1);
    };
    chunk->forEachKid(visit);
    return within;
}

// Checks "LUM\n" and three digits with "\n"; returns the version or -1.
int readHeaderVersion(Loader& loader) {
    char header[8];
    if (loader->read(header, 8) != 8 || streamFailed(loader))
        return -1;
    if (memcmp(header, "LUM\n", 4) != 0)
        return -1;
    if (!isDigit(header[4]) || !isDigit(header[5]) || !isDigit(header[6]) || header[7] != '\n')
        return -1;
    // For example, "007\n" gives 7; loadLumFile rejects 0.
    return (header[4] - '0') * 100 + (header[5] - '0') * 10 + (header[6] - '0');
}

}  // namespace

Chunk* readChunk(Loader& loader, MessageOutput* dump, int32_t revision) {
    return readChunkAt(loader, dump, revision, 1);
}

bool writeChunk(Chunk* chunk, SmartSaver& saver) { return writeChunkAt(chunk, saver, 1); }

namespace {
// Counts failResolve calls during one resolve pass; loadLumFile resets it before resolving.
int32_t s_resolveFailures = 0;
}

void failResolve(const char* message) {
    ++s_resolveFailures;
    Core::debugPrintf("LUM: %s\n", message);
}

RootChunk* loadLumFile(const char* fileName, MessageOutput* dump) {
    if (!fileName)
        return nullptr;
    ossInit();
    Loader loader(fileName);
    if (!loader.stream() || loader.error() != OSS_OK)
        return nullptr;

    const int version = readHeaderVersion(loader);
    const int32_t revision = readInt(loader);
    const int32_t totalSize = readInt(loader);
    // The total size covers the whole file, header included: a 100-byte file leaves 84 bytes after
    // the header, so its field must read 100.
    if (version < 1 || streamFailed(loader) || static_cast<int64_t>(totalSize) != loader->bytesLeft() + int64_t{headerSize})
        return nullptr;
    if (dump)
        dump->print("LUM file format %d, revision %d, size %d", version, revision, totalSize);

    Chunk* const top = readChunk(loader, dump, revision);
    if (!top)
        return nullptr;
    // Trailing bytes, a failed stream, a failed close or a top record that isn't a RootChunk each
    // discard the tree.
    const bool complete = loader->bytesLeft() == 0 && !streamFailed(loader);
    const bool closed = loader->close();
    auto* const root = dynamic_cast<RootChunk*>(top);
    if (!complete || !closed || !root) {
        top->release();
        return nullptr;
    }
    s_resolveFailures = 0;
    root->resolve(root);
    if (s_resolveFailures != 0) {
        root->release();
        return nullptr;
    }
    root->setFilename(fileName);
    root->log("Loaded %s", fileName);
    return root;
}

bool saveLumFile(RootChunk* root, const char* fileName, const char* documentName) {
    if (!root || !fileName)
        return false;
    // Checked before any file is opened.
    if (!depthWithinLimit(root, 1)) {
        Core::debugPrintf("LUM: chunks nest deeper than %d levels\n", maxChunkDepth);
        return false;
    }
    ossInit();
    const std::string recorded = documentName && *documentName ? documentName : fileName;
    SmartSaver saver(fileName);
    if (!saver.stream() || saver.error() != OSS_OK)
        return false;

    // Only a save that reaches the disk stays in the document's history.
    const std::string previousName = root->filename();
    const int32_t previousRevision = root->revision();
    LogChunk* const history = root->logKid();
    const size_t previousEntries = history ? history->entries().size() : 0;
    const auto undoBookkeeping = [&] {
        root->setFilename(previousName);
        root->setRevision(previousRevision);
        if (history)
            history->truncate(previousEntries);
    };

    root->setFilename(recorded);
    // The save entry and the bumped revision both land in the written file; undoBookkeeping takes
    // them back if writing fails.
    root->log("Saved %s", recorded.c_str());
    // preSave runs before writeChunk so chunks such as the vertex list can number their records
    // first.
    root->preSave(root);
    root->setRevision(root->revision() + 1);

    saver->write("LUM\n", 4);
    saver->write("001\n", 4);
    writeInt(saver, root->revision());
    saver.writeField(SmartField(fileSizeLabel));
    if (!writeChunk(root, saver)) {
        // A failed close discards the temporary file: the old file stays whole.
        saver->setError(OSS_INVALID_ARGUMENT);
        saver->close();
        undoBookkeeping();
        return false;
    }
    saver.label(fileSizeLabel);
    if (saver->close())
        return true;
    undoBookkeeping();
    return false;
}
