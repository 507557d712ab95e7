#include "malvor/witness/image/file/SaveTexturesWitness.h"

#include "malvor/witness/image/common/ImageWitnessAuthor.h"

#include "pixelgrove/image.h"
#include "scene/chunks/TexChunk.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace {

bool endsWithTga(const std::string& name) {
    return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".tga") == 0;
}

}  // namespace

SaveTexturesWitness::SaveTexturesWitness(Malvor& owner)
    : TextureWitness(owner, "The LUM file to save textures from") {
    addParameter(m_dir);
    addParameter(m_relocate);
    addParameter(m_filename);
    addParameter(m_mipmaps);
}

std::unique_ptr<Witness> SaveTexturesWitness::create(const WitnessInfo& info) {
    return createWitness<SaveTexturesWitness>(info);
}

WitnessInfo SaveTexturesWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "SaveTextures", "Saves textures into the given directory", "image",
                       imageWitnessAuthor, "SaveTextures", false, false, create);
}

void SaveTexturesWitness::invoke(Malvor& owner, const lumVariable& lum, const stringVariable& dir,
                                 const TypedVariable<bool>& relocate, const stringVariable& filename,
                                 const TypedVariable<bool>& mipmaps) {
    invokeWith<SaveTexturesWitness>(owner, lum, dir, relocate, filename, mipmaps);
}

void SaveTexturesWitness::saveTexture(TexChunk* texture) {
    std::string directory = m_dir.value;
    // An empty directory means the current one, not the root.
    if (!directory.empty() && directory.back() != '/' && directory.back() != '\\')
        directory += '/';
    const std::string& source = texture->filename();
    const size_t slash = source.find_last_of("/\\");
    std::string path = directory + (slash == std::string::npos ? source : source.substr(slash + 1));
    std::replace(path.begin(), path.end(), '\\', '/');

    const int faces = texture->faceCount();
    std::string first;
    for (int face = 0; face < faces; ++face) {
        const int layers = m_mipmaps.value ? texture->layerCount(face) : std::min(texture->layerCount(face), 1);
        for (int layer = 0; layer < layers; ++layer) {
            Image* const image = texture->image(face, layer);
            if (!image)
                continue;
            std::string name = m_filename.value.empty() ? path : m_filename.value;
            char suffix[32];
            if (faces > 1) {
                std::snprintf(suffix, sizeof suffix, "_%*d", faces >= 10 ? 2 : 1, face);
                name += suffix;
            }
            if (layer > 0) {
                std::snprintf(suffix, sizeof suffix, "_%02d", layer);
                name += suffix;
            }
            if (!endsWithTga(name))
                name += ".tga";
            printVerbose("saving %s", name.c_str());
            // The script goes on, but a lost file is not silent, and the
            // texture is only ever pointed at a file that was written.
            if (!image->save(name.c_str()))
                print("Error saving %s", name.c_str());
            else if (first.empty())
                first = name;
        }
    }
    if (m_relocate.value && !first.empty())
        texture->setFilename(first);
}
