#include "veskrender/RenderSeams.h"

void drawPrimFlush(bool) {}
void createDrawPrimBuffers() {}
void destroyDrawPrimBuffers() {}
void initDebugFont() {}
void destroyDebugFont() {}
