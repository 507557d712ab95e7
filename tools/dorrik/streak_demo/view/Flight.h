#pragma once

#include "Tallix/Vector/Vector3.h"

// The arrow keys held down at a flight step.
struct FlightKeys {
    bool up = false;
    bool down = false;
    bool left = false;
    bool right = false;
};

// The camera's flight over the ground: simulated in fixed one-millisecond
// steps so that speed and damping do not depend on the frame rate.
class Flight {
public:
    static constexpr int maxStepsPerTick = 23;
    static constexpr float acceleration = 0.000075f;
    static constexpr float turnAcceleration = 0.000015f;
    static constexpr float speedDamping = 0.998f;
    static constexpr float turnDamping = 0.99f;
    // x and z wrap into (-tilePeriod, tilePeriod); the scene tiles with it.
    static constexpr float tilePeriod = 100.0f;
    // Speeds below this publish no blur.
    static constexpr float restingSpeed = 0.0001f;

    explicit Flight(int now);

    // Runs one step per millisecond since the previous tick, at most
    // maxStepsPerTick; time beyond that is dropped. Returns the steps taken.
    int advance(int now, const FlightKeys& keys);
    void step(const FlightKeys& keys);

    // atan2(heading x, heading z), radians.
    float blurDirection() const;
    // |speed|, or 0 at rest.
    float blurAmount() const;

    int lastTick;
    Tallix::cVector3 position;
    Tallix::cVector3 heading;
    float speed = 0.0f;
    float turnRate = 0.0f;
};

class Chunk;

// Writes "blur_direction" and "blur_amount" into the view's parameter chunk
// (bumping its change count); an amount of 0 removes the attribute.
void publishFlight(Chunk& viewParams, const Flight& flight);
