/*
 * Holds one process-wide replaceable clock; millisecondsNow reads it and falls back to the steady
 * clock while it is empty.
 */
#include "view/MillisecondClock.h"

#include <chrono>
#include <utility>

namespace {

MillisecondClock& currentClock()
{
    // Built empty on first use, so until a clock is set every read takes the monotonic path.
    static MillisecondClock clock;
    return clock;
}

} // namespace

int monotonicMilliseconds()
{
    using namespace std::chrono;
    const auto now = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Wraps like a tick count; differences stay right across the wrap.
    return static_cast<int>(static_cast<unsigned>(now));
}

MillisecondClock setMillisecondClock(MillisecondClock clock)
{
    return std::exchange(currentClock(), std::move(clock));
}

int millisecondsNow()
{
    const MillisecondClock& clock = currentClock();
    return clock ? clock() : monotonicMilliseconds();
}
