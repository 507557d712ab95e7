/*
 * Declares the SaveTextures command. Its parameters follow lum in the order dir, relocate,
 * filename, mipmaps, the order invoke passes them. The object keeps every name it hands out, so
 * names stay unique across all the textures it saves.
 */
#pragma once

#include "malvor/witness/image/common/TextureWitness.h"

#include <set>
#include <string>

// SaveTextures(lum, dir=".", relocate=false, filename="", mipmaps=true):
// every image of every visible texture to a TGA file in a directory.
class SaveTexturesWitness : public TextureWitness {
public:
    explicit SaveTexturesWitness(Malvor& owner);
    const char* name() const override { return "SaveTextures"; }

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, const stringVariable& dir,
                       const TypedVariable<bool>& relocate, const stringVariable& filename,
                       const TypedVariable<bool>& mipmaps);

    void saveTexture(TexChunk* texture);

protected:
    void processTexture(TexChunk* texture) override { saveTexture(texture); }

private:
    // Paths become relative to the working directory. An empty dir also writes there, because
    // saveTexture adds no slash in that case.
    TypedParameter<stringVariable> m_dir{"dir", "The directory to save textures into", stringVariable(".")};
    TypedParameter<TypedVariable<bool>> m_relocate{
        "relocate", "If set, the LUM file is adjusted to reference the new texture locations",
        TypedVariable<bool>(false)};
    // When this is set, every texture of the call starts from the same base, so the second texture
    // gets _2, the third _3, and so on.
    TypedParameter<stringVariable> m_filename{"filename", "Force textures to be saved to this specific filename",
                                              stringVariable("")};
    TypedParameter<TypedVariable<bool>> m_mipmaps{"mipmaps", "Should we include mipmap images?",
                                                  TypedVariable<bool>(true)};
    // Every file name this call has given out.
    std::set<std::string> m_savedNames;
};
