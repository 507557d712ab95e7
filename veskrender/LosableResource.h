// Device objects in default video memory: released before a device reset and
// recreated after it.
#pragma once

class LosableResource {
public:
    // Joins the global list of losable resources (construction order).
    LosableResource();
    // Leaves the list.
    virtual ~LosableResource();
    LosableResource(const LosableResource&) = delete;
    LosableResource& operator=(const LosableResource&) = delete;

    virtual void release() = 0;
    // True when the object exists again.
    virtual bool recreate() = 0;
};

void releaseAllLosable();
void recreateAllLosable();
