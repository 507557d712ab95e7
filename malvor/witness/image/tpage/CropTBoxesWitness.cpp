/*
 * Shrinks every texture box of each visible material to the smallest rectangle that still holds a
 * pixel with non-zero alpha, reading the box's texture as an integer image. Box edges are
 * converted from fractions to pixel rows and columns, and fully transparent rows and columns are
 * trimmed from each side. The result is written back as fractions. The trimmed amounts are added
 * to the box's crop_left, crop_right, crop_top and crop_bottom attributes, so repeated crops add
 * up.
 */
#include "malvor/witness/image/tpage/CropTBoxesWitness.h"

#include "malvor/witness/image/common/ImageBounds.h"
#include "malvor/witness/image/common/ImageWitnessAuthor.h"

#include "pixelgrove/template_image.h"
#include "scene/model/KidWalk.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds to the nearest pixel edge, then clamps into 0..size. For size 64, a fraction of 0.2 gives
// floor(13.3)=13, and 1.1 clamps to 64.
int pixelEdge(int size, float fraction) {
    return std::clamp(saturatingInt(std::floor(size * fraction + 0.5f)), 0, size);
}

}  // namespace

CropTBoxesWitness::CropTBoxesWitness(Malvor& owner) : Witness(owner) { addParameter(m_lum); }

std::unique_ptr<Witness> CropTBoxesWitness::create(const WitnessInfo& info) {
    return createWitness<CropTBoxesWitness>(info);
}

WitnessInfo CropTBoxesWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "CropTBoxes", "Crops zero alpha areas from the edges of texture boxes", "image/tpage",
                       imageWitnessAuthor, "CropTBoxes", false, false, create);
}

void CropTBoxesWitness::invoke(Malvor& owner, const lumVariable& lum) {
    CropTBoxesWitness witness(owner);
    witness.m_lum.assign(&lum);
    witness.execute(nullptr);
}

void CropTBoxesWitness::execute(StatementList* block) {
    SectionScope scope(owner.messageOutput, StringToken(name()));
    forEachKid<MatChunk>(
        m_lum.root(),
        [this](MatChunk* material) {
            // The box list is taken by value, so cropping walks a copy of the material's boxes.
            const std::vector<RefCount<TBoxChunk>> boxes = material->textureBoxes();
            for (const RefCount<TBoxChunk>& box : boxes)
                cropBox(box.get());
        },
        visibleCondition);
    if (!owner.errorFlag)
        runBlock(block);
}

void CropTBoxesWitness::cropBox(TBoxChunk* box) {
    TexChunk* const texture = box->texture();
    Image* const image = texture ? texture->intImage(0, 0) : nullptr;
    // Textures whose image is missing or is not IMAGE_INT are reported and left uncropped, because
    // the alpha test reads integer pixels.
    if (!image || image->type() != IMAGE_INT) {
        print("skipping a texture box without a texture image");
        return;
    }
    printVerbose("Cropping %s", texture->filename().c_str());
    const IntImage& pixels = *static_cast<const IntImage*>(image);
    const int width = image->width;
    const int height = image->height;
    // Boxes reaching outside their texture are cropped within it.
    int x0 = pixelEdge(width, box->xMin), x1 = pixelEdge(width, box->xMax);
    int y0 = pixelEdge(height, box->yMin), y1 = pixelEdge(height, box->yMax);
    printVerbose("    was: %d-%d %d-%d", x0, x1, y0, y1);

    const auto rowClear = [&](int y) {
        for (int x = x0; x < x1; ++x)
            if (pixels.pixelAddress(x, y)->a != 0)
                return false;
        return true;
    };
    const auto columnClear = [&](int x) {
        for (int y = y0; y < y1; ++y)
            if (pixels.pixelAddress(x, y)->a != 0)
                return false;
        return true;
    };
    int top = 0, bottom = 0, left = 0, right = 0;
    // Rows are trimmed before columns, so the column tests scan only the rows that remain. A fully
    // transparent box loses every row into top. columnClear then finds no rows to test, so the
    // width collapses to zero as well.
    while (y0 < y1 && rowClear(y0))
        ++y0, ++top;
    while (y0 < y1 && rowClear(y1 - 1))
        --y1, ++bottom;
    while (x0 < x1 && columnClear(x0))
        ++x0, ++left;
    while (x0 < x1 && columnClear(x1 - 1))
        --x1, ++right;

    box->setRect(float(x0) / width, float(y0) / height, float(x1) / width, float(y1) / height);
    box->bumpChangeCount();
    // Adds to any existing attribute value instead of replacing it, with each amount expressed as
    // a fraction of the texture. For example, 3 columns trimmed from a 64-wide texture adds
    // 0.046875.
    const auto grow = [box](const char* name, float amount) {
        const StringToken token(name);
        box->setNumberAttr(token, box->getNumberAttr(token) + amount, true);
    };
    grow("crop_left", float(left) / width);
    grow("crop_right", float(right) / width);
    grow("crop_top", float(top) / height);
    grow("crop_bottom", float(bottom) / height);
    printVerbose("    now: %d-%d %d-%d", x0, x1, y0, y1);
}
