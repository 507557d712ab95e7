/*
 * Unit tests that pin down the flight model's numbers: per-step acceleration and damping, the
 * clock-driven step count with its cap, turning, position wrapping and the view parameters it
 * publishes. Each test builds a Flight, drives it through step or advance with chosen key states,
 * and compares fields against values computed the same way.
 */
#include "view/Flight.h"

#include "scene/base/StringToken.h"
#include "scene/model/AttrChunk.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// All four keys released; a step with this input applies damping alone.
constexpr FlightKeys noKeys;

FlightKeys keys(bool up, bool down, bool left, bool right)
{
    return {up, down, left, right};
}

TEST(Flight, HoldingUpFromRestApproachesTheTopSpeed)
{
    // After 1000 held steps the speed is near 0.0324, still below the limit checked next; the
    // limit, about 0.0374, is the fixed point of v = 0.998 × (v + 0.000075).
    Flight flight(0);
    for (int i = 0; i < 1000; ++i)
        flight.step(keys(true, false, false, false));
    EXPECT_NEAR(flight.speed, 0.0324f, 0.0002f);
    for (int i = 0; i < 9000; ++i)
        flight.step(keys(true, false, false, false));
    EXPECT_NEAR(flight.speed, 0.000075f * 0.998f / 0.002f, 0.0001f);
}

TEST(Flight, ReleasedKeysDampSpeedAndTurn)
{
    Flight flight(0);
    flight.speed = 0.02f;
    flight.turnRate = 0.001f;
    flight.step(noKeys);
    EXPECT_FLOAT_EQ(flight.speed, 0.02f * 0.998f);
    EXPECT_FLOAT_EQ(flight.turnRate, 0.001f * 0.99f);

    // Opposite keys held together change nothing beyond the damping.
    flight.step(keys(true, true, true, true));
    // Up and down cancel, as do left and right, so the second step only multiplies by 0.998 and
    // 0.99 again.
    EXPECT_FLOAT_EQ(flight.speed, 0.02f * 0.998f * 0.998f);
    EXPECT_FLOAT_EQ(flight.turnRate, 0.001f * 0.99f * 0.99f);
}

TEST(Flight, StepsFollowTheClockButAStallAdvancesAtMost23)
{
    struct Case {
        int elapsed;
        int steps;
    };
    // Elapsed time maps one step per millisecond up to 23, so 200 ms still gives 23 steps, and
    // zero or negative elapsed time gives none.
    for (const Case& c : {Case{1, 1}, Case{5, 5}, Case{23, 23}, Case{200, 23}, Case{0, 0}, Case{-50, 0}}) {
        Flight flight(1000);
        EXPECT_EQ(flight.advance(1000 + c.elapsed, keys(true, false, false, false)), c.steps) << c.elapsed;
        // lastTick takes the new time even when steps were capped or none ran, so a stall is not
        // made up later.
        EXPECT_EQ(flight.lastTick, 1000 + c.elapsed);
        // A fresh flight stepped the expected number of times must reach the same speed, which
        // shows advance used exactly that many steps.
        Flight reference(0);
        for (int i = 0; i < c.steps; ++i)
            reference.step(keys(true, false, false, false));
        EXPECT_FLOAT_EQ(flight.speed, reference.speed) << c.elapsed;
    }
}

TEST(Flight, LeftTurnsTheHeadingFromZTowardsXAndKeepsItLevelAndUnit)
{
    Flight flight(0);
    flight.heading = {0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 500; ++i)
        flight.step(keys(false, false, true, false));
    EXPECT_GT(flight.turnRate, 0.0f);
    EXPECT_GT(flight.heading.x, 0.0f);
    EXPECT_EQ(flight.heading.y, 0.0f);
    EXPECT_NEAR(flight.heading.length(), 1.0f, 1e-5f);
}

TEST(Flight, PositionWrapsInsideTheTilePeriod)
{
    Flight flight(0);
    flight.position = {99.99f, 0.0f, -99.99f};
    flight.heading = {0.6f, 0.0f, -0.8f};
    flight.speed = 0.03f;
    bool wrapped = false;
    for (int i = 0; i < 20000; ++i) {
        // Left is held for the first 700 of every 3000 steps, so the heading curves while the
        // position crosses the tile edges.
        flight.step(keys(true, false, i % 3000 < 700, false));
        ASSERT_GT(flight.position.x, -100.0f);
        ASSERT_LT(flight.position.x, 100.0f);
        ASSERT_GT(flight.position.z, -100.0f);
        ASSERT_LT(flight.position.z, 100.0f);
        EXPECT_EQ(flight.position.y, 0.0f);
        // Starting at x = 99.99, x only comes within 1 of zero after the position has moved well
        // away from its starting edge.
        wrapped = wrapped || std::fabs(flight.position.x) < 1.0f;
    }
    EXPECT_TRUE(wrapped);
}

TEST(Flight, ViewParametersCarryDirectionAndUnsignedSpeed)
{
    static const StringToken direction("blur_direction");
    static const StringToken amount("blur_amount");
    struct Case {
        float speed;
        float amount;
        bool present;
    };
    for (const Case& c : {Case{0.02f, 0.02f, true}, Case{-0.02f, 0.02f, true}, Case{0.00009f, 0.0f, false},
                          Case{-0.00009f, 0.0f, false}, Case{0.0f, 0.0f, false}}) {
        Flight flight(0);
        flight.heading = {-0.6f, 0.0f, 0.8f};
        flight.speed = c.speed;
        AttrChunk params;
        params.setNumberAttr(amount, 5.0f, false);
        const int before = params.changeCount();
        publishFlight(params, flight);
        // The direction is atan2 of the heading's x over its z, so it is the same whatever the
        // speed's sign.
        EXPECT_FLOAT_EQ(params.getNumberAttr(direction), std::atan2(-0.6f, 0.8f));
        EXPECT_FLOAT_EQ(params.getNumberAttr(amount), c.amount) << c.speed;
        // A speed of magnitude 0.00009 or less removes the amount attribute, so it reads back as 0
        // after having been preset to 5.
        EXPECT_EQ(params.numberAttributes()->find(amount.id(), nullptr) != nullptr, c.present) << c.speed;
        EXPECT_GT(params.changeCount(), before);
    }
}

} // namespace
