/*
 * Tests the colour conversions: IntColor clamping and truncation, the byte-to-float round trip,
 * and HSVColor in both directions, including hue wrap, ties and hues that are not numbers. The
 * last test draws 500 random triples from a fixed seed. A helper runs a Python script that uses
 * colorsys to produce the reference values, and the test compares against them within small
 * tolerances.
 */
#include "pixelgrove/colour.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

namespace {

TEST(PixelgroveIntColorTest, SetClampsEachValue)
{
    IntColor c;
    // Out-of-range ints are clamped: -5 becomes 0 and 300 becomes 255.
    c.set(-5, 300, 128, 255);
    EXPECT_EQ(c, (IntColor{0, 255, 128, 255}));
}

TEST(PixelgroveIntColorTest, FromVectorTruncatesAndClamps)
{
    struct Case {
        float in;
        int out;
    };
    // The expected values show truncation, not rounding: 0.999 gives 254 and 0.5 gives 127, while
    // NaN gives 0 and the infinities give the ends of the range.
    const Case cases[] = {{0.999f, 254}, {1.0f, 255}, {1.5f, 255}, {-0.1f, 0}, {0.5f, 127},
                          {NAN, 0},      {INFINITY, 255}, {-INFINITY, 0}, {1e30f, 255}};
    for (const Case& test : cases) {
        IntColor c;
        c.setFromVector({test.in, test.in, test.in, test.in});
        EXPECT_EQ(c.r, test.out) << test.in;
        EXPECT_EQ(c.a, test.out) << test.in;
    }
    IntColor c;
    c.setFromVector({1.0f, 0.5f, 0.0f, 1.0f});
    EXPECT_EQ(c, (IntColor{255, 127, 0, 255}));
}

TEST(PixelgroveIntColorTest, ToVectorAndBackKeepsEveryByte)
{
    const IntColor sample{255, 0, 128, 1};
    const Tallix::cVector4 v = sample.toVector();
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 0.0f);
    // 128 / 255 = 0.5019608 and 1 / 255 = 0.003921569, so each byte is divided by 255.
    EXPECT_EQ(v.z, 0.5019608f);
    EXPECT_EQ(v.w, 0.003921569f);
    // Every byte must come back unchanged after byte to float to byte, even though the way back
    // truncates.
    for (int b = 0; b < 256; ++b) {
        const IntColor c{std::uint8_t(b), std::uint8_t(b), std::uint8_t(b), std::uint8_t(b)};
        IntColor back;
        back.setFromVector(c.toVector());
        EXPECT_EQ(back, c) << b;
    }
}

TEST(PixelgroveHSVColorTest, EdgeCases)
{
    HSVColor hsv;
    // Pure blue has hue 4/6: hue is kept as a fraction of a turn.
    hsv.fromRGB(0, 0, 1);
    EXPECT_FLOAT_EQ(hsv.h, 4.0f / 6.0f);
    EXPECT_EQ(hsv.s, 1.0f);
    EXPECT_EQ(hsv.v, 1.0f);
    // Grey has no saturation, and its hue is 0.
    hsv.fromRGB(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(hsv.h, 0.0f);
    EXPECT_EQ(hsv.s, 0.0f);
    EXPECT_EQ(hsv.v, 0.5f);
    // For r = 1, g = 0, b = 0.5, hue is (0 - 0.5) / 1 / 6 = -1/12, which wraps to 11/12.
    hsv.fromRGB(1, 0, 0.5f);
    EXPECT_FLOAT_EQ(hsv.h, 1.0f - 1.0f / 12.0f);

    float r, g, b;
    // Hue 1 is a whole turn, so it gives red, just as hue 0 does.
    HSVColor{1.0f, 1.0f, 1.0f}.toRGB(r, g, b);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(b, 0.0f);
    // -0.25 wraps to 0.75, which is 4.5 sixths: halfway from blue to magenta, so r = 0.5 and b =
    // 1.
    HSVColor{-0.25f, 1.0f, 1.0f}.toRGB(r, g, b);
    EXPECT_FLOAT_EQ(r, 0.5f);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(b, 1.0f);
}

TEST(PixelgroveHSVColorTest, HueThatIsNoNumberGivesBlackAndLargeHuesEnd)
{
    float r = 1, g = 1, b = 1;
    // A hue that is NaN or infinite gives black.
    HSVColor{NAN, 1.0f, 1.0f}.toRGB(r, g, b);
    EXPECT_EQ(r + g + b, 0.0f);
    HSVColor{-INFINITY, 1.0f, 1.0f}.toRGB(r, g, b);
    EXPECT_EQ(r + g + b, 0.0f);
    HSVColor{-1e30f, 1.0f, 1.0f}.toRGB(r, g, b); // a whole number of turns: red
    EXPECT_EQ(r, 1.0f);
}

// Python's colorsys is the judge in both directions.
TEST(PixelgroveHSVColorTest, MatchesPythonColorsys)
{
    // The fixed seed makes the triples, and so any failure, the same on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::ostringstream input;
    // Nine significant digits let Python parse back the exact float value.
    input.precision(9);
    std::vector<float> values;
    for (int i = 0; i < 500; ++i) {
        float v[3] = {unit(random), unit(random), unit(random)};
        if (i % 10 == 0)
            v[1] = v[0]; // ties between channels
        if (i % 17 == 0)
            v[2] = 0.0f;
        for (float x : v) {
            values.push_back(x);
            input << x << ' ';
        }
    }
    // Each triple goes to colorsys both as RGB and as HSV, so one run checks both fromRGB and
    // toRGB.
    const char* script = R"(
import colorsys, sys
v = [float(x) for x in sys.argv[1].split()]
for i in range(0, len(v), 3):
    h, s, val = colorsys.rgb_to_hsv(v[i], v[i+1], v[i+2])
    r, g, b = colorsys.hsv_to_rgb(v[i], v[i+1], v[i+2])
    print(repr(h), repr(s), repr(val), repr(r), repr(g), repr(b))
)";
    bool ok = false;
    std::istringstream output(pixelgroveTest::runPython(script, {input.str()}, ok));
    ASSERT_TRUE(ok);
    for (size_t i = 0; i < values.size(); i += 3) {
        double h, s, v, r, g, b;
        ASSERT_TRUE(output >> h >> s >> v >> r >> g >> b);
        HSVColor hsv;
        hsv.fromRGB(values[i], values[i + 1], values[i + 2]);
        // Hue is circular, so 0.99999 and 0.00001 count as close; hence the smaller of the
        // difference and one minus it.
        const double hueDifference = std::fabs(hsv.h - h);
        EXPECT_LT(std::min(hueDifference, 1.0 - hueDifference), 1e-5) << i;
        EXPECT_NEAR(hsv.s, s, 1e-5) << i;
        EXPECT_NEAR(hsv.v, v, 1e-6) << i;
        float ourR, ourG, ourB;
        HSVColor{values[i], values[i + 1], values[i + 2]}.toRGB(ourR, ourG, ourB);
        EXPECT_NEAR(ourR, r, 1e-5) << i;
        EXPECT_NEAR(ourG, g, 1e-5) << i;
        EXPECT_NEAR(ourB, b, 1e-5) << i;
    }
}

} // namespace
