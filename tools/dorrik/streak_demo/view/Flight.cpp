/*
 * Simulates the camera's flight in fixed steps. advance turns elapsed clock time into a capped
 * number of steps, and each step applies the keys, damping, turning and motion to the shared
 * position and heading. publishFlight then copies the heading's angle and the speed into a view
 * parameter chunk.
 */
#include "view/Flight.h"

#include "Tallix/Matrix/Matrix33.h"
#include "scene/base/StringToken.h"
#include "scene/model/Chunk.h"

#include <algorithm>
#include <cmath>

Flight::Flight(int now)
    : lastTick(now), position(0.0f, 0.0f, 0.0f), heading(0.70710677f, 0.0f, 0.70710677f)
{
}

int Flight::advance(int now, const FlightKeys& keys)
{
    // A clock that went backwards gives a negative count, so the loop runs no step and the return
    // clamps to 0.
    const int steps = std::min(now - lastTick, maxStepsPerTick);
    lastTick = now;
    for (int i = 0; i < steps; ++i)
        step(keys);
    return std::max(steps, 0);
}

void Flight::step(const FlightKeys& keys)
{
    // Opposite keys held together cancel exactly.
    speed += static_cast<float>(int(keys.up) - int(keys.down)) * acceleration;
    turnRate += static_cast<float>(int(keys.left) - int(keys.right)) * turnAcceleration;

    // With up held, the speed settles where s = (s + 0.000075) * 0.998, at 499 * 0.000075, about
    // 0.0374 per step.
    speed *= speedDamping;
    turnRate *= turnDamping;

    Tallix::cMatrix33 turn;
    heading = heading * turn.rotationY(turnRate);
    // Zeroing y and renormalising keeps the heading a horizontal unit vector, so rounding in the
    // rotation cannot tilt or stretch it over many steps.
    heading.y = 0.0f;
    heading /= heading.length();

    position += speed * heading;
    position.x = std::fmod(position.x, tilePeriod);
    position.z = std::fmod(position.z, tilePeriod);
}

float Flight::blurDirection() const
{
    return std::atan2(heading.x, heading.z);
}

float Flight::blurAmount() const
{
    const float amount = std::fabs(speed);
    return amount < restingSpeed ? 0.0f : amount;
}

void publishFlight(Chunk& viewParams, const Flight& flight)
{
    static const StringToken direction("blur_direction");
    static const StringToken amount("blur_amount");
    viewParams.setNumberAttr(direction, flight.blurDirection(), true);
    viewParams.setNumberAttr(amount, flight.blurAmount(), true);
}
