#include "veskrender/RenderSeams.h"

void initShaderSystem() {}
void destroyShaderRegistries() {}
void unbindShaderCombo() {}
void unbindStreamFormat() {}
void unbindAllStreams() {}
void createDrawPrimBuffers() {}
void destroyDrawPrimBuffers() {}
void initDebugFont() {}
void destroyDebugFont() {}
void registerVeskTexChunkFactory() {}
void removeAllRenderers() {}
