/*
 * Implements ConvertTextures. prepare turns the type name into an image-type code once per call,
 * and convertTexture converts every image of each visible texture to that code. For the two
 * palettised codes it first builds one palette from layer 0 of every face and hands it to
 * convertAll. For any other code the palette stays null.
 */
#include "malvor/witness/image/convert/ConvertTexturesWitness.h"

#include "malvor/witness/image/common/ImageWitnessAuthor.h"

#include "pixelgrove/pal_image.h"
#include "pixelgrove/palettizer.h"
#include "scene/chunks/TexChunk.h"

#include <strings.h>

ConvertTexturesWitness::ConvertTexturesWitness(Malvor& owner)
    : TextureWitness(owner, "The LUM file to convert textures from") {
    addParameter(m_type);
    addParameter(m_format);
    addParameter(m_pal);
}

std::unique_ptr<Witness> ConvertTexturesWitness::create(const WitnessInfo& info) {
    return createWitness<ConvertTexturesWitness>(info);
}

WitnessInfo ConvertTexturesWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "ConvertTextures", "Converts textures to a different format", "image",
                       imageWitnessAuthor, "ConvertTextures", false, false, create);
}

void ConvertTexturesWitness::invoke(Malvor& owner, const lumVariable& lum, const stringVariable& type,
                                    const stringVariable& format, const TypedVariable<int>& paletteColours) {
    invokeWith<ConvertTexturesWitness>(owner, lum, type, format, paletteColours);
}

bool ConvertTexturesWitness::prepare() {
    // The search is case-insensitive, and the matching index in imageTypeNames becomes the code,
    // so a name in any letter case selects the same type.
    for (int code = 0; code < IMAGE_TYPE_COUNT; ++code) {
        if (strcasecmp(imageTypeNames[code], m_type.value.c_str()) == 0) {
            m_typeCode = code;
            return true;
        }
    }
    error("Unknown image type '%s'", m_type.value.c_str());
    return false;
}

void ConvertTexturesWitness::convertTexture(TexChunk* texture) {
    const char* const fileName = texture->filename().c_str();
    RefCount<Palette> palette;
    if (m_typeCode == IMAGE_PAL4 || m_typeCode == IMAGE_PAL8) {
        print("palettizing %s", fileName);
        Palettizer palettizer;
        bool added = false;
        for (int face = 0; face < texture->faceCount(); ++face)
            if (const Image* const image = texture->editableImage(face, 0))
                added = palettizer.addImage(image) || added;
        // If no addImage call returned true, no palette is made and convertAll receives null.
        if (added) {
            // A pal of 0 or below means the type's full size. For example, PAL4 with pal=0 asks
            // for 16 colours, while PAL8 with pal=40 asks for 40.
            const int fallback = m_typeCode == IMAGE_PAL4 ? 16 : 256;
            palette = palettizer.makePalette(m_pal.value > 0 ? m_pal.value : fallback, 7);
        }
    }
    print("converting %s", fileName);
    texture->convertAll(m_typeCode, m_format.value.c_str(), palette.get());
}
