// Entry points the render system calls in renderer subsystems that are not
// built yet. Each does nothing until its subsystem replaces it.
#pragma once

// Draws what the drawPrim buffers hold with the current binding.
void drawPrimFlush(bool force);
void createDrawPrimBuffers();
void destroyDrawPrimBuffers();
void initDebugFont();
void destroyDebugFont();
