// Frame profiler, switched on by "PROFILE_VESKRENDER": times every frame
// from beginFrame to endFrame and prints the running average.
#pragma once

void initProfiler();
void profilerFrameStart();
void profilerFrameEnd();
// Records one frame time in performance-counter ticks and prints the report.
void profilerRecordFrame(float ticks);
// 0 when the profiler is off.
int profilerLevel();
