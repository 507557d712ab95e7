/*
 * Applies a ColourAdjustment's float and byte callbacks to images and textures. adjustTexture
 * walks the faces and levels: it edits a palettised face's palette once, and hands every other
 * level to applyToImage, which splits the rows across parallelRows.
 */
#include "malvor/witness/image/adjust/ColourAdjustment.h"

#include "malvor/Witness.h"
#include "malvor/witness/image/common/ImageRows.h"
#include "malvor/witness/image/common/ParallelRows.h"

#include "pixelgrove/pal_image.h"
#include "scene/chunks/TexChunk.h"

// Null images are left as they are, as are types other than IMAGE_INT and IMAGE_FLOAT.
void ColourAdjustment::applyToImage(Image* image) const {
    if (!image)
        return;
    const int width = image->width;
    if (image->type() == IMAGE_INT) {
        // Row ranges are processed in parallel with width as the cost per row; each worker touches
        // only the rows from first up to end.
        parallelRows(image->height, width, [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                IntColor* const row = IntRows::row(*image, y);
                for (int x = 0; x < width; ++x)
                    onBytes(&row[x].r);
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

void adjustTexture(Witness& command, TexChunk* texture, const char* verb, const ColourAdjustment& adjustment) {
    command.printVerbose("%s %s", verb, texture->filename().c_str());
    for (int face = 0; face < texture->faceCount(); ++face) {
        for (int layer = 0; layer < texture->layerCount(face); ++layer) {
            Image* const image = texture->image(face, layer);
            if (image) {
                // The levels of a palettised face share one palette.
                if (PalImage* const palettised = image->asPalImage()) {
                    Palette& palette = *palettised->palette();
                    for (int entry = 0; entry < palette.getCount(); ++entry)
                        adjustment.onFloat(palette.colours[entry]);
                    // Ends this face's level loop, so the palette is edited once and no progress
                    // dot is printed for it.
                    break;
                }
                adjustment.applyToImage(texture->editableImage(face, layer));
            }
            command.progress('.');
        }
    }
}
