#include "app/CustomDorrik.h"
#include "render/DetailRender.h"

// Made on first use, after the tweak variables it reads have registered.
DetailRender& detailRender()
{
    static DetailRender renderer;
    return renderer;
}
