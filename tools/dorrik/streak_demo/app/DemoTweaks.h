#pragma once

#include "tweakvar/tweakregistry.h"

// The constants of the blur technique, served over TCP while the view draws.
namespace DemoTweaks {

extern TweakVar::TweakFloat fadeAmount;
extern TweakVar::TweakFloat lerpAmount;
extern TweakVar::TweakFloat gaussAmount;
extern TweakVar::TweakFloat gaussCurve;
extern TweakVar::TweakInt gaussPasses;

} // namespace DemoTweaks
