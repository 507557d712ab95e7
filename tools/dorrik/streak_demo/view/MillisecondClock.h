#pragma once

#include <functional>

// Milliseconds from a monotonic clock; tests replace it.
using MillisecondClock = std::function<int()>;

int monotonicMilliseconds();
// Replaces the clock the views read; an empty function restores the
// monotonic one. Returns the previous clock.
MillisecondClock setMillisecondClock(MillisecondClock clock);
int millisecondsNow();
