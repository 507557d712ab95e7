#include "veskrender/RenderSeams.h"

void registerVeskTexChunkFactory() {}
void removeAllRenderers() {}
