/*
 * Implements SaveTextures. For each visible texture it picks a base path, lists the images to
 * write and gives each a TGA name. It renumbers the base until no name clashes with one given out
 * earlier in the call. It then saves each image, reports failed writes and, with relocate, points
 * the texture at the first file written.
 */
#include "malvor/witness/image/file/SaveTexturesWitness.h"

#include "malvor/witness/image/common/ImageWitnessAuthor.h"

#include "pixelgrove/image.h"
#include "scene/chunks/TexChunk.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>
#include <vector>

namespace {

// The comparison is case-insensitive, so ".TGA" also counts and no second extension is added.
bool endsWithTga(const std::string& name) {
    return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".tga") == 0;
}

// The file of one face and level: "_%d" of the face when there are several,
// "_%02d" of a level past the first, then ".tga" unless it ends so.
std::string fileNameFor(const std::string& base, int faces, int face, int layer) {
    std::string name = base;
    char suffix[32];
    if (faces > 1) {
        // For example, with faces=6, face=3 and layer=2, the base "out/wall" gives
        // "out/wall_3_02.tga".
        std::snprintf(suffix, sizeof suffix, "_%*d", faces >= 10 ? 2 : 1, face);
        name += suffix;
    }
    if (layer > 0) {
        std::snprintf(suffix, sizeof suffix, "_%02d", layer);
        name += suffix;
    }
    if (!endsWithTga(name))
        name += ".tga";
    return name;
}

// The base with "_<number>" before the extension of its last part.
std::string numbered(const std::string& base, int number) {
    const size_t slash = base.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A dot counts only inside the last path part. So "v1.2/wall" becomes "v1.2/wall_2", while
    // "a/wall.tga" becomes "a/wall_2.tga".
    size_t dot = base.find_last_of('.');
    if (dot == std::string::npos || dot <= nameStart)
        dot = base.size();
    return base.substr(0, dot) + "_" + std::to_string(number) + base.substr(dot);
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
    // Only the last part of the source name is kept, cut at either kind of slash. Backslashes then
    // become slashes so numbered can find the directory.
    std::string path = directory + (slash == std::string::npos ? source : source.substr(slash + 1));
    std::replace(path.begin(), path.end(), '\\', '/');
    // A forced filename replaces the whole path, directory included, so dir has no effect in that
    // case.
    const std::string base = m_filename.value.empty() ? path : m_filename.value;

    struct Slot {
        int face;
        int layer;
        Image* image;
    };
    std::vector<Slot> slots;
    const int faces = texture->faceCount();
    for (int face = 0; face < faces; ++face) {
        // Without mipmaps only layer 0 of each face is taken. Null images are left out, so slots
        // may skip face or layer numbers.
        const int layers = m_mipmaps.value ? texture->layerCount(face) : std::min(texture->layerCount(face), 1);
        for (int layer = 0; layer < layers; ++layer)
            if (Image* const image = texture->image(face, layer))
                slots.push_back({face, layer, image});
    }
    if (slots.empty())
        return;
    const auto namesFrom = [&](const std::string& from) {
        std::vector<std::string> names;
        for (const Slot& slot : slots)
            names.push_back(fileNameFor(from, faces, slot.face, slot.layer));
        return names;
    };
    const auto takenEarlier = [this](const std::vector<std::string>& names) {
        return std::any_of(names.begin(), names.end(),
                           [this](const std::string& name) { return m_savedNames.count(name) != 0; });
    };
    // Textures of one base name (x/wall.tga and y/wall.tga) must not
    // overwrite each other's files.
    const std::vector<std::string> wanted = namesFrom(base);
    std::vector<std::string> names = wanted;
    // Tries base_2, base_3 and so on until none of this texture's names was given out earlier. All
    // the names move together, so the faces and levels of one texture keep a single base.
    for (int number = 2; takenEarlier(names); ++number)
        names = namesFrom(numbered(base, number));
    if (names != wanted)
        print("%s is taken by another texture: saving %s as %s", wanted.front().c_str(), source.c_str(),
              names.front().c_str());
    // Names are reserved before saving, so the name of a file that fails to write stays taken as
    // well.
    m_savedNames.insert(names.begin(), names.end());

    std::string first;
    for (size_t index = 0; index < slots.size(); ++index) {
        const std::string& name = names[index];
        printVerbose("saving %s", name.c_str());
        // The script goes on, but a lost file is not silent, and the
        // texture is only ever pointed at a file that was written.
        if (!slots[index].image->save(name.c_str()))
            print("Error saving %s", name.c_str());
        else if (first.empty())
            first = name;
    }
    // Slots run face by face and level by level, so this is the lowest face and level that saved.
    if (m_relocate.value && !first.empty())
        texture->setFilename(first);
}
