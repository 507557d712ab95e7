#pragma once

#include <string_view>

// The numbers of the two blur techniques, apart from drawing.

// The realtime blur never draws more passes than this, whatever range a
// tweak client gives "gauss_passes".
constexpr int maxGaussPasses = 100;

// Mode text of detail textures whose blurred layers are full colour.
constexpr std::string_view fullColorMode = "full color, single channel";

// The two precalculated layers around a direction and the blend between
// them. Layer i (frame i + 1) was blurred at the angle i * pi / layerCount.
struct LerpLayers {
    int layerCount; // N: max(frames - 1, 1)
    int i0;
    int i1;
    float rotLerp;
    float angle0;
    float angle1;
};
LerpLayers lerpLayers(float direction, int frameCount);

// The frames the two layers come from: i + 1, or frame 0 for both when the
// texture has fewer than two blurred layers.
int lerpFrame(int layer, int frameCount);

// Texture coordinates of the quad's corners (top-left, top-right,
// bottom-right, bottom-left) turned by the layer's angle.
struct CornerUV {
    float u;
    float v;
};
void rotatedCorners(float angle, CornerUV corners[4]);

// R: "lerp_amount" x amount, clamped to 0..1.
float lerpBlend(float lerpAmount, float amount);

struct LerpWeights {
    float baseAmount;
    float rotAmount;
    float rotDotX;
    float rotDotY;
    float rotDotZ;
};
// Full-colour mode blends the unblurred and one blurred colour; any other
// mode reads three blur levels from blue (least), green and red (most).
LerpWeights lerpWeights(float blend, std::string_view mode);

// The mip bias of the mip-bias mode; 0 when the product is not finite.
float mipBias(float fadeAmount, float amount);

// Offset per tap: "gauss_amount" x amount, at most 3 / (width + height)
// either way; 0 when the product is not a number.
float gaussStep(float gaussAmount, float amount, float width, float height);
// "gauss_curve" as the weights use it: a negative or NaN curve counts as 0,
// so no tap outweighs a nearer one.
float boundedGaussCurve(float curve);
// "gauss_passes" bounded to 0..maxGaussPasses.
int boundedGaussPasses(int passes);
// 1 + 2 x the sum of exp(-m^2 curve) over m = 1 .. 6 passes.
float gaussTotalWeight(float curve, int passes);

// The constants of one realtime pass.
struct GaussPass {
    float uvX[6];
    float uvY[6];
    float gauss0;
    float gauss[6];
    float normalize;
    float alpha;
};
GaussPass gaussPass(int pass, float step, float direction, float curve, float totalWeight);
// The one pass drawn when "gauss_passes" allows none: the centre alone.
GaussPass unblurredPass();
