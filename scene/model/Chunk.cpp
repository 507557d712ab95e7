/*
 * Gives the scene tree's base node its shared behavior: a process-wide live count, reference
 * release with bounded-depth deletion, default kid storage and attribute tables kept in a
 * RareParts block made on demand, and recursive walks. The tree walks (resolve, preSave, attach
 * and detach) use ChunkDepthGuard and stop silently below maxChunkDepth. Adding or removing a kid
 * goes through addTypedKid or removeTypedKid, which order the container change, the kidAdded or
 * kidRemoved hook, and setParent. ATTR kids are never stored; their tables are copied into this
 * chunk instead.
 */
#include "scene/model/Chunk.h"

#include "scene/model/AttrChunk.h"
#include "scene/base/MessageOutput.h"

#include <algorithm>

namespace {

int32_t s_liveChunks = 0;

// Deletion nesting and the chunks whose deletion waits for the outermost one.
int s_deleteDepth = 0;
std::vector<Chunk*>& deferredDeletes() {
    static std::vector<Chunk*>* const list = new std::vector<Chunk*>;
    return *list;
}

// A list holding one entry, 0, shared by every chunk that does not override kidTags.
const int32_t s_noKidTags[] = {0};

}  // namespace

Chunk::Chunk() { ++s_liveChunks; }

Chunk::~Chunk() { --s_liveChunks; }

int32_t Chunk::liveCount() { return s_liveChunks; }

// Deleting a chunk can release its kids inside its destructor, which nests release calls. Once
// deletes are nested maxChunkDepth deep, the next chunk is parked instead of deleted, and the
// outermost call drains the parked list. Deletes made while draining may park more chunks, and the
// same loop drains those too. For a chain 5000 deep, deletes nest to depth 2000, the next chunk is
// parked, the stack unwinds, and draining starts again from depth 1.
int32_t Chunk::release() {
    const int32_t count = dropRef();
    if (count > 0)
        return count;
    if (s_deleteDepth >= maxChunkDepth) {
        deferredDeletes().push_back(this);
        return 0;
    }
    ++s_deleteDepth;
    delete this;
    if (s_deleteDepth == 1) {
        std::vector<Chunk*>& pending = deferredDeletes();
        while (!pending.empty()) {
            Chunk* const next = pending.back();
            pending.pop_back();
            delete next;
        }
    }
    --s_deleteDepth;
    return 0;
}

const int32_t* Chunk::kidTags() const { return s_noKidTags; }

// Kids more than maxChunkDepth levels down are skipped without any error.
void Chunk::resolve(RootChunk* root) {
    const ChunkDepthGuard guard;
    if (guard.tooDeep())
        return;
    auto visit = [root](Chunk* kid) { kid->resolve(root); };
    forEachKid(visit);
}

void Chunk::preSave(RootChunk* root) {
    const ChunkDepthGuard guard;
    if (guard.tooDeep())
        return;
    auto visit = [root](Chunk* kid) { kid->preSave(root); };
    forEachKid(visit);
}

bool Chunk::isSaved() const { return true; }

// RareParts is made on first use; reads elsewhere check m_rare instead, so plain queries never
// allocate.
Chunk::RareParts& Chunk::rareParts() {
    if (!m_rare)
        m_rare = std::make_unique<RareParts>();
    return *m_rare;
}

StringAttribTable& Chunk::ownStringAttrs() { return rareParts().strings; }

NumberAttribTable& Chunk::ownNumberAttrs() { return rareParts().numbers; }

void Chunk::takeAttributes(Chunk* attr) {
    // The copies are taken before release because the ATTR chunk's table pointers can point into
    // its own RareParts, which release may free. The whole replacement counts as one change.
    ownStringAttrs() = *attr->stringAttributes();
    ownNumberAttrs() = *attr->numberAttributes();
    attr->release();
    ++m_changeCount;
}

void Chunk::addKid(Chunk* kid) {
    // The tag test is a cheap filter before dynamic_cast confirms the type. An ATTR kid is never
    // stored or given a parent, and takeAttributes drops one reference to it.
    if (kid && kid->tag() == AttrChunk::chunkTag && dynamic_cast<AttrChunk*>(kid)) {
        takeAttributes(kid);
        return;
    }
    addTypedKid(this, kid, [&] { rareParts().kids.emplace_back(kid); });
}

void Chunk::removeKid(Chunk* kid) {
    // removeTypedKid holds a reference across setParent and the erase, so the kid outlives its own
    // removal; only the first matching entry is erased.
    removeTypedKid(this, kid, [&] {
        if (!m_rare)
            return;
        ChunkVector& kids = m_rare->kids;
        const auto it = std::find(kids.begin(), kids.end(), kid);
        if (it != kids.end())
            kids.erase(it);
    });
}

void Chunk::getKids(ChunkVector& kids) const { kids = genericKids(); }

// Kids held while they are visited: a class that lists its kids its own
// way gives a walk of its own, or pays for the list.
void Chunk::forEachKid(KidVisitor visit) const {
    ChunkVector kids;
    getKids(kids);
    for (const RefCount<Chunk>& kid : kids)
        visit(kid.get());
}

// The static empty vector is never destroyed, so the returned reference stays valid for chunks
// without RareParts.
const ChunkVector& Chunk::genericKids() const {
    static const ChunkVector* const none = new ChunkVector;
    return m_rare ? m_rare->kids : *none;
}

void Chunk::kidAdded(Chunk*) { ++m_changeCount; }

void Chunk::kidRemoved(Chunk*) { ++m_changeCount; }

void Chunk::attach() {
    const ChunkDepthGuard guard;
    if (guard.tooDeep())
        return;
    ChunkVector kids;
    getKids(kids);
    for (const RefCount<Chunk>& kid : kids)
        kid->attach();
}

void Chunk::detach() {
    const ChunkDepthGuard guard;
    if (guard.tooDeep())
        return;
    ChunkVector kids;
    getKids(kids);
    for (const RefCount<Chunk>& kid : kids)
        kid->detach();
}

// detach runs while the old parent is still set and attach runs after the new one is set, so a
// move from A to B detaches the subtree and then attaches it again. The change count is bumped
// even when the parent does not change.
void Chunk::setParent(Chunk* parent) {
    if (m_parent)
        detach();
    m_parent = parent;
    if (parent)
        attach();
    ++m_changeCount;
}

void* Chunk::kidList(int32_t) { return nullptr; }

void Chunk::setStringAttr(StringToken name, StringToken value, bool bump) {
    // An empty value removes the entry instead of storing it, and removal never creates RareParts,
    // so a chunk without attributes stays without them.
    if (value.empty()) {
        if (m_rare)
            m_rare->strings.remove(name.id());
    } else {
        ownStringAttrs().set(name.id(), value.id());
    }
    if (bump)
        ++m_changeCount;
}

void Chunk::setNumberAttr(StringToken name, float value, bool bump) {
    // A value of 0.0 means absent: it removes the entry, which matches getNumberAttr reading
    // absent names as 0.0.
    if (value == 0.0f) {
        if (m_rare)
            m_rare->numbers.remove(name.id());
    } else {
        ownNumberAttrs().set(name.id(), value);
    }
    if (bump)
        ++m_changeCount;
}

const StringAttribTable* Chunk::stringAttributes() const {
    static const StringAttribTable* const none = new StringAttribTable;
    // The result is never null here, because a chunk without RareParts hands out a shared empty
    // table.
    return m_rare ? &m_rare->strings : none;
}

const NumberAttribTable* Chunk::numberAttributes() const {
    static const NumberAttribTable* const none = new NumberAttribTable;
    return m_rare ? &m_rare->numbers : none;
}

StringToken Chunk::getStringAttr(StringToken name) const {
    return StringToken::fromId(stringAttributes()->get(name.id()));
}

float Chunk::getNumberAttr(StringToken name) const { return numberAttributes()->get(name.id()); }

// With kidCount 1 and dataSize 0, the line is the tag name followed by " (1 kid) {"; with 3 and 40
// it ends in " (3 kids) (size 40) {".
void Chunk::dumpHeader(MessageOutput& out, int32_t kidCount, int32_t dataSize) const {
    std::string line = chunkTagName(tag());
    if (kidCount != 0)
        line += " (" + std::to_string(kidCount) + (kidCount == 1 ? " kid)" : " kids)");
    if (dataSize != 0)
        line += " (size " + std::to_string(dataSize) + ")";
    line += " {";
    out.print("%s", line.c_str());
}
