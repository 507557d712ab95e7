#pragma once

#include "scene/model/Chunk.h"
#include "scene/base/TokenSet.h"

#include <functional>

class TokenizedChunk;

// Identity of a grouped kid's shared records; ordered by address.
struct GroupKey {
    const TokenSet* set = nullptr;
    const FaceLayout* layout = nullptr;

    friend bool operator==(const GroupKey& a, const GroupKey& b) { return a.set == b.set && a.layout == b.layout; }
    friend bool operator<(const GroupKey& a, const GroupKey& b) {
        if (a.set != b.set)
            return std::less<const TokenSet*>()(a.set, b.set);
        return std::less<const FaceLayout*>()(a.layout, b.layout);
    }
};

class GroupedKidListBase {
public:
    virtual void regroup(TokenizedChunk* kid) = 0;

protected:
    ~GroupedKidListBase() = default;
};

// Base of NODE, FACE, MAT and TEX: string attributes live in a shared TokenSet.
class TokenizedChunk : public Chunk {
public:
    void setStringAttr(StringToken name, StringToken value, bool bump) override;
    const StringAttribTable* stringAttributes() const override;
    void addKid(Chunk* kid) override;

    virtual GroupKey groupKey() const { return GroupKey{m_tokenSet.get(), nullptr}; }
    const TokenSetRef& tokenSet() const { return m_tokenSet; }

    // Grouped-list bookkeeping, kept by GroupedKidList.
    GroupedKidListBase* ownerList = nullptr;
    // Key of the group the chunk sits in, held by the list's group map.
    const GroupKey* currentGroup = nullptr;
    TokenizedChunk* groupPrevious = nullptr;
    TokenizedChunk* groupNext = nullptr;

protected:
    void regroupInOwner();

    TokenSetRef m_tokenSet;
};
