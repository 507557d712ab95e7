/*
 * Both debug-font entry points have empty bodies and do nothing.
 */
#include "veskrender/RenderSeams.h"

void initDebugFont() {}
void destroyDebugFont() {}
