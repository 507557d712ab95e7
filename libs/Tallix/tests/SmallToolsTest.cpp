/*
 * Tests small standalone tools: a curve that interpolates linearly between evenly spaced bins, a
 * sine lookup table, a lookup that welds near-equal 3D points onto one index, a 30-bit linear
 * congruential generator with its mulMod30 helper, and a PID controller. Most expectations are
 * worked out by hand. The controller is instead compared step by step with PidModel, a
 * double-precision model defined in this file.
 */
#include "Tallix/BinCurve/BinCurve1D.h"
#include "Tallix/Main/PidController.h"
#include "Tallix/Main/Random.h"
#include "Tallix/Main/SinTable.h"
#include "Tallix/Vector/Vector3Lut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

using namespace Tallix;

TEST(TallixBinCurve, EvaluatesBetweenBins)
{
    const float values[3] = {0, 1, 4};
    cBinCurve1D curve(3, values);
    // Three bins over an x range of 2 are spaced 2 / (3 − 1) = 1 apart, and the second argument
    // scales the values (1 here, so they stay unchanged).
    curve.setRange(2, 1);
    EXPECT_FLOAT_EQ(curve.step(), 1);
    struct Case {
        float x, y;
    };
    // x = 1.5 lies halfway between bins 1 and 2, giving (1 + 4) / 2 = 2.5. Inputs outside [0, 2]
    // clamp to the end bins, so -1 gives 0 and 9 gives 4.
    const Case cases[] = {{0.5f, 0.5f}, {1.5f, 2.5f}, {2, 4}, {-1, 0}, {9, 4}, {0, 0}, {1, 1}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(curve.evaluate(c.x), c.y) << c.x;
    curve.setRange(2, 10);
    // With a value scale of 10, the same point gives 2.5 × 10 = 25. A huge x still clamps to the
    // last bin: 4 × 10 = 40.
    EXPECT_FLOAT_EQ(curve.evaluate(1.5f), 25);
    EXPECT_FLOAT_EQ(curve.evaluate(1e30f), 40);

    const float three = 3;
    cBinCurve1D single(1, &three);
    single.setRange(5, 2);
    // A single bin has no spacing, so the curve is the constant 3 × 2 = 6 at any x.
    EXPECT_FLOAT_EQ(single.evaluate(-3), 6);
    EXPECT_FLOAT_EQ(single.evaluate(100), 6);

    const cBinCurve1D copy(curve);
    EXPECT_FLOAT_EQ(copy.evaluate(1.5f), 25);
    cBinCurve1D assigned;
    assigned = curve;
    // Assignment carries the ranges as well: 0.5 × 10 = 5.
    EXPECT_FLOAT_EQ(assigned.evaluate(0.5f), 5);
    EXPECT_EQ(cBinCurve1D().evaluate(1), 0.0f); // no bins
}

TEST(TallixBinCurve, SetKeepsOrResetsStorage)
{
    const float values[3] = {0, 1, 4};
    cBinCurve1D curve(3, values);
    curve.setRange(2, 1);
    const float same[3] = {2, 2, 2};
    // Setting the same bin count keeps both ranges, so xrange stays 2 and the constant values give
    // 2 anywhere.
    ASSERT_TRUE(curve.set(3, same));
    EXPECT_FLOAT_EQ(curve.xrange(), 2);
    EXPECT_FLOAT_EQ(curve.evaluate(1.2f), 2);

    const float other[2] = {5, 6};
    // A different count resets both ranges to zero, so evaluate returns 0 until setRange is called
    // again.
    ASSERT_TRUE(curve.set(2, other));
    EXPECT_EQ(curve.count(), 2);
    EXPECT_EQ(curve.xrange(), 0);
    EXPECT_EQ(curve.frange(), 0);
    EXPECT_EQ(curve.evaluate(0.5f), 0);
    curve.setRange(1, 1);
    // One unit over two bins puts 0.5 halfway, giving (5 + 6) / 2 = 5.5.
    EXPECT_FLOAT_EQ(curve.evaluate(0.5f), 5.5f);

    // A null array still sizes the curve, with its bins reading zero. A count of zero is refused.
    ASSERT_TRUE(curve.set(4, nullptr));
    EXPECT_EQ(curve[3], 0.0f);
    EXPECT_FALSE(curve.set(0, values));
}

TEST(TallixBinCurve, FixedSizeRefusesMoreBins)
{
    // A curve created with a size starts with a count of 0.
    cBinCurve1D fixed(4);
    EXPECT_EQ(fixed.count(), 0);
    const float values[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(fixed.set(4, values));
    fixed.setRange(3, 1);
    // Four bins over a range of 3 are 1 apart, so 2.5 falls halfway between 3 and 4.
    EXPECT_FLOAT_EQ(fixed.evaluate(2.5f), 3.5f);
    ASSERT_TRUE(fixed.set(2, values));
    EXPECT_EQ(fixed.count(), 2);
    // Six bins exceed the fixed size of 4: the call is refused and the count stays 2.
    EXPECT_FALSE(fixed.set(6, values));
    EXPECT_EQ(fixed.count(), 2);

    cBinCurve1D larger(6, values);
    fixed = larger; // refused bins, ranges still copied
    EXPECT_EQ(fixed.count(), 2);

    // A cleared fixed curve keeps its storage and takes bins again.
    fixed.clear();
    EXPECT_EQ(fixed.count(), 0);
    ASSERT_TRUE(fixed.set(3, values));
    fixed.setRange(2, 1);
    // A range of 2 over three bins puts x = 2 on the last bin, whose value is 3.
    EXPECT_FLOAT_EQ(fixed.evaluate(2), 3);
}

TEST(TallixSinTable, WithinOneStepOfSin)
{
    initSinTable();
    initSinTable(); // the first table is released (the leak checker would see it otherwise)
    const float pi = std::numbers::pi_v<float>;
    EXPECT_NEAR(tableSin(pi / 2), 1, 1e-6f);
    EXPECT_NEAR(tableSin(-pi / 2), -1, 1e-6f);
    EXPECT_EQ(tableCos(0), 1.0f);
    EXPECT_EQ(tableSin(0), 0.0f);
    EXPECT_NEAR(tableCos(pi), -1, 1e-6f);
    EXPECT_NEAR(tableSin(2 * pi), 0, 1e-3f);

    // Within one table step everywhere; within the interpolation error over the first turn.
    const double step = 1.0 / sinTableScale;
    for (float x = -20.0f; x < 20.0f; x += 0.0173f) {
        // Linear interpolation with spacing h errs by at most h²/8, since |sin''| ≤ 1. The extra
        // 3e-7 allows for float rounding. Beyond the first turn the test asks only for one full
        // step.
        const double bound = std::fabs(x) < 2 * pi ? step * step / 8 + 3e-7 : step;
        EXPECT_NEAR(tableSin(x), std::sin(static_cast<double>(x)), bound) << x;
        EXPECT_NEAR(tableCos(x), std::cos(static_cast<double>(x)), bound) << x;
        // Shifting by one turn must land within one step of the unshifted value.
        EXPECT_NEAR(tableSin(x + 2 * pi), tableSin(x), step) << x;
    }
    // Far turns wrap without overflowing the index.
    EXPECT_LE(std::fabs(tableSin(1e9f)), 1.0f);
    EXPECT_LE(std::fabs(tableCos(-3e38f)), 1.0f);
    freeSinTable();
    EXPECT_NEAR(tableSin(0.5f), std::sin(0.5f), 1e-7f); // without a table: computed directly
}

TEST(TallixVector3Lut, WeldsWithinTolerance)
{
    cVector3Lut lut;
    // The lookup starts empty and grows its capacity to 1 on the first add.
    const cVector3LutNode* origin = lut.findOrAdd({0, 0, 0});
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(origin->index, 0);
    EXPECT_EQ(lut.capacity(), 1); // grows from 0
    EXPECT_EQ(lut.findOrAdd({0.00005f, 0, 0})->index, 0);
    // A point 0.00005 away welds onto index 0, while 0.0001 away gets a new index, so the weld
    // distance lies between the two.
    EXPECT_EQ(lut.findOrAdd({0.0001f, 0, 0})->index, 1);

    const cVector3LutNode* up = lut.findOrAdd({0, 1, 0});
    EXPECT_EQ(up->index, 2);
    // next on origin is the (0,1,0) node, not the node with index 1, so next does not follow
    // insertion order.
    EXPECT_EQ(origin->next, up);
    EXPECT_EQ(lut.findOrAdd({0, 1, 0.00001f})->index, 2);
    EXPECT_EQ(lut.findOrAdd({0, 1, 0.5f})->index, 3);
    EXPECT_EQ(lut.findOrAdd({-3, 0, 0})->index, 4);
    EXPECT_EQ(lut.findOrAdd({-3, 0.00002f, -0.00002f})->index, 4);
    EXPECT_EQ(lut.count(), 5);
    EXPECT_FLOAT_EQ(lut[3].z, 0.5f);
}

TEST(TallixVector3Lut, SetClearAndGrowth)
{
    cVector3Lut lut;
    lut.findOrAdd({1, 1, 1});
    const cVector3 two[2] = {{5, 5, 5}, {6, 6, 6}};
    // set replaces the contents and sizes the capacity to exactly the two points.
    ASSERT_TRUE(lut.set(two, 2));
    EXPECT_EQ(lut.capacity(), 2);
    EXPECT_EQ(lut.count(), 2);
    // Set points are not in the tree; the old tree is gone.
    EXPECT_EQ(lut.findOrAdd({1, 1, 1})->index, 2);
    // A third point does not fit a capacity of 2, which grows to 4.
    EXPECT_EQ(lut.capacity(), 4);
    EXPECT_FLOAT_EQ(lut[0].x, 5);
    EXPECT_FLOAT_EQ(lut[1].x, 6);

    lut.clear();
    EXPECT_EQ(lut.count(), 0);
    EXPECT_EQ(lut.capacity(), 0);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(lut.findOrAdd({static_cast<float>(i % 10), static_cast<float>(i / 10), 0})->index, i);
    // The point (3,7,0) was added at the i with i % 10 = 3 and i / 10 = 7, that is i = 73, so it
    // is found rather than added.
    EXPECT_EQ(lut.findOrAdd({3, 7, 0})->index, 73);
    ASSERT_TRUE(lut.set(nullptr, 3));
    EXPECT_EQ(lut.count(), 0);
    // A null array reserves a capacity of 3 but adds no points.
    EXPECT_EQ(lut.capacity(), 3);
}

TEST(TallixRandom, SequencesMatchExactArithmetic)
{
    EXPECT_EQ(mulMod30(3, 5), 15);
    // 2^29 × 2 = 2^30, which is 0 modulo 2^30. Also, (2^30 − 1)² = 2^60 − 2^31 + 1, which is 1
    // modulo 2^30.
    EXPECT_EQ(mulMod30(1 << 29, 2), 0);
    EXPECT_EQ(mulMod30((1 << 30) - 1, (1 << 30) - 1), 1);
    const std::int64_t mod = 1 << 30;
    std::uint32_t seed = 7;
    for (int i = 0; i < 1000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Shifting the 32-bit LCG output right by 2 keeps each operand in [0, 2^30).
        const int a = static_cast<int>(seed >> 2);
        seed = seed * 1664525u + 1013904223u;
        const int b = static_cast<int>(seed >> 2);
        ASSERT_EQ(mulMod30(a, b), static_cast<int>(static_cast<std::int64_t>(a) * b % mod));
    }

    cRandom zero;
    zero.multiplier = 12345;
    // With the default state, (0 × 12345 + 1) mod 2^30 = 1.
    EXPECT_EQ(zero.next(), 1);
    cRandom counting;
    counting.multiplier = 1;
    // A multiplier of 1 makes the generator count up by one and wrap at 2^30.
    counting.state = (1 << 30) - 2;
    EXPECT_EQ(counting.next(), (1 << 30) - 1);
    EXPECT_EQ(counting.next(), 0);
    EXPECT_EQ(counting.next(), 1);

    cRandom rng;
    rng.state = 4242;
    // The mask keeps the multiplier below 2^30, like the state.
    rng.multiplier = 843314861 & ((1 << 30) - 1);
    std::int64_t state = rng.state;
    for (int i = 0; i < 1000; ++i) {
        // The reference recurrence is state = (state × multiplier + 1) mod 2^30, computed exactly
        // in 64 bits.
        state = (state * rng.multiplier + 1) % mod;
        ASSERT_EQ(rng.next(), state);
    }

    cRandom half;
    half.multiplier = 1;
    half.state = (1 << 29) - 1;
    // The next state is 2^29, half of 2^30, and the draw is expected to be exactly 0.5.
    EXPECT_EQ(half.nextFloat(1), 0.5f);
}

TEST(TallixRandom, ExponentialDraws)
{
    cRandom rng;
    rng.state = 1;
    rng.multiplier = 1103515245 & ((1 << 30) - 1);
    double sum = 0;
    const int n = 20000;
    float smallest = 1, largest = 0;
    for (int i = 0; i < n; ++i) {
        const float v = rng.exponential();
        ASSERT_GE(v, 0.0f);
        sum += v;
        smallest = std::min(smallest, v);
        largest = std::max(largest, v);
    }
    // Draws with rate 1 have mean 1. Over 20000 of them the standard error is about 1/√20000 ≈
    // 0.007, so 0.03 is roughly four standard errors.
    EXPECT_NEAR(sum / n, 1.0, 0.03);
    EXPECT_LT(smallest, 0.01f);
    // P(X > 5) = e⁻⁵ ≈ 0.0067, so about 135 of the 20000 draws are expected above 5.
    EXPECT_GT(largest, 5.0f);
}

namespace {

// Independent model of the controller for comparison.
struct PidModel {
    // Gains, and slew as the time for a full unit of output change (0 means no slew limit). The
    // state below is output, integral and last error.
    double kP, kI, kD, slew;
    double output = 0, i = 0, previous = 0;
    bool first = true;

    // Clamps every term and the target to [-1, 1].
    static double limit(double v) { return std::max(-1.0, std::min(1.0, v)); }
    void step(double dt, double error)
    {
        const double p = limit(error * kP);
        if (kI == 0)
            i = 0;
        else if (std::fabs(output) < 1)
            i = limit(i + dt * kI * error);
        // The first step has no previous error, so its derivative is 0.
        const double d = (kD == 0 || first) ? 0 : limit((error - previous) / dt * kD);
        first = false;
        previous = error;
        const double target = limit(p + i + d);
        // The output moves toward the target by at most dt / slew per step. For example, slew 0.5
        // with dt 0.02 allows 0.04.
        if (slew == 0)
            output = target;
        else if (target > output)
            output = std::min(output + dt / slew, target);
        else
            output = std::max(output - dt / slew, target);
    }
};

} // namespace

TEST(TallixPid, StepsMatchIndependentModel)
{
    cPidController pid(2, 0, 0, 0);
    pid.update(0.1f, 0.3f);
    // 2 × 0.3 = 0.6. The next error of 1 gives 2, which is limited to 1.
    EXPECT_FLOAT_EQ(pid.output, 0.6f);
    pid.update(0.1f, 1);
    EXPECT_FLOAT_EQ(pid.output, 1);
    EXPECT_FLOAT_EQ(pid.pTerm, 1);

    cPidController slewed(0, 0, 0, 2);
    slewed.moveOutput(0.1f, 1);
    // A slew of 2 moves 0.1 / 2 = 0.05 per step, so 20 steps reach 1.
    EXPECT_FLOAT_EQ(slewed.output, 0.05f);
    for (int i = 1; i < 20; ++i)
        slewed.moveOutput(0.1f, 1);
    EXPECT_NEAR(slewed.output, 1, 1e-5f);
    slewed.moveOutput(0.1f, 5);
    // A target above 1 is limited, so a saturated output stays exactly 1.
    EXPECT_EQ(slewed.output, 1);

    cPidController full(0.8f, 1.5f, 0.05f, 0.5f);
    PidModel model{0.8, 1.5, 0.05, 0.5};
    float error = 1.0f;
    for (int i = 0; i < 200; ++i) {
        // dt cycles through 0.02, 0.03 and 0.04. The error feeds back half the output, which
        // closes the loop.
        const float dt = 0.02f + 0.01f * static_cast<float>(i % 3);
        error = std::sin(static_cast<float>(i) * 0.1f) * 1.5f - full.output * 0.5f;
        full.update(dt, error);
        model.step(dt, error);
        ASSERT_NEAR(full.output, model.output, 1e-4) << "step " << i;
        ASSERT_NEAR(full.iTerm, model.i, 1e-4) << "step " << i;
    }
}

TEST(TallixPid, FirstStepZeroDtAndSaturation)
{
    cPidController pid(0, 0, 5, 0);
    pid.update(0.1f, 0.4f);
    EXPECT_EQ(pid.dTerm, 0.0f);
    pid.update(0.1f, 0.45f);
    EXPECT_FLOAT_EQ(pid.dTerm, 1.0f); // 0.05 / 0.1 * 5 = 2.5, limited
    const float before = pid.output;
    // A zero dt is ignored entirely: the output is unchanged and previous keeps 0.45, not 9.
    pid.update(0, 9);
    EXPECT_EQ(pid.output, before);
    EXPECT_FLOAT_EQ(pid.previous, 0.45f);
    EXPECT_EQ(pid.first, 0);

    cPidController saturated(5, 1, 0, 0);
    saturated.update(0.1f, 1);
    EXPECT_EQ(saturated.output, 1);
    const float integral = saturated.iTerm;
    // The output is saturated at 1, so the integral must not grow further.
    saturated.update(0.1f, 1);
    EXPECT_EQ(saturated.iTerm, integral);

    // reset clears the output and the integral and makes the next update count as a first step
    // again.
    saturated.reset();
    EXPECT_EQ(saturated.output, 0);
    EXPECT_EQ(saturated.iTerm, 0);
    EXPECT_EQ(saturated.first, 1);
}
