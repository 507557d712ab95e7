#pragma once

#include "scene/lum/LumParameter.h"
#include "scene/base/StringToken.h"

#include <map>
#include <string>
#include <string_view>

// A GARB layer: (layer group, index within the group).
struct LayerId {
    int group = 0;
    int index = 0;
    friend bool operator==(const LayerId&, const LayerId&) = default;
};

// The default group of a channel name, 0 when it has none.
int layerGroupOfChannel(StringToken channel);
void setChannelLayerGroup(StringToken channel, int group);

// Registered layer-group descriptions; an unregistered number gives an empty record.
void registerLayerGroup(int group, const LayerGroupInfo& info);
const LayerGroupInfo& layerGroupInfo(int group);
// Every registered group, in ascending group number.
const std::map<int, LayerGroupInfo>& declaredLayerGroups();

LayerId parseLayerId(std::string_view text);
std::string layerIdToString(const LayerId& id);
