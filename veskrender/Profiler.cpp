/*
 * When PROFILE_VESKRENDER is set, times frames with the performance counter and keeps the last 128
 * frame times in a ring. With each new frame time it prints the average of the ring's non-zero
 * entries.
 */
#include "veskrender/Profiler.h"

#include "Core/Debug.h"
#include "Core/System.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace {

constexpr int ringSize = 128;

int level = 0;
float ring[ringSize] = {};
int ringIndex = 0;
int64_t frameStart = 0;

float averageOfRing()
{
    float sum = 0.0f;
    int count = 0;
    for (const float t : ring) {
        if (t != 0.0f) {
            sum += t;
            ++count;
        }
    }
    return count ? sum / static_cast<float>(count) : 0.0f;
}

} // namespace

void initProfiler()
{
    const char* const setting = Core::environmentVariable("PROFILE_VESKRENDER");
    level = 0;
    if (setting) {
        level = std::atoi(setting);
        // A set variable that parses to 0, such as an empty or non-numeric one, still turns the
        // profiler on at level 1.
        if (level == 0)
            level = 1;
    }
    std::fill(std::begin(ring), std::end(ring), 0.0f);
    ringIndex = 0;
}

void profilerFrameStart()
{
    if (level != 0)
        frameStart = Core::performanceCounter();
}

void profilerFrameEnd()
{
    if (level != 0)
        profilerRecordFrame(static_cast<float>(Core::performanceCounter() - frameStart));
}

void profilerRecordFrame(float ticks)
{
    const float previous = ring[ringIndex];
    // ringIndex still points at the last stored frame; 100 then 150 ticks gives 0.67, which clears
    // the ring.
    const float ratio = previous > 0.01f && ticks > 0.01f ? previous / ticks : 0.0f;
    // A jump in frame time (and the very first frame) restarts the average.
    if (ratio < 0.75f || ratio > 1.25f)
        std::fill(std::begin(ring), std::end(ring), 0.0f);
    ringIndex = (ringIndex + 1) % ringSize;
    ring[ringIndex] = ticks;
    if (level >= 2)
        Core::debugPrintf("\n");
    Core::debugPrintf("%f (%f)\n", static_cast<double>(averageOfRing() * 0.0001f), static_cast<double>(ticks));
}

int profilerLevel()
{
    return level;
}
