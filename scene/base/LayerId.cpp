/*
 * Keeps two process-wide tables: channel-name tokens mapped to default layer groups, and group
 * numbers mapped to registered descriptions. Both live on the heap for the whole process.
 * parseLayerId turns "group.index" text into a LayerId, trying registered group names, then
 * channel names, then a plain number. layerIdToString goes back using registered names or the
 * decimal group.
 */
#include "scene/base/LayerId.h"

#include <cstdlib>
#include <map>

namespace {

std::map<int32_t, int>& channelGroups() {
    // Three channels start with preset groups; setChannelLayerGroup can change these or add
    // others.
    static auto* const table = new std::map<int32_t, int>{
        {StringToken("bonebind").id(), -100}, {StringToken("normalmap").id(), -50}, {StringToken("color").id(), 100}};
    return *table;
}

std::map<int, LayerGroupInfo>& layerGroups() {
    static auto* const table = new std::map<int, LayerGroupInfo>;
    return *table;
}

// The decimal number at the start of the text (a leading "-" allowed), else 0.
int leadingNumber(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamps instead of overflowing. "12abc" gives 12, "-" or "abc" gives 0, and a huge
        // negative gives -2147483647.
        if (value > 0x7fffffff)
            value = 0x7fffffff;
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

int layerGroupOfChannel(StringToken channel) {
    const auto& table = channelGroups();
    const auto found = table.find(channel.id());
    return found == table.end() ? 0 : found->second;
}

void setChannelLayerGroup(StringToken channel, int group) { channelGroups()[channel.id()] = group; }

void registerLayerGroup(int group, const LayerGroupInfo& info) { layerGroups()[group] = info; }

const LayerGroupInfo& layerGroupInfo(int group) {
    // An unregistered group gets this shared empty record, whose reference stays valid.
    static const LayerGroupInfo empty;
    const auto& table = layerGroups();
    const auto found = table.find(group);
    return found == table.end() ? empty : found->second;
}

const std::map<int, LayerGroupInfo>& declaredLayerGroups() { return layerGroups(); }

LayerId parseLayerId(std::string_view text) {
    const size_t dot = text.find('.');
    // Without a dot the whole text is the group name and the index is 0.
    const std::string_view groupText = dot == std::string_view::npos ? text : text.substr(0, dot);
    const std::string_view indexText = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);

    LayerId id;
    id.index = leadingNumber(indexText);
    // Registered names are tried in ascending group number, and the first match wins.
    for (const auto& [number, info] : layerGroups()) {
        if (info.name == groupText) {
            id.group = number;
            return id;
        }
    }
    const auto& channels = channelGroups();
    const auto channel = channels.find(StringToken(groupText).id());
    // "color.3" gives {100, 3} when no registered group is named "color". "7.2" gives {7, 2}, and
    // "foo.2" gives {0, 2}.
    id.group = channel != channels.end() ? channel->second : leadingNumber(groupText);
    return id;
}

std::string layerIdToString(const LayerId& id) {
    const auto& table = layerGroups();
    const auto found = table.find(id.group);
    // Groups without a registered name print as numbers. {100, 3} gives "100.3", which parses back
    // to the same id.
    const std::string group = found != table.end() ? found->second.name : std::to_string(id.group);
    return group + "." + std::to_string(id.index);
}
