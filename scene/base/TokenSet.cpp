/*
 * Keeps each distinct string-attribute table and face layout once, in process-wide ordered sets,
 * behind the counted handles TokenSetRef and FaceLayoutRef. A table with one change is looked up
 * through PendingTable and PendingCursor, which merge the change into the base's pairs during
 * comparison, so the table is copied only when no equal record exists. Copying a handle raises the
 * record's count; the release that brings it to 0 erases the record from its set and deletes it.
 */
#include "scene/base/TokenSet.h"
#include "scene/base/TokenSetWalk.h"

#include <functional>
#include <set>

namespace {

using Pair = StringAttribTable::Pair;

// A table with one pending change, read as if applied, without copying.
struct PendingTable {
    // Borrowed, so it must outlive the lookup. A value of 0 means the name is removed.
    const StringAttribTable* base;
    int32_t name;
    int32_t value;
};

// Walks the pairs of a PendingTable in key order.
class PendingCursor {
public:
    // A removal is marked done at once, so the cursor never yields a pair for it.
    explicit PendingCursor(const PendingTable& view)
        : m_it(view.base->begin()), m_end(view.base->end()), m_name(view.name), m_value(view.value),
          m_changeDone(view.value == 0) {
        settle();
    }

    bool atEnd() const { return m_changeNext ? false : m_it == m_end; }
    Pair current() const { return m_changeNext ? Pair(m_name, m_value) : *m_it; }

    void advance() {
        if (m_changeNext) {
            m_changeNext = false;
            m_changeDone = true;
        } else {
            ++m_it;
        }
        settle();
    }

private:
    // The merge needs the base pairs in ascending key order. Example: base keys 2, 5, 9 with
    // change name 5 yield 2, the changed pair, 9; with change name 6 they yield 2, 5, the changed
    // pair, 9.
    void settle() {
        // The old pair of the changed name is replaced or removed.
        if (m_it != m_end && m_it->first == m_name)
            ++m_it;
        if (!m_changeDone && (m_it == m_end || m_it->first > m_name))
            m_changeNext = true;
    }

    std::vector<Pair>::const_iterator m_it;
    std::vector<Pair>::const_iterator m_end;
    int32_t m_name;
    int32_t m_value;
    bool m_changeDone;
    bool m_changeNext = false;
};

// Compares pair by pair, key before value, and returns -1, 0 or 1; a sequence that is a prefix of
// the other sorts first.
template <class A, class B>
int compareSequences(A a, B b) {
    for (;; a.advance(), b.advance()) {
        if (a.atEnd())
            return b.atEnd() ? 0 : -1;
        if (b.atEnd())
            return 1;
        const Pair pa = a.current();
        const Pair pb = b.current();
        if (pa.first != pb.first)
            return pa.first < pb.first ? -1 : 1;
        if (pa.second != pb.second)
            return pa.second < pb.second ? -1 : 1;
    }
}

class TableCursor {
public:
    explicit TableCursor(const StringAttribTable& table) : m_it(table.begin()), m_end(table.end()) {}
    bool atEnd() const { return m_it == m_end; }
    Pair current() const { return *m_it; }
    void advance() { ++m_it; }

private:
    std::vector<Pair>::const_iterator m_it;
    std::vector<Pair>::const_iterator m_end;
};

// Transparent, so the set can be searched with a PendingTable without building a TokenSet.
struct TokenSetLess {
    using is_transparent = void;
    bool operator()(const TokenSet* a, const TokenSet* b) const {
        return compareSequences(TableCursor(a->table), TableCursor(b->table)) < 0;
    }
    bool operator()(const TokenSet* a, const PendingTable& b) const {
        return compareSequences(TableCursor(a->table), PendingCursor(b)) < 0;
    }
    bool operator()(const PendingTable& a, const TokenSet* b) const {
        return compareSequences(PendingCursor(a), TableCursor(b->table)) < 0;
    }
};

std::set<TokenSet*, TokenSetLess>& tokenSets() {
    static auto* const sets = new std::set<TokenSet*, TokenSetLess>;  // lives for the process
    return *sets;
}

// A new record starts with count 0; the handle that receives it raises the count to 1.
TokenSet* findOrAdd(const PendingTable& view) {
    auto& sets = tokenSets();
    const auto found = sets.find(view);
    if (found != sets.end())
        return *found;
    auto* const created = new TokenSet;
    created->table = *view.base;
    if (view.value == 0)
        created->table.remove(view.name);
    else
        created->table.set(view.name, view.value);
    sets.insert(created);
    return created;
}

// Orders by entry count, then entry by entry on material, layer group and layer index; entries
// past count are ignored. Materials are ordered by address through std::less, which is a total
// order for any pointers.
int compareLayouts(const FaceLayout& a, const FaceLayout& b) {
    if (a.count != b.count)
        return a.count < b.count ? -1 : 1;
    for (int i = 0; i < a.count; ++i) {
        const FaceLayoutEntry& ea = a.entries[i];
        const FaceLayoutEntry& eb = b.entries[i];
        if (ea.material != eb.material)
            return std::less<const void*>()(ea.material, eb.material) ? -1 : 1;
        if (ea.layerGroup != eb.layerGroup)
            return ea.layerGroup < eb.layerGroup ? -1 : 1;
        if (ea.layerIndex != eb.layerIndex)
            return ea.layerIndex < eb.layerIndex ? -1 : 1;
    }
    return 0;
}

struct FaceLayoutLess {
    bool operator()(const FaceLayout* a, const FaceLayout* b) const { return compareLayouts(*a, *b) < 0; }
};

std::set<FaceLayout*, FaceLayoutLess>& faceLayouts() {
    static auto* const sets = new std::set<FaceLayout*, FaceLayoutLess>;
    return *sets;
}

}  // namespace

// Shares the empty table's record, creating it on first use.
TokenSetRef::TokenSetRef() : TokenSetRef(fromTable(StringAttribTable())) {}

TokenSetRef::TokenSetRef(TokenSet* set) : m_set(set) { ++m_set->refCount; }

TokenSetRef::TokenSetRef(const TokenSetRef& other) : m_set(other.m_set) { ++m_set->refCount; }

// The new reference is taken before the old one is released, so self-assignment never lets the
// count reach 0.
TokenSetRef& TokenSetRef::operator=(const TokenSetRef& other) {
    TokenSet* const old = m_set;
    m_set = other.m_set;
    ++m_set->refCount;
    release(old);
    return *this;
}

TokenSetRef::~TokenSetRef() { release(m_set); }

// The erase finds the record by its content, so it must run before the delete.
void TokenSetRef::release(TokenSet* set) {
    if (--set->refCount > 0)
        return;
    tokenSets().erase(set);
    delete set;
}

TokenSetRef TokenSetRef::withChange(const StringAttribTable& base, int32_t name, int32_t value) {
    return TokenSetRef(findOrAdd(PendingTable{&base, name, value}));
}

TokenSetRef TokenSetRef::fromTable(const StringAttribTable& table) {
    // A table changed by nothing: the pending change removes an id no table holds.
    return TokenSetRef(findOrAdd(PendingTable{&table, -1, 0}));
}

int32_t TokenSetRef::liveSets() { return static_cast<int32_t>(tokenSets().size()); }

void forEachTokenSet(const std::function<void(const TokenSet&)>& visit) {
    for (const TokenSet* set : tokenSets())
        visit(*set);
}

FaceLayoutRef::FaceLayoutRef() : FaceLayoutRef(find(FaceLayout())) {}

FaceLayoutRef::FaceLayoutRef(FaceLayout* layout) : m_layout(layout) { ++m_layout->refCount; }

FaceLayoutRef::FaceLayoutRef(const FaceLayoutRef& other) : m_layout(other.m_layout) { ++m_layout->refCount; }

FaceLayoutRef& FaceLayoutRef::operator=(const FaceLayoutRef& other) {
    FaceLayout* const old = m_layout;
    m_layout = other.m_layout;
    ++m_layout->refCount;
    release(old);
    return *this;
}

FaceLayoutRef::~FaceLayoutRef() { release(m_layout); }

void FaceLayoutRef::release(FaceLayout* layout) {
    if (--layout->refCount > 0)
        return;
    faceLayouts().erase(layout);
    delete layout;
}

// The set's key is a non-const pointer, hence the local copy for the search. The created copy
// carries content's refCount, which is reset to 0 before the handle counts it.
FaceLayoutRef FaceLayoutRef::find(const FaceLayout& content) {
    auto& layouts = faceLayouts();
    FaceLayout key = content;
    const auto found = layouts.find(&key);
    if (found != layouts.end())
        return FaceLayoutRef(*found);
    auto* const created = new FaceLayout(content);
    created->refCount = 0;
    layouts.insert(created);
    return FaceLayoutRef(created);
}

int32_t liveFaceLayouts() { return static_cast<int32_t>(faceLayouts().size()); }

void forEachFaceLayout(const std::function<void(const FaceLayout&)>& visit) {
    for (const FaceLayout* layout : faceLayouts())
        visit(*layout);
}
