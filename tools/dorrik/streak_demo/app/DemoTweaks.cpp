#include "app/DemoTweaks.h"

// Registered in this order before the program starts; the first creates the
// tweak registry.
namespace DemoTweaks {

TweakVar::TweakFloat fadeAmount(175.0f, "fade_amount", 0.0f, 256.0f);
TweakVar::TweakFloat lerpAmount(30.0f, "lerp_amount", 0.0f, 100.0f);
TweakVar::TweakFloat gaussAmount(0.15f, "gauss_amount", 0.0f, 0.25f);
TweakVar::TweakFloat gaussCurve(0.00002f, "gauss_curve", 0.0f, 0.001f);
TweakVar::TweakInt gaussPasses(16, "gauss_passes", 0, 100);

} // namespace DemoTweaks
