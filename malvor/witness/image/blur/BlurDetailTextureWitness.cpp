/*
 * Implements BlurDetailTexture, which adds num directionally blurred and rotated FLOAT copies of a
 * texture's face 0 as faces 1 to num. prepare rejects bad sizes, counts and amounts, and outputs
 * that could never fit the per-call image budget. blurTexture takes budget for each texture,
 * builds a DetailBlurKernel from the four blur amounts and renders each rotation with
 * makeBlurredRotation. Faces are only replaced after every rotation has been made, so a failed
 * rotation leaves the texture's faces unchanged.
 */
#include "malvor/witness/image/blur/BlurDetailTextureWitness.h"

#include "malvor/witness/image/blur/DetailBlurKernel.h"
#include "malvor/witness/image/common/ImageBounds.h"
#include "malvor/witness/image/common/ImageWitnessAuthor.h"

#include "pixelgrove/template_image.h"
#include "scene/chunks/TexChunk.h"

#include <vector>

namespace {

// Far more rotations than any blend between neighbours can use; bounds the
// image table a script can ask for.
constexpr int maximumRotations = 1024;
// Beyond this a tap loop is longer than any texture it could blur.
constexpr int maximumBlurAmount = 65535;

}  // namespace

float detailBlurAngle(int k, int num) {
    // Face 1 gets angle 0. With num 4, face 3 gets -π/2 and face 4 gets -3π/4, so the faces span
    // half a turn; the blur samples both sides equally.
    return float(k - 1) * -3.1415927f / float(num);
}

BlurDetailTextureWitness::BlurDetailTextureWitness(Malvor& owner)
    : TextureWitness(owner, "Mesh holding the source texture") {
    for (Parameter* parameter : {&m_width, &m_height, &m_num, &m_rblur, &m_gblur, &m_bblur, &m_ablur})
        addParameter(*parameter);
}

std::unique_ptr<Witness> BlurDetailTextureWitness::create(const WitnessInfo& info) {
    return createWitness<BlurDetailTextureWitness>(info);
}

WitnessInfo BlurDetailTextureWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "BlurDetailTexture", "Precalculates directionally blurred versions of a detail texture",
                       "image/generate", imageWitnessAuthor, "BlurDetailTexture", false, false, create);
}

void BlurDetailTextureWitness::invoke(Malvor& owner, const lumVariable& lum, const Int& width, const Int& height,
                                      const Int& num, const Int& rblur, const Int& gblur, const Int& bblur,
                                      const Int& ablur) {
    invokeWith<BlurDetailTextureWitness>(owner, lum, width, height, num, rblur, gblur, bblur, ablur);
}

bool BlurDetailTextureWitness::prepare() {
    if (m_width.value < 1 || m_height.value < 1) {
        error("Output size %dx%d is less than 1x1", m_width.value, m_height.value);
        return false;
    }
    if (m_num.value < 1 || m_num.value > maximumRotations) {
        error("Number of rotations %d is outside 1 to %d", m_num.value, maximumRotations);
        return false;
    }
    // Negative amounts pass this check; DetailBlurKernel treats them as 0, which leaves that
    // channel unblurred.
    for (const Int* amount : {&m_rblur, &m_gblur, &m_bblur, &m_ablur}) {
        if (amount->value > maximumBlurAmount) {
            error("Blur amount %d is above %d", amount->value, maximumBlurAmount);
            return false;
        }
    }
    // A throwaway budget checks that one texture's rotations fit at all, so an impossible size
    // fails before any texture is touched.
    if (!CallImageBudget().take(m_num.value, m_width.value, m_height.value)) {
        error("%d blurred textures of %dx%d would take more than the %lld MiB one call may allocate", m_num.value,
              m_width.value, m_height.value, CallImageBudget::limitMiB());
        return false;
    }
    return true;
}

void BlurDetailTextureWitness::blurTexture(TexChunk* texture) {
    printVerbose("detail blurring %s", texture->filename().c_str());
    if (texture->faceCount() != 1) {
        error("Texture has %d faces!", texture->faceCount());
        return;
    }
    const RefCount<Image> source = texture->floatImage(0, 0);
    // A missing or empty source is skipped silently, because the wrapping sampler needs at least
    // one pixel.
    if (!source || source->width < 1 || source->height < 1)
        return;
    const int num = m_num.value;
    // m_budget keeps counting across textures, so a later texture of the same call can fail even
    // though it would fit on its own.
    if (!m_budget.take(num, m_width.value, m_height.value)) {
        error("Blurring %s would take this call past the %lld MiB it may allocate (%lld MiB so far)",
              texture->filename().c_str(), CallImageBudget::limitMiB(), m_budget.usedMiB());
        return;
    }
    const DetailBlurKernel kernel(m_rblur.value, m_gblur.value, m_bblur.value, m_ablur.value);
    std::vector<RefCount<Image>> rotations;
    rotations.reserve(static_cast<size_t>(num));
    for (int k = 1; k <= num; ++k) {
        printVerbose("detail rotation %d of %d", k, num);
        rotations.emplace_back(makeBlurredRotation(static_cast<const FloatImage&>(*source), m_width.value,
                                                   m_height.value, detailBlurAngle(k, num), kernel));
        if (!rotations.back()) {
            error("Can't create a %dx%d blurred texture", m_width.value, m_height.value);
            return;
        }
    }
    // Face 0 stays as the source; faces 1 to num receive the rotations, each with a single level.
    texture->setFaceCount(num + 1, true);
    for (int k = 1; k <= num; ++k) {
        texture->setLayerCount(k, 1, true);
        texture->setImage(rotations[static_cast<size_t>(k - 1)].get(), k, 0);
    }
}
