/*
 * Implements commands that hide or show chunks of a LUM file, plus the alpha classification one of
 * them uses. LumFilter::applyFilter resolves the file's root and hands it to each command's
 * filter, which walks visible materials, textures or garbs, calls filterChunk on each with a hide
 * flag, then printSummary reports the outcome. Some filters first gather a set in one walk, such
 * as used textures or visible materials, then test a second walk against it, so the walks must run
 * in that order. Each invoke sets parameters through invokeFilter or invokeOnLum.
 */
#include "malvor/witness/scene/ChunkFilterWitnesses.h"

#include "malvor/ExpressionCondition.h"
#include "malvor/witness/scene/SceneWitness.h"

#include "pixelgrove/image.h"
#include "pixelgrove/template_image.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/TBoxChunk.h"
#include "scene/chunks/TexChunk.h"
#include "scene/model/ChunkVisitor.h"
#include "scene/model/RootChunk.h"

#include <cmath>

namespace {

// The condition each kid must pass in the visible walks shared by the forEachKid calls below.
const IteratorCondition& visible() {
    return *visibleChunks().kidCondition;
}

// A chunk counts as hidden whenever its hidden attribute holds anything other than the empty
// token.
bool isHidden(const Chunk* chunk) {
    return chunk->stringAttributes()->get(tokHidden) != tokEmpty.id();
}

// Every visible GARB of the visible faces of the visible nodes.
template <class Handler>
void forEachVisibleGarb(RootChunk* root, Handler&& handler) {
    visitChunks<GarbChunk>(root, handler, visibleChunks());
}

// The record of a filter command: category "filter", entry name equal to
// the keyword, undoable.
template <class F>
WitnessInfo filterInfo(Malvor& owner, const char* keyword, const char* description) {
    return sceneInfo<F>(owner, keyword, description, "filter", keyword, true);
}

enum class AlphaKind { Full, Zero, Fractional };

// Folds one pixel's alpha into the running state: fractional alpha gives Trans, which later pixels
// never leave; full or zero alone give Solid or Zero, and Masked once both appear. E.g. alphas
// 255, 0, 255 go None, Solid, Masked, Masked.
AlphaState nextState(AlphaState state, AlphaKind kind) {
    switch (kind) {
    case AlphaKind::Fractional:
        return AlphaState::Trans;
    case AlphaKind::Full:
        if (state == AlphaState::None)
            return AlphaState::Solid;
        return state == AlphaState::Zero ? AlphaState::Masked : state;
    case AlphaKind::Zero:
        if (state == AlphaState::None)
            return AlphaState::Zero;
        return state == AlphaState::Solid ? AlphaState::Masked : state;
    }
    return state;
}

// Exact comparisons, so 0.999 counts as fractional.
AlphaKind kindOfFloat(float alpha) {
    if (alpha == 1.0f)
        return AlphaKind::Full;
    if (alpha == 0.0f)
        return AlphaKind::Zero;
    return AlphaKind::Fractional;  // NaN included
}

}  // namespace

// A null image, one with no pixels, or one that is neither int nor a pixel image gives None.
AlphaState alphaStateOf(Image* image) {
    AlphaState state = AlphaState::None;
    if (!image)
        return state;
    if (image->type() == IMAGE_INT) {
        const auto* const ints = static_cast<const IntImage*>(image);
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                // Int alpha runs 0 to 255, so only 255 and 0 count as full and zero.
                const int alpha = ints->pixelAddress(x, y)->a;
                state = nextState(state, alpha == 255 ? AlphaKind::Full
                                         : alpha == 0 ? AlphaKind::Zero
                                                      : AlphaKind::Fractional);
            }
        return state;
    }
    const PixelImage* const pixels = image->asPixelImage();
    if (!pixels)
        return state;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            state = nextState(state, kindOfFloat(pixels->getPixel(x, y).w));
    return state;
}

// ---- the LUM-file part

LumFilter::LumFilter(Malvor& owner) : FilterBase(owner) {
    addParameter(m_lum);
}

void LumFilter::applyFilter() {
    RootChunk* const root = m_lum.root();
    // Without a root the filter is never called.
    if (!root) {
        error("no LUM file");
        return;
    }
    filter(root);
}

// ---- FilterMatByTex

FilterMatByTexWitness::FilterMatByTexWitness(Malvor& owner) : LumFilter(owner) {
    addParameter(m_all);
    addParameter(m_textureless);
    addParameters();
}

void FilterMatByTexWitness::filter(RootChunk* root) {
    forEachKid<MatChunk>(root, [this](MatChunk* material) {
        // A material with no textured box keeps this value, hidden unless textureless is set.
        bool hide = !m_textureless.value;
        bool textured = false;
        for (const RefCount<TBoxChunk>& box : material->textureBoxes()) {
            const TexChunk* const texture = box->texture();
            if (!texture)
                continue;
            // The first textured box sets the default for the mode: shown when all textures must
            // be visible, hidden when any one suffices.
            if (!textured) {
                textured = true;
                hide = !m_all.value;
            }
            // In all mode one hidden texture hides the material; in any mode one visible texture
            // shows it, and either ends the scan. E.g. with all off, a hidden then a visible
            // texture shows the material.
            if (m_all.value && isHidden(texture)) {
                hide = true;
                break;
            }
            if (!m_all.value && !isHidden(texture)) {
                hide = false;
                break;
            }
        }
        filterChunk(material, hide);
    }, visible());
    printSummary("material");
}

WitnessInfo FilterMatByTexWitness::makeInfo(Malvor& owner) {
    return filterInfo<FilterMatByTexWitness>(
        owner, "FilterMatByTex",
        "Filters material chunks, hiding any for which the associated textures are also hidden");
}

void FilterMatByTexWitness::invoke(Malvor& owner, std::unique_ptr<Witness>& slot, const lumVariable& lum, bool all,
                                   bool textureless) {
    invokeFilter<FilterMatByTexWitness>(owner, slot, [&](FilterMatByTexWitness& filter) {
        // Assigns the parameters on the instance invokeFilter supplies.
        filter.m_lum.assign(lum);
        filter.m_all.value = all;
        filter.m_textureless.value = textureless;
    });
}

// ---- FilterTexByMat

FilterTexByMatWitness::FilterTexByMatWitness(Malvor& owner) : LumFilter(owner) {
    addParameters();
}

void FilterTexByMatWitness::filter(RootChunk* root) {
    forEachKid<MatChunk>(root, [this](MatChunk* material) {
        // Boxes of every visible material mark their texture as used; this pass must finish before
        // textures are judged.
        for (const RefCount<TBoxChunk>& box : material->textureBoxes())
            if (box->texture())
                m_used.insert(box->texture());
    }, visible());
    forEachKid<TexChunk>(root, [this](TexChunk* texture) { filterChunk(texture, !m_used.count(texture)); },
                         visible());
    printSummary("texture");
}

WitnessInfo FilterTexByMatWitness::makeInfo(Malvor& owner) {
    return filterInfo<FilterTexByMatWitness>(
        owner, "FilterTexByMat",
        "Filters texture chunks, hiding any for which the associated materials are also hidden");
}

void FilterTexByMatWitness::invoke(Malvor& owner, std::unique_ptr<Witness>& slot, const lumVariable& lum) {
    invokeOnLum<FilterTexByMatWitness>(owner, slot, lum);
}

// ---- FilterGarbByMat

FilterGarbByMatWitness::FilterGarbByMatWitness(Malvor& owner) : LumFilter(owner) {
    addParameters();
}

void FilterGarbByMatWitness::filter(RootChunk* root) {
    // Only visible materials under the root go in the set, so a garb whose material is hidden,
    // elsewhere or missing is hidden.
    forEachKid<MatChunk>(root, [this](MatChunk* material) { m_visible.insert(material); }, visible());
    forEachVisibleGarb(root, [this](GarbChunk* garb) {
        const MatChunk* const material = garb->material();
        filterChunk(garb, !material || !m_visible.count(material));
    });
    printSummary("garb");
}

WitnessInfo FilterGarbByMatWitness::makeInfo(Malvor& owner) {
    return filterInfo<FilterGarbByMatWitness>(
        owner, "FilterGarbByMat", "Filters garb chunks, hiding any for which the associated materials are also hidden");
}

void FilterGarbByMatWitness::invoke(Malvor& owner, std::unique_ptr<Witness>& slot, const lumVariable& lum) {
    invokeOnLum<FilterGarbByMatWitness>(owner, slot, lum);
}

// ---- FilterGarbChannels

FilterGarbChannelsWitness::FilterGarbChannelsWitness(Malvor& owner) : LumFilter(owner) {
    addParameter(m_channels);
    addParameter(m_hide);
    addParameters();
}

void FilterGarbChannelsWitness::filter(RootChunk* root) {
    for (const stringVariable& entry : m_channels.items)
        m_layers.insert(parseLayerId(entry.value));
    forEachVisibleGarb(root, [this](GarbChunk* garb) {
        const bool named = m_layers.count(LayerId{garb->layerGroup(), garb->layerIndex()}) != 0;
        // Hides when named equals hide: with hide false the unnamed garbs go, with hide true the
        // named ones.
        filterChunk(garb, named == m_hide.value);
    });
    printSummary("garb");
}

WitnessInfo FilterGarbChannelsWitness::makeInfo(Malvor& owner) {
    return filterInfo<FilterGarbChannelsWitness>(
        owner, "FilterGarbChannels", "Filters garb chunks, removing unwanted texturing or gourauding channels");
}

void FilterGarbChannelsWitness::invoke(Malvor& owner, std::unique_ptr<Witness>& slot, const lumVariable& lum,
                                       const stringListVariable& channels, bool hide) {
    invokeFilter<FilterGarbChannelsWitness>(owner, slot, [&](FilterGarbChannelsWitness& filter) {
        filter.m_lum.assign(lum);
        filter.m_channels.assign(channels);
        filter.m_hide.value = hide;
    });
}

// ---- FilterTexByAlpha

FilterTexByAlphaWitness::FilterTexByAlphaWitness(Malvor& owner) : LumFilter(owner) {
    addParameter(m_mode);
    addParameters();
}

void FilterTexByAlphaWitness::filter(RootChunk* root) {
    // Word i sets bit i, matching the AlphaState values, so solid and masked give mask 3.
    static const char* const words[] = {"solid", "masked", "zero", "trans"};
    m_mask = 0;
    for (const stringVariable& entry : m_mode.items) {
        bool known = false;
        for (int bit = 0; bit < 4; ++bit)
            if (entry.value == words[bit]) {
                m_mask |= 1 << bit;
                known = true;
                break;
            }
        // An unknown word is reported and adds no bit.
        if (!known)
            error("Unknown alpha filter type '%s': should be solid, masked, zero, or trans", entry.value.c_str());
    }
    forEachKid<TexChunk>(root, [this](TexChunk* texture) {
        const AlphaState state = alphaStateOf(texture->pixelImage(0, 0));
        // Hidden when the state's bit is not in the mask; None is bit 4, which no word sets, so a
        // first image yielding None always hides. E.g. mask 3 with state Zero tests 3 & 4, which
        // is 0.
        filterChunk(texture, (m_mask & (1 << static_cast<int>(state))) == 0);
    }, visible());
    printSummary("texture");
}

WitnessInfo FilterTexByAlphaWitness::makeInfo(Malvor& owner) {
    return filterInfo<FilterTexByAlphaWitness>(
        owner, "FilterTexByAlpha", "Filters texture chunks, based on whether the texture contains alpha data or not");
}

void FilterTexByAlphaWitness::invoke(Malvor& owner, std::unique_ptr<Witness>& slot, const lumVariable& lum,
                                     const stringListVariable& mode) {
    invokeFilter<FilterTexByAlphaWitness>(owner, slot, [&](FilterTexByAlphaWitness& filter) {
        filter.m_lum.assign(lum);
        filter.m_mode.assign(mode);
    });
}

// ---- FilterTexByType

FilterTexByTypeWitness::FilterTexByTypeWitness(Malvor& owner) : LumFilter(owner) {
    addParameter(m_expression);
    addParameters();
}

void FilterTexByTypeWitness::filter(RootChunk* root) {
    ExpressionCondition condition(owner);
    // A condition that does not parse stops the filter before any texture is touched.
    if (!condition.parse(m_expression.value, &owner)) {
        error("Invalid filter condition '%s'", m_expression.value.c_str());
        return;
    }
    forEachKid<TexChunk>(root, [&](TexChunk* texture) {
        Image* const image = texture->image(0, 0);
        // A texture with no first image is hidden.
        bool hide = true;
        if (image) {
            const int type = image->type();
            const char* const typeName =
                type >= 0 && type < IMAGE_TYPE_COUNT ? imageTypeNames[type] : imageTypeNames[IMAGE_NONE];
            char format[256];
            StringAttribTable table;
            // The table sets type to the type name, an attribute named after the type to true, and
            // format to the image's format string, so an expression can test any of the three.
            table.set(StringToken("type").id(), StringToken(typeName).id());
            table.set(StringToken(typeName).id(), tokTrue.id());
            table.set(StringToken("format").id(), StringToken(image->getFormat(format)).id());
            hide = !condition.accepts(table);
        }
        filterChunk(texture, hide);
    }, visible());
    printSummary("texture");
}

WitnessInfo FilterTexByTypeWitness::makeInfo(Malvor& owner) {
    return filterInfo<FilterTexByTypeWitness>(owner, "FilterTexByType",
                                              "Filters texture chunks according to the Pixelgrove image format");
}

void FilterTexByTypeWitness::invoke(Malvor& owner, std::unique_ptr<Witness>& slot, const lumVariable& lum,
                                    const std::string& expression) {
    invokeFilter<FilterTexByTypeWitness>(owner, slot, [&](FilterTexByTypeWitness& filter) {
        filter.m_lum.assign(lum);
        filter.m_expression.value = expression;
    });
}
