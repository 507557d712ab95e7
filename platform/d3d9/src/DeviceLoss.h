// The switch that simulates a lost device, shared by both devices.
#pragma once

#include "d3d9types.h"

namespace d3d9gl {

class DeviceLoss {
public:
    virtual void simulateLoss(UINT lostChecks) = 0;
    virtual int defaultPoolCount() const = 0;

protected:
    ~DeviceLoss() = default;
};

} // namespace d3d9gl
