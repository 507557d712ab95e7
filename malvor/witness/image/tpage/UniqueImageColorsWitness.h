#pragma once

#include "malvor/witness/image/common/TextureWitness.h"

#include "Tallix/Vector/Vector4.h"

#include <set>

// Orders colours by r, g, b, a; components within 1e-6 count as equal.
struct NearColourLess {
    bool operator()(const Tallix::cVector4& a, const Tallix::cVector4& b) const;
};

// UniqueImageColors(lum) -> integer: the number of distinct colours over every
// face and level of every visible texture.
class UniqueImageColorsWitness : public TextureWitness {
public:
    explicit UniqueImageColorsWitness(Malvor& owner);
    const char* name() const override { return "UniqueImageColors"; }
    Variable* result() override { return &m_result; }

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    static int invoke(Malvor& owner, const lumVariable& lum);

protected:
    void processTexture(TexChunk* texture) override;

private:
    std::set<Tallix::cVector4, NearColourLess> m_colours;
    TypedVariable<int> m_result{0};
};
