#pragma once

namespace Tallix {

// A function sampled at count evenly spaced bins over [0, xrange], every value scaled by frange.
// step and invStep are derived only by setRange, the constructors that take values and assignment.
class cBinCurve1D {
public:
    // Room for n bins kept in place (fixed size); count stays 0.
    explicit cBinCurve1D(int n = 0);
    cBinCurve1D(int n, const float* values);
    cBinCurve1D(const cBinCurve1D& other);
    cBinCurve1D& operator=(const cBinCurve1D& other);
    virtual ~cBinCurve1D();

    // True at once for a fixed-size curve; otherwise storage for n bins (kept when n = count).
    bool allocate(int n);
    // n bins from values (zeros for null). Refused (false) when n <= 0, when storage fails, or when
    // n exceeds the room of a fixed-size curve.
    bool set(int n, const float* values);
    // Copies count values, or count zeros when values is null.
    void setBins(const float* values);
    void setRange(float xrange, float frange);
    // Releases the bins (a fixed-size curve keeps its storage); count, invStep and ranges 0.
    void clear();
    // Linear interpolation between bins, clamped to the end bins; 0 without bins.
    float evaluate(float x) const;

    int count() const { return binCount; }
    float step() const { return binStep; }
    float invStep() const { return binInvStep; }
    float xrange() const { return xRange; }
    float frange() const { return fRange; }
    float& operator[](int i) { return bins[i]; }
    float operator[](int i) const { return bins[i]; }

    // The tweak system binds these two fields directly.
    float& xrangeField() { return xRange; }
    float& frangeField() { return fRange; }

private:
    void deriveStep();
    void release();

    int fixedSize = 0;
    int binCount = 0;
    float binStep = 0.0f;
    float binInvStep = 0.0f;
    float* bins = nullptr;
    float xRange = 0.0f;
    float fRange = 0.0f;
};

} // namespace Tallix
