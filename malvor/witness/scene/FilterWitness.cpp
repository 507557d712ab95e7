/*
 * Implements the Filter command. applyFilter parses the expression against the owner, then visits
 * the visible chunks of the requested type under the LUM root. Each chunk the condition rejects
 * gets the chosen attribute set, and every other chunk is counted as accepted. invoke is the
 * direct-call form: it fills the parameters and runs with no block.
 */
#include "malvor/witness/scene/FilterWitness.h"

#include "malvor/ExpressionCondition.h"
#include "malvor/witness/scene/SceneWitness.h"

#include "scene/model/ChunkVisitor.h"

FilterWitness::FilterWitness(Malvor& owner) : FilterBase(owner) {
    addParameter(m_lum);
    addParameter(m_type);
    addParameter(m_expression);
    addParameter(m_var);
    addParameter(m_value);
    // Called last, so the shared lazy parameter is registered after the filter's own ones.
    addParameters();
}

void FilterWitness::applyFilter() {
    m_attribute = StringToken(m_var.value);
    m_valueToken = StringToken(m_value.value);
    RootChunk* const root = m_lum.root();
    if (!root) {
        error("no LUM file");
        return;
    }
    ExpressionCondition condition(owner);
    if (!condition.parse(m_expression.value, &owner)) {
        error("Invalid filter condition '%s'", m_expression.value.c_str());
        return;
    }
    ChunkVisitType type(m_type.value);
    chunkVisitor(root, [&](Chunk* chunk) {
        // hide is the negation of accepts: chunks matching the expression stay untouched and count
        // as accepted.
        filterChunk(chunk, !condition.accepts(*chunk->stringAttributes()), m_attribute, m_valueToken);
    }, type, visibleChunks());
    // The type is judged only after the visit, so a bad type is reported and no summary is
    // printed.
    if (!type.check()) {
        error("Invalid filter chunk type");
        return;
    }
    printSummary(m_type.value.c_str());
}

WitnessInfo FilterWitness::makeInfo(Malvor& owner) {
    return sceneInfo<FilterWitness>(owner, "Filter",
                                    "Filters chunks, hiding some of them according to a user-defined expression",
                                    "filter", "Filter", true);
}

void FilterWitness::invoke(Malvor& owner, std::unique_ptr<Witness>& slot, const lumVariable& lum,
                           const std::string& type, const std::string& expression, const std::string& var,
                           const std::string& value) {
    invokeFilter<FilterWitness>(owner, slot, [&](FilterWitness& filter) {
        filter.m_lum.assign(lum);
        filter.m_type.value = type;
        filter.m_expression.value = expression;
        filter.m_var.value = var;
        filter.m_value.value = value;
    });
}
