#pragma once

#include "scene/model/AttribTable.h"
#include "scene/model/ChunkTag.h"
#include "scene/base/RefCount.h"
#include "scene/base/RefCounted.h"
#include "scene/base/StringToken.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

class Loader;
class SmartSaver;
class MessageOutput;
class RootChunk;
class Chunk;

using ChunkVector = std::vector<RefCount<Chunk>>;

// A call for each kid of a walk: refers to a callable that outlives it.
class KidVisitor {
public:
    template <class Visit>
        requires(!std::is_same_v<std::remove_cv_t<Visit>, KidVisitor>)
    KidVisitor(Visit& visit)
        : m_visit(&visit), m_call([](void* v, Chunk* kid) { (*static_cast<Visit*>(v))(kid); }) {}
    void operator()(Chunk* kid) const { m_call(m_visit, kid); }

private:
    void* m_visit;
    void (*m_call)(void*, Chunk*);
};

// Deepest chunk nesting that loading accepts and the recursive tree
// operations descend into.
inline constexpr int maxChunkDepth = 2000;

// A node of the scene tree.
class Chunk : public RefCounted {
public:
    Chunk();
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;
    ~Chunk() override;

    // Hides RefCounted::release: deletion of very deep trees is deferred so
    // that destroying them does not recurse without bound.
    int32_t release();

    virtual int32_t tag() const = 0;
    virtual const int32_t* kidTags() const;
    virtual const char* layoutHelp() const = 0;
    virtual const char* descriptionHelp() const = 0;
    virtual void dump(MessageOutput& out) = 0;
    virtual void load(Loader& loader) = 0;
    virtual void resolve(RootChunk* root);
    virtual void preSave(RootChunk* root);
    virtual void save(SmartSaver& saver) = 0;
    virtual bool isSaved() const;
    virtual void addKid(Chunk* kid);
    virtual void removeKid(Chunk* kid);
    virtual void getKids(ChunkVector& kids) const;
    // Visits the kids getKids lists, in its order, without holding them:
    // the visit must not add or remove kids of this chunk.
    virtual void forEachKid(KidVisitor visit) const;
    virtual void kidAdded(Chunk* kid);
    virtual void kidRemoved(Chunk* kid);
    virtual void attach();
    virtual void detach();
    virtual void setParent(Chunk* parent);
    virtual void* kidList(int32_t tag);
    virtual void setStringAttr(StringToken name, StringToken value, bool bump);
    virtual void setNumberAttr(StringToken name, float value, bool bump);
    virtual const StringAttribTable* stringAttributes() const;
    virtual const NumberAttribTable* numberAttributes() const;

    StringToken getStringAttr(StringToken name) const;
    float getNumberAttr(StringToken name) const;

    Chunk* parent() const { return m_parent; }
    int32_t changeCount() const { return m_changeCount; }
    void bumpChangeCount() { ++m_changeCount; }
    const ChunkVector& genericKids() const;

    // "TAG (n kids) (size n) {" as one message.
    void dumpHeader(MessageOutput& out, int32_t kidCount, int32_t dataSize) const;

    // Number of chunks alive in the process.
    static int32_t liveCount();

protected:
    // The kids no typed container takes, for forEachKid overrides.
    void forEachGenericKid(KidVisitor visit) const {
        if (m_rare)
            for (const RefCount<Chunk>& kid : m_rare->kids)
                visit(kid.get());
    }
    // Replaces both tables with copies of an ATTR chunk's tables.
    void takeAttributes(Chunk* attr);
    // The chunk's own tables, made on first use.
    StringAttribTable& ownStringAttrs();
    NumberAttribTable& ownNumberAttrs();

    // First, so that it fills the count's padding.
    int32_t m_changeCount = 0;
    Chunk* m_parent = nullptr;

private:
    // What most chunks of a large mesh never have: untyped kids and
    // attributes of their own.
    struct RareParts {
        ChunkVector kids;
        StringAttribTable strings;
        NumberAttribTable numbers;
    };

    RareParts& rareParts();

    std::unique_ptr<RareParts> m_rare;
};

// Bounds the recursion of tree operations at maxChunkDepth.
class ChunkDepthGuard {
public:
    ChunkDepthGuard() { ++s_depth; }
    ~ChunkDepthGuard() { --s_depth; }
    ChunkDepthGuard(const ChunkDepthGuard&) = delete;
    ChunkDepthGuard& operator=(const ChunkDepthGuard&) = delete;
    bool tooDeep() const { return s_depth > maxChunkDepth; }

private:
    static inline int s_depth = 0;
};

// Typed add and remove for a kid held by a container of the parent.
template <class Insert>
void addTypedKid(Chunk* parent, Chunk* kid, Insert insert) {
    insert();
    parent->kidAdded(kid);
    kid->setParent(parent);
}

template <class Take>
void removeTypedKid(Chunk* parent, Chunk* kid, Take take) {
    const RefCount<Chunk> hold(kid);
    kid->setParent(nullptr);
    take();
    parent->kidRemoved(kid);
}
