#pragma once

#include "scene/base/TokenSet.h"

#include <cstdint>
#include <functional>

// Walks over the shared records of the scene model, in their collection's
// order (for dumps and statistics). A visit must not make or drop records.
void forEachTokenSet(const std::function<void(const TokenSet&)>& visit);

int32_t liveFaceLayouts();
void forEachFaceLayout(const std::function<void(const FaceLayout&)>& visit);
