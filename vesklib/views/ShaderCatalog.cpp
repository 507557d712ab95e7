/*
 * Keeps the one catalog of callbacks the application installs and answers the views' shader and
 * texture queries through it. Each query falls back to an empty answer when its callback is unset.
 */
#include "vesklib/views/ShaderCatalog.h"

#include "scene/chunks/TexChunk.h"

namespace {

ShaderCatalog& catalog()
{
    static ShaderCatalog instance;
    return instance;
}

} // namespace

void setShaderCatalog(const ShaderCatalog& replacement) { catalog() = replacement; }

std::vector<ShaderSummary> listViewShaders()
{
    return catalog().list ? catalog().list() : std::vector<ShaderSummary>{};
}

bool findViewShader(StringToken name, ShaderSummary& out)
{
    // The empty token, id 0, never names a shader.
    if (name.id() == 0 || !catalog().find)
        return false;
    return catalog().find(name, out);
}

int viewTextureKind(TexChunk* texture)
{
    if (!texture)
        return 0;
    if (catalog().textureKind)
        return catalog().textureKind(texture);
    // Without a callback the attributes decide, and a set _cubemap wins over _volume.
    if (texture->getStringAttr(StringToken("_cubemap")).id() != 0)
        return 1;
    if (texture->getStringAttr(StringToken("_volume")).id() != 0)
        return 2;
    return 0;
}
