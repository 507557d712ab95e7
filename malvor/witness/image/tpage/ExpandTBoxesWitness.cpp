/*
 * Copies each visible texture box of each visible material into its own new float texture,
 * surrounded by padding in a fill colour, and points the box at the whole new texture. execute
 * validates and resolves the four paddings once. expandBox then builds and fills each image,
 * copies the box pixels in and adds the new texture under the root. It also rescales the box's
 * crop attributes into fractions of the new texture. invoke binds its arguments to the parameters
 * by position.
 */
#include "malvor/witness/image/tpage/ExpandTBoxesWitness.h"

#include "malvor/witness/image/common/ImageBounds.h"
#include "malvor/witness/image/common/ImageRows.h"
#include "malvor/witness/image/common/ImageWitnessAuthor.h"

#include "pixelgrove/image_factory.h"
#include "scene/model/ChunkRegistry.h"
#include "scene/model/KidWalk.h"

ExpandTBoxesWitness::ExpandTBoxesWitness(Malvor& owner) : Witness(owner) {
    // This registration order sets the parameter indexes that invoke fills by position, so both
    // lists must stay in the same order.
    for (Parameter* parameter : std::initializer_list<Parameter*>{&m_lum, &m_padLeft, &m_padRight, &m_padTop,
                                                                  &m_padBottom, &m_colR, &m_colG, &m_colB, &m_colA})
        addParameter(*parameter);
}

std::unique_ptr<Witness> ExpandTBoxesWitness::create(const WitnessInfo& info) {
    return createWitness<ExpandTBoxesWitness>(info);
}

WitnessInfo ExpandTBoxesWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "ExpandTBoxes",
                       "Expands texture boxes, padding with zero alpha (or specified color), into individual textures",
                       "image/tpage", imageWitnessAuthor, "ExpandTBoxes", false, false, create);
}

void ExpandTBoxesWitness::invoke(Malvor& owner, const lumVariable& lum, const Int& padLeft, const Int& padRight,
                                 const Int& padTop, const Int& padBottom, const Float& r, const Float& g,
                                 const Float& b, const Float& a) {
    ExpandTBoxesWitness witness(owner);
    const Variable* const values[] = {&lum, &padLeft, &padRight, &padTop, &padBottom, &r, &g, &b, &a};
    for (size_t slot = 0; slot < std::size(values); ++slot)
        witness.parameters[slot]->variable()->assign(values[slot]);
    witness.execute(nullptr);
}

void ExpandTBoxesWitness::execute(StatementList* block) {
    SectionScope scope(owner.messageOutput, StringToken(name()));
    // pad_left is copied to the pads left at -1, so it must be a padding itself.
    bool padsValid = true;
    if (m_padLeft.value < 0) {
        error("pad_left of %d is not a padding", m_padLeft.value);
        padsValid = false;
    }
    // The other pads accept -1, meaning "same as pad_left"; lower values are errors. Any invalid
    // pad skips expansion entirely.
    for (const TypedParameter<Int>* pad : {&m_padRight, &m_padTop, &m_padBottom}) {
        if (pad->value < -1) {
            error("%s of %d is not a padding (-1 means the same as pad_left)", pad->name().c_str(),
                  pad->value);
            padsValid = false;
        }
    }
    if (padsValid) {
        // The parameter values themselves are rewritten, so expandBox reads resolved pads. For
        // example, pad_left 2 with pad_top -1 makes pad_top 2.
        for (TypedParameter<Int>* pad : {&m_padRight, &m_padTop, &m_padBottom})
            if (pad->value == -1)
                pad->value = m_padLeft.value;
        RootChunk* const root = m_lum.root();
        forEachKid<MatChunk>(
            root,
            [this, root](MatChunk* material) {
                forEachKid<TBoxChunk>(material, [this, root](TBoxChunk* box) { expandBox(root, box); },
                                      visibleCondition);
            },
            visibleCondition);
    }
    if (!owner.errorFlag)
        runBlock(block);
}

void ExpandTBoxesWitness::expandBox(RootChunk* root, TBoxChunk* box) {
    TexChunk* const texture = box->texture();
    const Image* const source = texture ? texture->editableImage(0, 0) : nullptr;
    if (!source) {
        print("skipping a texture box without a texture image");
        return;
    }
    const int sw = source->width;
    const int sh = source->height;
    const int w = box->pixelWidth();
    const int h = box->pixelHeight();
    const int left = m_padLeft.value, right = m_padRight.value, top = m_padTop.value, bottom = m_padBottom.value;
    // Sizes are summed as long long so large paddings cannot overflow int before fitsImageBounds
    // checks them. For example, a 30x20 box with all pads 2 gives 34x24.
    const long long nw = static_cast<long long>(left) + w + right;
    const long long nh = static_cast<long long>(top) + h + bottom;
    Image* const expanded =
        fitsImageBounds(nw, nh) ? createImage(IMAGE_FLOAT, int(nw), int(nh), nullptr, nullptr, 0) : nullptr;
    if (!expanded) {
        print("skipping a %dx%d texture box that pads to %lldx%lld", w, h, nw, nh);
        return;
    }
    const Tallix::cVector4 fill(m_colR.value, m_colG.value, m_colB.value, m_colA.value);
    for (int y = 0; y < int(nh); ++y) {
        Tallix::cVector4* const row = FloatRows::row(*expanded, y);
        // Every pixel, padding included, gets the fill colour before the box pixels are copied
        // over the middle.
        std::fill(row, row + nw, fill);
    }
    // The source origin is the box's top-left corner rounded to the nearest pixel, and it is
    // placed at left,top in the new image.
    copyClipped(source, expanded, saturatingInt(sw * box->xMin + 0.5f), saturatingInt(sh * box->yMin + 0.5f), left,
                top, w, h);

    TexChunk* const generated = newChunk<TexChunk>();
    generated->setFilename("!!! generated texture !!!");
    generated->setFaceCount(1, false);
    generated->setLayerCount(0, 1, false);
    generated->setImage(expanded, 0, 0);
    root->addKid(generated);

    box->setTexture(generated);
    // The box now spans all of the new texture, padding included.
    box->setRect(0.0f, 0.0f, 1.0f, 1.0f);
    box->bumpChangeCount();
    const auto move = [box](const char* name, int sourceSize, int pad, long long newSize) {
        const StringToken token(name);
        // Turns a crop fraction of the old texture into pixels, subtracts the padding now added on
        // that side, and divides by the new size. For example, crop_left 0.05 on a 100-wide source
        // with pad 2 in a 34-wide image gives (5-2)/34, about 0.088.
        box->setNumberAttr(token, (sourceSize * box->getNumberAttr(token) - pad) / float(newSize), true);
    };
    move("crop_left", sw, left, nw);
    move("crop_right", sw, right, nw);
    move("crop_top", sh, top, nh);
    move("crop_bottom", sh, bottom, nh);
}
