/*
 * Declares the texture witness whose processTexture override sends each texture to
 * normalizeTexture. invoke forwards its arguments to invokeWith, while create and makeInfo build
 * the witness through the shared factory helpers. The constructor registers the seven parameters,
 * and normalizeTexture reads them.
 */
#pragma once

#include "malvor/witness/image/common/TextureWitness.h"

// NormalizeImageRange(lum, min=-1, max=1, offset=true, r, g, b=true, a=false):
// stretches each chosen channel of whole textures onto [min, max] and records
// the factors that undo it in "_normalize_scale_*" and "_normalize_offset_*".
class NormalizeImageRangeWitness : public TextureWitness {
public:
    using Float = TypedVariable<float>;
    using Bool = TypedVariable<bool>;

    explicit NormalizeImageRangeWitness(Malvor& owner);
    const char* name() const override { return "NormalizeImageRange"; }

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, const Float& min, const Float& max, const Bool& offset,
                       const Bool& r, const Bool& g, const Bool& b, const Bool& a);

    void normalizeTexture(TexChunk* texture);

protected:
    void processTexture(TexChunk* texture) override { normalizeTexture(texture); }

private:
    // Compared with the values measurePixelRange reports, so for INT images min and max are on the
    // byte / 255 scale.
    TypedParameter<Float> m_min{"min", "Lower bound of the output pixel range", Float(-1.0f)};
    TypedParameter<Float> m_max{"max", "Upper bound of the output pixel range", Float(1.0f)};
    // When false, channels are only scaled about zero and no _normalize_offset_* attributes are
    // written.
    TypedParameter<Bool> m_offset{"offset",
                                  "If set, pixel data will be offset to get the maximum use out of the min-max range, "
                                  "and the attributes _normalize_offset_[red|green|blue|alpha] set to the resulting "
                                  "correction factors",
                                  Bool(true)};
    TypedParameter<Bool> m_r{"r", "Should we affect the red color channel?", Bool(true)};
    TypedParameter<Bool> m_g{"g", "Should we affect the green color channel?", Bool(true)};
    TypedParameter<Bool> m_b{"b", "Should we affect the blue color channel?", Bool(true)};
    TypedParameter<Bool> m_a{"a", "Should we affect the alpha channel?", Bool(false)};
};
