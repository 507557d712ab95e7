#pragma once

#include "malvor/Witness.h"
#include "malvor/witness/image/common/ImageRows.h"
#include "malvor/witness/image/common/ParallelRows.h"

#include "pixelgrove/pal_image.h"
#include "scene/chunks/TexChunk.h"

#include <cstdint>

// Applies a colour edit to an INT or FLOAT image: onFloat(cVector4&) for
// FLOAT pixels, onBytes(IntColor&) for INT pixels. Other types are left alone.
template <class OnFloat, class OnBytes>
void adjustImageColours(Image* image, const OnFloat& onFloat, const OnBytes& onBytes) {
    if (!image)
        return;
    const int width = image->width;
    if (image->type() == IMAGE_INT) {
        parallelRows(image->height, width, [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                IntColor* const row = IntRows::row(*image, y);
                for (int x = 0; x < width; ++x)
                    onBytes(row[x]);
            }
        });
    } else if (image->type() == IMAGE_FLOAT) {
        parallelRows(image->height, width, [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                Tallix::cVector4* const row = FloatRows::row(*image, y);
                for (int x = 0; x < width; ++x)
                    onFloat(row[x]);
            }
        });
    }
}

// Every face and level of the texture: a palettised face has its palette
// edited once (with onFloat) and its other levels skipped; other images are
// edited as INT or FLOAT. Prints "<verb> <file>" (verbose) and a progress dot
// per level.
template <class OnFloat, class OnBytes>
void adjustTexture(Witness& command, TexChunk* texture, const char* verb, const OnFloat& onFloat,
                   const OnBytes& onBytes) {
    command.printVerbose("%s %s", verb, texture->filename().c_str());
    for (int face = 0; face < texture->faceCount(); ++face) {
        for (int layer = 0; layer < texture->layerCount(face); ++layer) {
            Image* const image = texture->image(face, layer);
            if (image) {
                // The levels of a palettised face share one palette.
                if (PalImage* const palettised = image->asPalImage()) {
                    Palette& palette = *palettised->palette();
                    for (int entry = 0; entry < palette.getCount(); ++entry)
                        onFloat(palette.colours[entry]);
                    break;
                }
                adjustImageColours(texture->editableImage(face, layer), onFloat, onBytes);
            }
            command.progress('.');
        }
    }
}
