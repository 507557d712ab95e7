/*
 * The drag header carries the id that getpid returns for this process.
 */
#include "vesklib/widgets/TypedDrag.h"

#include <unistd.h>

TypedDragHeader TypedDragHeader::current() { return TypedDragHeader{static_cast<uint32_t>(getpid())}; }
