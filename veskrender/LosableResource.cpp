#include "veskrender/LosableResource.h"

#include <algorithm>
#include <vector>

namespace {

// Created on first use, so it outlives every resource constructed after it.
std::vector<LosableResource*>& losableResources()
{
    static std::vector<LosableResource*> list;
    return list;
}

} // namespace

LosableResource::LosableResource()
{
    losableResources().push_back(this);
}

LosableResource::~LosableResource()
{
    std::erase(losableResources(), this);
}

// By index: a resource may join or leave the list while it is released or recreated.
void releaseAllLosable()
{
    const std::vector<LosableResource*>& list = losableResources();
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->release();
}

void recreateAllLosable()
{
    const std::vector<LosableResource*>& list = losableResources();
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->recreate();
}
