/*
 * Implements the material chunk. Its payload lies in the base TokenizedChunk and in its kids, so
 * load, save and dump are empty. Texture-box kids are kept in a vector of references and the ID
 * kid in a slot; addKid, removeKid, getKids and kidList route both kinds to these stores. Garbs
 * wearing the material link into a list headed by m_firstWearer, and moving the material to a
 * different parent detaches each of them.
 */
#include "scene/chunks/MatChunk.h"

#include "scene/chunks/GarbChunk.h"
#include "scene/model/IdSlot.h"
#include "scene/chunks/TBoxChunk.h"

#include <algorithm>

namespace {
// Zero-terminated list of accepted kid tags.
const int32_t s_kidTags[] = {ChunkTag::TBOX, ChunkTag::ID, 0};
}

MatChunk::MatChunk() = default;
MatChunk::~MatChunk() = default;

const int32_t* MatChunk::kidTags() const { return s_kidTags; }

const char* MatChunk::descriptionHelp() const {
    return "Material chunks must live at the top level, directly underneath the root chunk. All the important data "
           "is contained in the attributes list and texture box kids.";
}

void MatChunk::dump(MessageOutput&) {}

void MatChunk::load(Loader&) {}

void MatChunk::save(SmartSaver&) {}

void MatChunk::preSave(RootChunk* root) {
    if (IdChunk* const id = idKid())
        id->idText();
    Chunk::preSave(root);
}

void MatChunk::addKid(Chunk* kid) {
    if (auto* const box = dynamic_cast<TBoxChunk*>(kid)) {
        // The push runs as a callback inside addTypedKid, so that helper controls when it happens.
        addTypedKid(this, kid, [&] { m_tboxes.emplace_back(box); });
        return;
    }
    if (auto* const id = dynamic_cast<IdChunk*>(kid)) {
        m_id.set(this, id);
        return;
    }
    TokenizedChunk::addKid(kid);
}

void MatChunk::removeKid(Chunk* kid) {
    if (auto* const box = dynamic_cast<TBoxChunk*>(kid)) {
        removeTypedKid(this, kid, [&] {
            const auto it = std::find(m_tboxes.begin(), m_tboxes.end(), box);
            if (it != m_tboxes.end())
                m_tboxes.erase(it);
        });
        return;
    }
    if (kid && kid == m_id.get()) {
        m_id.remove(this);
        return;
    }
    Chunk::removeKid(kid);
}

void MatChunk::getKids(ChunkVector& kids) const {
    Chunk::getKids(kids);
    for (const RefCount<TBoxChunk>& box : m_tboxes)
        kids.emplace_back(box.get());
    m_id.appendTo(kids);
}

void* MatChunk::kidList(int32_t tag) {
    if (tag == ChunkTag::TBOX)
        return &m_tboxes;
    if (tag == ChunkTag::ID)
        return &m_id;
    return nullptr;
}

void MatChunk::setParent(Chunk* parent) {
    if (m_parent && parent != m_parent)
        while (GarbChunk* const wearer = m_firstWearer)
            wearer->materialLeft();
    TokenizedChunk::setParent(parent);
}

IdChunk* MatChunk::idKid() { return obtainIdKid(this, m_id); }

std::string MatChunk::idText() {
    IdChunk* const id = idKid();
    // Empty when no ID kid is obtained.
    return id ? id->idText() : std::string();
}
