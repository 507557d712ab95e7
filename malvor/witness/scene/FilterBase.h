#pragma once

#include "malvor/Witness.h"

#include "scene/base/RefCount.h"
#include "scene/model/Chunk.h"

#include <memory>
#include <vector>

// The common part of the filter commands: each tested chunk is either
// counted as accepted or has one string attribute changed (normally
// "hidden" set to "true"); the block runs on what is left, and deleting the
// command gives every changed chunk its previous value back.
class FilterBase : public Witness {
public:
    struct HiddenRecord {
        // Held, so a chunk the block deletes stays valid until it is restored.
        RefCount<Chunk> chunk;
        int32_t attribute = 0;
        int32_t previous = 0;
    };

    using Witness::Witness;
    void addParameters() override;
    void runBlock(StatementList* block) override;
    void undo() override;
    void execute(StatementList* block) override;

    void filterChunk(Chunk* chunk, bool hide, StringToken attribute = tokHidden, StringToken value = tokTrue);
    void printSummary(const char* typeName);

    int accepted() const { return m_accepted; }
    const std::vector<HiddenRecord>& hiddenList() const { return m_hidden; }

protected:
    // The filter's own work: read the parameters, test the chunks, summarise.
    virtual void applyFilter() = 0;
    // For the destructors of the filters: undoes when the command is done.
    void undoOnDelete();

    std::vector<HiddenRecord> m_hidden;
    int m_accepted = 0;
    TypedParameter<TypedVariable<bool>> m_lazy{
        "lazy",
        "If set, don't bother running the nested code block unless the filter matched some chunks. This can "
        "sometimes give dramatic performance gains, but can also break your scripts in unpredictable ways if you "
        "were counting on that code always being run, so use it with care!",
        TypedVariable<bool>(false)};
};

// The direct-call form of a filter: the slot's earlier filter is deleted
// (undone) and a new one of class F runs without a block, its hiding lasting
// until the slot is emptied.
template <class F, class Setup>
F* invokeFilter(Malvor& owner, std::unique_ptr<Witness>& slot, Setup setup) {
    slot.reset();
    auto filter = std::make_unique<F>(owner);
    F* const raw = filter.get();
    setup(*raw);
    slot = std::move(filter);
    raw->execute(nullptr);
    return raw;
}
