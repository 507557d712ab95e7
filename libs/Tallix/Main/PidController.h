#pragma once

namespace Tallix {

// PID controller whose terms and output are limited to [-1, 1] and whose output moves at most
// 1 per slewTime (0: no rate limit).
class cPidController {
public:
    cPidController(float kP, float kI, float kD, float slewTime);

    void reset();
    // Nothing changes for dt = 0.
    void update(float dt, float pInput, float iInput, float dInput);
    void update(float dt, float error) { update(dt, error, error, error); }
    void moveOutput(float dt, float target);

    float slewTime;
    float output = 0.0f;
    float kP, kI, kD;
    float pTerm = 0.0f;
    float iTerm = 0.0f;
    float dTerm = 0.0f;
    float previous = 0.0f;
    int first = 1;
};

} // namespace Tallix
