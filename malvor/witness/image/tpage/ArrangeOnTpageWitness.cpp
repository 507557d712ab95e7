/*
 * Exposes two script witnesses that pass the root of a LUM variable to a TpagePacker and store its
 * boolean return as the witness result. ArrangeOnTpage passes roundPageToPowerOfTwo,
 * noPositionRule and its force_width and force_height values. ArrangeOnTpageDXTn passes
 * roundPageForDxt, alignToDxtBlock and -1 for both sizes. Each witness runs from a script through
 * execute, or directly through the static invoke. invoke builds a temporary witness, binds the
 * arguments, executes it with no block and reads back the result.
 */
#include "malvor/witness/image/tpage/ArrangeOnTpageWitness.h"

#include "malvor/witness/image/common/ImageWitnessAuthor.h"
#include "malvor/witness/image/tpage/TpagePacker.h"

ArrangeOnTpageWitness::ArrangeOnTpageWitness(Malvor& owner) : Witness(owner) {
    addParameter(m_lum);
    addParameter(m_forceWidth);
    addParameter(m_forceHeight);
}

std::unique_ptr<Witness> ArrangeOnTpageWitness::create(const WitnessInfo& info) {
    return createWitness<ArrangeOnTpageWitness>(info);
}

WitnessInfo ArrangeOnTpageWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "ArrangeOnTpage",
                       "Attempts to arrange image regions onto a single texture page -- returns true on success",
                       "image/tpage", imageWitnessAuthor, "ArrangeOnTpage", false, false, create);
}

bool ArrangeOnTpageWitness::invoke(Malvor& owner, const lumVariable& lum, const Int& forceWidth,
                                   const Int& forceHeight) {
    ArrangeOnTpageWitness witness(owner);
    witness.m_lum.assign(&lum);
    witness.m_forceWidth.assign(&forceWidth);
    witness.m_forceHeight.assign(&forceHeight);
    witness.execute(nullptr);
    // The result is read after execute; when the LUM has no root the packer never runs and
    // m_result keeps its default of false.
    return witness.m_result.value;
}

void ArrangeOnTpageWitness::execute(StatementList* block) {
    SectionScope scope(owner.messageOutput, StringToken(name()));
    // A LUM without a root skips packing but still reaches runBlock, which runs only when the
    // owner has no error flag set.
    if (RootChunk* const root = m_lum.root()) {
        TpagePacker packer;
        m_result.value = packer.arrange(root, this, roundPageToPowerOfTwo, noPositionRule, m_forceWidth.value,
                                        m_forceHeight.value);
    }
    if (!owner.errorFlag)
        runBlock(block);
}

ArrangeOnTpageDXTnWitness::ArrangeOnTpageDXTnWitness(Malvor& owner) : Witness(owner) { addParameter(m_lum); }

std::unique_ptr<Witness> ArrangeOnTpageDXTnWitness::create(const WitnessInfo& info) {
    return createWitness<ArrangeOnTpageDXTnWitness>(info);
}

WitnessInfo ArrangeOnTpageDXTnWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "ArrangeOnTpageDXTn",
                       "Attempts to arrange image regions onto a single DXTn-sized texture page -- returns true on "
                       "success",
                       "image/tpage", imageWitnessAuthor, "ArrangeOnTpageDXTn", false, false, create);
}

bool ArrangeOnTpageDXTnWitness::invoke(Malvor& owner, const lumVariable& lum) {
    ArrangeOnTpageDXTnWitness witness(owner);
    witness.m_lum.assign(&lum);
    witness.execute(nullptr);
    return witness.m_result.value;
}

void ArrangeOnTpageDXTnWitness::execute(StatementList* block) {
    SectionScope scope(owner.messageOutput, StringToken(name()));
    if (RootChunk* const root = m_lum.root()) {
        TpagePacker packer;
        // Both sizes get -1, the same value ArrangeOnTpage's force_width and force_height default
        // to.
        m_result.value = packer.arrange(root, this, roundPageForDxt, alignToDxtBlock, -1, -1);
    }
    if (!owner.errorFlag)
        runBlock(block);
}
