/*
 * Scans a texture sheet for rectangles outlined in one exact RGB colour and turns each rectangle
 * into either a new texture box on a material or a separate image face of the texture. With
 * cubemap or volume set, execute visits every visible texture and makes faces. Otherwise it visits
 * each visible material with exactly one texture box that has a texture, adds one box per
 * rectangle and then removes the original. A cube map needs exactly six rectangles, reordered from
 * a horizontal cross. A volume needs a power-of-two count; any other count leaves one empty face.
 */
#include "malvor/witness/image/tpage/BoxifyImagesWitness.h"

#include "malvor/witness/image/common/ImageWitnessAuthor.h"
#include "malvor/witness/image/common/TextureWitness.h"

#include "pixelgrove/image_factory.h"
#include "scene/model/ChunkRegistry.h"
#include "scene/model/KidWalk.h"

#include <vector>

namespace {

struct FoundBox {
    int x, y, w, h;
};

// The order that turns a horizontal cross (+Y above -X +Z +X -Z, -Y below)
// into +X, -X, +Y, -Y, +Z, -Z.
constexpr int crossFaceOrder[6] = {3, 1, 0, 5, 2, 4};

// Used when the face count does not fit the cube map or volume shape, leaving one face with no
// image.
void resetToEmptyFace(TexChunk* texture) {
    texture->setFaceCount(1, false);
    texture->setImage(nullptr, 0, 0);
}

}  // namespace

BoxifyImagesWitness::BoxifyImagesWitness(Malvor& owner) : Witness(owner) {
    for (Parameter* parameter : std::initializer_list<Parameter*>{&m_lum, &m_boxr, &m_boxg, &m_boxb, &m_cubemap,
                                                                  &m_volume})
        addParameter(*parameter);
}

std::unique_ptr<Witness> BoxifyImagesWitness::create(const WitnessInfo& info) {
    return createWitness<BoxifyImagesWitness>(info);
}

WitnessInfo BoxifyImagesWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "BoxifyImages",
                       "Splits a material chunk into multiple chunks referring to boxed parts of a texture",
                       "image/tpage", imageWitnessAuthor, "BoxifyImages", false, false, create);
}

void BoxifyImagesWitness::invoke(Malvor& owner, const lumVariable& lum, const Float& boxr, const Float& boxg,
                                 const Float& boxb, const Bool& cubemap, const Bool& volume) {
    BoxifyImagesWitness witness(owner);
    witness.m_lum.assign(&lum);
    witness.m_boxr.assign(&boxr);
    witness.m_boxg.assign(&boxg);
    witness.m_boxb.assign(&boxb);
    witness.m_cubemap.assign(&cubemap);
    witness.m_volume.assign(&volume);
    witness.execute(nullptr);
}

void BoxifyImagesWitness::execute(StatementList* block) {
    SectionScope scope(owner.messageOutput, StringToken(name()));
    RootChunk* const root = m_lum.root();
    if (m_cubemap.value || m_volume.value) {
        forEachKid<TexChunk>(root, [this](TexChunk* texture) { boxify(nullptr, texture); }, visibleCondition);
    } else {
        forEachKid<MatChunk>(
            root,
            [this](MatChunk* material) {
                if (material->textureBoxes().size() != 1)
                    return;
                // The single old box is replaced: boxify first adds one box per found rectangle,
                // and only then is the original removed.
                const RefCount<TBoxChunk> earlier = material->textureBoxes()[0];
                if (!earlier->texture())
                    return;
                boxify(material, earlier->texture());
                material->removeKid(earlier.get());
            },
            visibleCondition);
    }
    if (!owner.errorFlag)
        runBlock(block);
}

void BoxifyImagesWitness::boxify(MatChunk* material, TexChunk* texture) {
    print("boxifying %s", texture->filename().c_str());
    Image* const editable = texture->editableImage(0, 0);
    // sheet holds its own reference to the original image, because making faces replaces face 0
    // with the first box while later faces are still copied from the sheet.
    const RefCount<Image> sheet(editable);
    PixelImage* const pixels = editable ? editable->asPixelImage() : nullptr;
    if (!pixels) {
        print("    can't cast to generic image, failed to load?");
        return;
    }
    const int width = sheet->width;
    const int height = sheet->height;
    const float boxr = m_boxr.value, boxg = m_boxg.value, boxb = m_boxb.value;
    // Exact float equality on red, green and blue only; alpha is ignored, so an outline pixel must
    // match the box colour exactly.
    const auto isBoxColour = [&](int x, int y) {
        const Tallix::cVector4 colour = pixels->getPixel(x, y);
        return colour.x == boxr && colour.y == boxg && colour.z == boxb;
    };

    std::vector<FoundBox> found;
    for (int y = 1; y < height; ++y) {
        for (int x = 1; x < width; ++x) {
            // The top-left inside pixel of a box is a non-outline pixel with outline directly to
            // its left and directly above it. Starting both loops at 1 keeps x-1 and y-1 inside
            // the image.
            if (isBoxColour(x, y) || !isBoxColour(x - 1, y) || !isBoxColour(x, y - 1))
                continue;
            // Width and height are measured only along the first row and column, up to the next
            // outline pixel or the image edge. For example, outline columns at x=10 and x=15 give
            // a box at x=11 with w=4.
            int w = 0;
            while (x + w < width && !isBoxColour(x + w, y))
                ++w;
            int h = 0;
            while (y + h < height && !isBoxColour(x, y + h))
                ++h;
            printVerbose("found %dx%d box at %d,%d", w, h, x, y);
            found.push_back({x, y, w, h});
        }
    }

    const bool asFaces = m_cubemap.value || m_volume.value;
    for (size_t n = 0; n < found.size(); ++n) {
        const FoundBox& box = found[n];
        if (asFaces) {
            // Face n receives one layer and a copy of box n at that box's own size, so faces
            // follow scan order: rows top to bottom, then left to right.
            texture->setFaceCount(int(n) + 1, true);
            texture->setLayerCount(int(n), 1, true);
            Image* const face = createImage(sheet->type(), box.w, box.h, nullptr, nullptr, 0);
            if (face)
                copyImage(sheet.get(), face, box.x, box.y, 0, 0, box.w, box.h);
            texture->setImage(face, int(n), 0);
            continue;
        }
        TBoxChunk* const tbox = newChunk<TBoxChunk>();
        tbox->setTexture(texture);
        // Edges are stored as fractions of the sheet. For example, a 4x3 box at 11,6 on a 64x32
        // sheet becomes 0.171875,0.1875 to 0.234375,0.28125.
        tbox->setRect(float(box.x) / width, float(box.y) / height, float(box.x + box.w) / width,
                      float(box.y + box.h) / height);
        tbox->bumpChangeCount();
        material->addKid(tbox);
    }

    const int count = int(found.size());
    if (m_cubemap.value) {
        setStringAttribute(texture, "_cubemap", "true");
        if (count != 6) {
            print("eeek, cubemap got %d faces!", count);
            resetToEmptyFace(texture);
            return;
        }
        // All six images are gathered before any are set, since setting faces in place would
        // overwrite images not yet read. Face i takes scanned box crossFaceOrder[i], so +X comes
        // from box 3, the middle-row box right of +Z.
        std::vector<RefCount<Image>> faces;
        for (int face = 0; face < 6; ++face)
            faces.emplace_back(texture->image(face, 0));
        for (int face = 0; face < 6; ++face)
            texture->setImage(faces[crossFaceOrder[face]].get(), face, 0);
    } else if (m_volume.value) {
        setStringAttribute(texture, "_volume", "true");
        // A volume keeps its slices only for a power-of-two count, for example 8; a count of 6
        // resets it to one empty face.
        if (!isPowerOfTwo(count)) {
            print("eeek, volume texture got %d faces!", count);
            resetToEmptyFace(texture);
        }
    }
}
