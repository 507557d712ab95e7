/*
 * Implements LoadImage, which produces a new LUM rather than editing one. buildLum creates a root
 * holding, for each file name, a material, a texture naming the file, and a texture box under the
 * material that points at the texture. execute stores that root as the result before running the
 * block, and invoke hands the result back to program code.
 */
#include "malvor/witness/image/file/LoadImageWitness.h"

#include "malvor/witness/image/common/ImageWitnessAuthor.h"

#include "scene/chunks/MatChunk.h"
#include "scene/chunks/TBoxChunk.h"
#include "scene/chunks/TexChunk.h"
#include "scene/model/ChunkRegistry.h"
#include "scene/model/RootChunk.h"

LoadImageWitness::LoadImageWitness(Malvor& owner) : Witness(owner) {
    addParameter(m_filename);
    addParameter(m_wrapU);
    addParameter(m_wrapV);
}

std::unique_ptr<Witness> LoadImageWitness::create(const WitnessInfo& info) {
    return createWitness<LoadImageWitness>(info);
}

WitnessInfo LoadImageWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "LoadImage", "Creates a LUM file containing the specified images", "image",
                       imageWitnessAuthor, "LoadImage", false, false, create);
}

lumVariable LoadImageWitness::invoke(Malvor& owner, const stringListVariable& fileNames,
                                     const TypedVariable<bool>& wrapU, const TypedVariable<bool>& wrapV) {
    LoadImageWitness witness(owner);
    witness.m_filename.assign(&fileNames);
    witness.m_wrapU.assign(&wrapU);
    witness.m_wrapV.assign(&wrapV);
    witness.execute(nullptr);
    return witness.m_result;
}

void LoadImageWitness::execute(StatementList* block) {
    SectionScope scope(owner.messageOutput, StringToken(name()));
    m_result = lumVariable(buildLum());
    if (!owner.errorFlag)
        runBlock(block);
}

RefCount<RootChunk> LoadImageWitness::buildLum() const {
    const StringToken tokTrueText("true");
    RefCount<RootChunk> root = newChunk<RootChunk>();
    // An empty file list gives a root with no kids.
    for (const stringVariable& fileName : m_filename) {
        MatChunk* const material = newChunk<MatChunk>();
        material->setStringAttr(StringToken("shader"), StringToken("alphatexture"), true);
        root->addKid(material);

        TexChunk* const texture = newChunk<TexChunk>();
        texture->setFilename(fileName.value);
        // The path is kept a second time as SourceFile, so it survives a later setFilename such as
        // SaveTextures with relocate.
        texture->setStringAttr(StringToken("SourceFile"), StringToken(fileName.value), true);
        root->addKid(texture);

        TBoxChunk* const box = newChunk<TBoxChunk>();
        box->setTexture(texture);
        material->addKid(box);

        // clamp_u and clamp_v hold "true" only when wrapping is off. With wrapping on, a default
        // StringToken is stored instead.
        texture->setStringAttr(StringToken("clamp_u"), m_wrapU.value ? StringToken() : tokTrueText, true);
        texture->setStringAttr(StringToken("clamp_v"), m_wrapV.value ? StringToken() : tokTrueText, true);
    }
    return root;
}
