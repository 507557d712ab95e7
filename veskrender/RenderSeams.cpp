#include "veskrender/RenderSeams.h"

void initDebugFont() {}
void destroyDebugFont() {}
void registerVeskTexChunkFactory() {}
void removeAllRenderers() {}
