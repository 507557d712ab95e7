/*
 * Keeps the single RendererHooks record in a function-local static; setRendererHooks replaces it
 * whole and rendererHooks returns a reference to it.
 */
#include "vesklib/app/RendererHooks.h"

namespace {

RendererHooks& hooks()
{
    static RendererHooks current;
    return current;
}

} // namespace

void setRendererHooks(RendererHooks replacement)
{
    hooks() = std::move(replacement);
}

const RendererHooks& rendererHooks()
{
    return hooks();
}
