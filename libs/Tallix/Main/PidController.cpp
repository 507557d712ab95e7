/*
 * Drives an output in [-1, 1] from separate proportional, integral and derivative inputs, each
 * term limited to [-1, 1]. update computes the terms and hands their sum to moveOutput, which
 * limits how fast the output moves. reset clears the state so the next update skips the
 * derivative.
 */
#include "Tallix/Main/PidController.h"

#include "Tallix/Main/Scalar.h"

namespace Tallix {

cPidController::cPidController(float kP_, float kI_, float kD_, float slewTime_)
    : slewTime(slewTime_), kP(kP_), kI(kI_), kD(kD_)
{
}

void cPidController::reset()
{
    pTerm = iTerm = dTerm = 0.0f;
    previous = 0.0f;
    first = 1;
    output = 0.0f;
}

void cPidController::update(float dt, float pInput, float iInput, float dInput)
{
    if (dt == 0.0f)
        return;
    pTerm = pInput * kP;
    clamp(pTerm, -1.0f, 1.0f);
    if (kI == 0.0f) {
        iTerm = 0.0f;
    } else if (output > -1.0f && output < 1.0f) {
        iTerm = iTerm + dt * kI * iInput;
        clamp(iTerm, -1.0f, 1.0f);
    }
    if (kD == 0.0f || first) {
        dTerm = 0.0f;
    } else {
        dTerm = (dInput - previous) / dt * kD;
        clamp(dTerm, -1.0f, 1.0f);
    }
    first = 0;
    previous = dInput;
    moveOutput(dt, iTerm + pTerm + dTerm);
}

void cPidController::moveOutput(float dt, float target)
{
    clamp(target, -1.0f, 1.0f);
    if (slewTime == 0.0f) {
        output = target;
        return;
    }
    // With slewTime 0.5 and dt 0.1 the output moves at most 0.2 per update, so from 0 to 1 in five
    // updates.
    const float step = dt / slewTime;
    if (target > output)
        output = output + step < target ? output + step : target;
    else if (target < output)
        output = output - step > target ? output - step : target;
}

} // namespace Tallix
