/*
 * Empty default hooks, so a scene tool overrides only the notices it needs.
 */
#include "vesklib/docs/LumTool.h"

void LumTool::restoreState() {}

void LumTool::prepareSave() {}

void LumTool::setColor(const cColor3&) {}
