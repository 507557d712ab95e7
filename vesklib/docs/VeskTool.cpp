/*
 * Empty defaults, so a tool overrides only the document calls it handles.
 */
#include "vesklib/docs/VeskTool.h"

void VeskTool::update(const EditType&, void*) {}

void VeskTool::deactivate() {}

void VeskTool::viewRemoved(VeskView*) {}
