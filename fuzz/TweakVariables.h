/*
 * Registers nine tweak variables through nine different add calls, each bound to a function-local
 * static so the addresses given to the registry stay valid for the whole process. The registration
 * runs in a static initialiser, so callers may call registerTweakVariables for every fuzz input
 * and only the first call registers anything.
 */
#pragma once
// A small set of tweak variables of every kind for the tweak fuzzers,
// registered once per process.
#include "tweakvar/tweakregistry.h"

#include <cstdint>

namespace fuzz {

inline void registerTweakVariables()
{
    // These statics are never reset, so values set by one input carry over into the next.
    static float amount = 1.0f;
    static int passes = 16;
    static unsigned count = 3;
    static std::uint8_t flag = 0;
    static int choice = 0;
    static int named = 0;
    static float listValues[8] = {};
    static TweakVar::FloatList list{8, 2, listValues};
    static Core::cGenString text;
    static const char* const choices[] = {"one", "two", "three", nullptr};
    static const TweakVar::StringEnumPair pairs[] = {{1, "low"}, {2, "high"}};
    // The lambda runs once, on the first call; later calls only see the stored flag.
    static const bool done = [] {
        TweakVar::addFloat("demo/fade_amount", &amount, 0.0f, 256.0f);
        TweakVar::addInt("gauss_passes", &passes, 0, 100);
        TweakVar::addUInt("demo/deep/count", &count, 0, 10);
        TweakVar::addBool("flag", &flag);
        TweakVar::addEnum("demo/choice", &choice, choices, 5);
        TweakVar::addStringEnum("named", &named, pairs, 2);
        TweakVar::addFloatList("demo/list", &list, -1.0f, 1.0f);
        TweakVar::addString("demo/text", &text);
        TweakVar::addColour("demo/colour", listValues);
        return true;
    }();
    (void)done;
}

} // namespace fuzz
