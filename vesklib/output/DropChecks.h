#pragma once

// TypedDragHeader, the first field of every typed drag payload.
#include "vesklib/widgets/TypedDrag.h"

#include <cstdint>
#include <string>
#include <vector>

class QMimeData;
class QWidget;

// False while a popup is open; otherwise true unless a modal widget is
// active that is neither the widget nor holds it.
bool acceptsInput(const QWidget* widget);
// Whether the drag carries local files (exactly one unless multiple) whose
// extensions are all in the list (compared without regard to case), and the
// target accepts input.
bool acceptsFileDrop(const QMimeData* source, const QWidget* target, const std::vector<std::string>& extensions,
                     bool multiple);
// The local files of a drag; empty when it carries anything else.
std::vector<std::string> localFilesOf(const QMimeData* source);
