/*
 * Implements a chunk that names another LUM file. Its only payload is the filename string, which
 * load and save read and write, and its ID kid is kept in a dedicated slot rather than the base
 * kid list. addKid and removeKid divert ID chunks to that slot, and getKids appends the slot after
 * the base kids. Setting the filename or the root bumps the change count.
 */
#include "scene/chunks/FileChunk.h"

#include "scene/model/IdSlot.h"
#include "scene/lum/LumIo.h"
#include "scene/base/MessageOutput.h"
#include "scene/model/RootChunk.h"

namespace {
// Zero-terminated list of accepted kid tags; only ID kids.
const int32_t s_kidTags[] = {ChunkTag::ID, 0};
}

FileChunk::FileChunk() = default;
FileChunk::~FileChunk() = default;

const int32_t* FileChunk::kidTags() const { return s_kidTags; }

const char* FileChunk::descriptionHelp() const {
    return "File chunks nest one LUM file inside another. At the top level the nested file shares the parent's "
           "coordinate system and acts as a layer of the same data; inside a node it inherits the node's local "
           "coordinate system (mesh instances).";
}

void FileChunk::dump(MessageOutput& out) { out.print("Filename: %s", m_filename.c_str()); }

void FileChunk::load(Loader& loader) { readString(loader, m_filename); }

void FileChunk::save(SmartSaver& saver) { writeString(saver, m_filename); }

void FileChunk::preSave(RootChunk* root) {
    // Asks for the ID text before Chunk::preSave runs, so the ID kid settles its text ahead of the
    // save walk over the kids.
    if (IdChunk* const id = idKid())
        id->idText();
    Chunk::preSave(root);
}

void FileChunk::addKid(Chunk* kid) {
    if (auto* const id = dynamic_cast<IdChunk*>(kid)) {
        m_id.set(this, id);
        return;
    }
    Chunk::addKid(kid);
}

void FileChunk::removeKid(Chunk* kid) {
    // A null kid, or one other than the slot's, falls through to the base removal.
    if (kid && kid == m_id.get()) {
        m_id.remove(this);
        return;
    }
    Chunk::removeKid(kid);
}

void FileChunk::getKids(ChunkVector& kids) const {
    Chunk::getKids(kids);
    m_id.appendTo(kids);
}

void* FileChunk::kidList(int32_t tag) { return tag == ChunkTag::ID ? &m_id : nullptr; }

RootChunk* FileChunk::root() { return m_root.get(); }

void FileChunk::setRoot(RootChunk* root) {
    m_root = root;
    ++m_changeCount;
}

void FileChunk::setFilename(std::string filename) {
    m_filename = std::move(filename);
    ++m_changeCount;
}

IdChunk* FileChunk::idKid() { return obtainIdKid(this, m_id); }
