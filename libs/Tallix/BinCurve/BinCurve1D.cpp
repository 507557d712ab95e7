/*
 * Stores a curve as float samples spaced evenly across [0, xRange] and evaluates it by linear
 * interpolation scaled by fRange. Storage goes through allocate, which reuses a block of the same
 * size. A curve built with a fixed size keeps its first block and never reallocates. Whenever the
 * count or xRange changes, deriveStep must run so that evaluate sees a matching step and inverse
 * step.
 */
#include "Tallix/BinCurve/BinCurve1D.h"

#include "Tallix/Main/Memory.h"

namespace Tallix {

cBinCurve1D::cBinCurve1D(int n)
{
    if (n == 0)
        return;
    if (n > 0 && allocate(n))
        fixedSize = n;
}

cBinCurve1D::cBinCurve1D(int n, const float* values)
{
    if (n > 0 && allocate(n)) {
        binCount = n;
        setBins(values);
    }
    xRange = 0.0f;
    fRange = 1.0f;
    deriveStep();
}

cBinCurve1D::cBinCurve1D(const cBinCurve1D& other) : cBinCurve1D(other.binCount, other.bins)
{
    xRange = other.xRange;
    fRange = other.fRange;
    deriveStep();
}

cBinCurve1D& cBinCurve1D::operator=(const cBinCurve1D& other)
{
    if (&other == this)
        return *this;
    // A fixed-size curve refuses a source with more bins than its room, yet still takes the
    // source's ranges below.
    if (other.binCount > 0 && (!fixedSize || other.binCount <= fixedSize) && allocate(other.binCount)) {
        binCount = other.binCount;
        setBins(other.bins);
    }
    xRange = other.xRange;
    fRange = other.fRange;
    deriveStep();
    return *this;
}

cBinCurve1D::~cBinCurve1D() { release(); }

bool cBinCurve1D::allocate(int n)
{
    if (fixedSize)
        return true;
    if (n != binCount || !bins) {
        // Reallocating goes through clear, which also zeroes the count and ranges, so callers set
        // binCount afterwards.
        if (bins)
            clear();
        bins = static_cast<float*>(TALLIX_ALLOC_ARRAY(n, sizeof(float)));
    }
    return bins != nullptr;
}

bool cBinCurve1D::set(int n, const float* values)
{
    if (n <= 0 || (fixedSize && (n > fixedSize || !bins)))
        return false;
    if (!allocate(n))
        return false;
    binCount = n;
    setBins(values);
    return true;
}

void cBinCurve1D::setBins(const float* values)
{
    for (int i = 0; i < binCount; ++i)
        bins[i] = values ? values[i] : 0.0f;
}

void cBinCurve1D::setRange(float xrange, float frange)
{
    xRange = xrange;
    fRange = frange;
    deriveStep();
}

void cBinCurve1D::clear()
{
    if (!fixedSize) {
        TALLIX_FREE(bins);
        bins = nullptr;
    }
    binCount = 0;
    binInvStep = 0.0f;
    xRange = 0.0f;
    fRange = 0.0f;
}

void cBinCurve1D::release()
{
    TALLIX_FREE(bins);
    bins = nullptr;
    binCount = 0;
    binInvStep = 0.0f;
    xRange = 0.0f;
    fRange = 0.0f;
}

void cBinCurve1D::deriveStep()
{
    // With fewer than two bins there is no interval to divide, so both steps are 0 and evaluate
    // falls back to the first bin.
    if (binCount < 2) {
        binStep = 0.0f;
        binInvStep = 0.0f;
        return;
    }
    binStep = xRange / static_cast<float>(binCount - 1);
    binInvStep = 1.0f / binStep;
}

float cBinCurve1D::evaluate(float x) const
{
    if (binCount < 1 || !bins)
        return 0.0f;
    if (binCount < 2)
        return bins[0] * fRange;
    // Limit in float before converting, so an out-of-range or infinite position stays defined.
    const float position = x * binInvStep;
    const float last = static_cast<float>(binCount - 2);
    int i = 0;
    if (position >= last)
        i = binCount - 2;
    else if (position > 0.0f)
        i = static_cast<int>(position);
    // Example: 5 bins over xRange 4 give step 1; x = 2.5 gives i = 2 and u = 0.5, the midpoint of
    // bins 2 and 3; x = 10 gives i = 3 with u clamped to 1, so bins[4].
    float u = x - static_cast<float>(i) * binStep;
    if (u < 0.0f)
        u = 0.0f;
    else if (u > binStep)
        u = binStep;
    return fRange * (bins[i] + (bins[i + 1] - bins[i]) * (binInvStep * u));
}

} // namespace Tallix
