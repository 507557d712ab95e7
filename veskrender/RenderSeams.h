// Entry points the render system calls in renderer subsystems that are not
// built yet. Each does nothing until its subsystem replaces it.
#pragma once

#include "veskrender/buffers/DrawPrim.h"

void initDebugFont();
void destroyDebugFont();
