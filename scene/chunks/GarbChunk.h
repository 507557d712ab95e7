#pragma once

#include "scene/model/Chunk.h"
#include "scene/model/KidList.h"

#include "Tallix/Vector/Vector3.h"

#include <string>
#include <utility>
#include <vector>

class MatChunk;

// Marker of a channel value not yet mapped; values not below the limit count as unmapped.
inline constexpr float garbUnmapped = 8.5070587e37f;
inline constexpr float garbUnmappedLimit = 4.2535293e37f;

struct GarbChannel {
    std::vector<Tallix::cVector3> values;
    std::vector<Tallix::cVector3> tessellatedValues;
    std::vector<std::pair<Tallix::cVector3, Tallix::cVector3>> faceTangents;
    std::vector<std::pair<Tallix::cVector3, Tallix::cVector3>> localTangents;
    std::vector<std::pair<Tallix::cVector3, Tallix::cVector3>> smoothedTangents;
    int32_t valuesGeneration = 0;
    int32_t tangentsGeneration = 0;
    int32_t smoothedGeneration = 0;
};

// Channels by name token, sorted by token id.
class GarbChannelTable {
public:
    GarbChannel& obtain(StringToken name);
    const GarbChannel* find(StringToken name) const;
    GarbChannel* find(StringToken name);
    // False when there is no channel of that name.
    bool remove(StringToken name);
    const std::vector<std::pair<int32_t, GarbChannel>>& entries() const { return m_entries; }
    std::vector<std::pair<int32_t, GarbChannel>>& entries() { return m_entries; }

private:
    std::vector<std::pair<int32_t, GarbChannel>> m_entries;
};

// How a face wears one material, in one layer, with per-vertex channels.
class GarbChunk : public Chunk {
public:
    static constexpr int32_t chunkTag = ChunkTag::GARB;

    GarbChunk();
    ~GarbChunk() override;

    int32_t tag() const override { return chunkTag; }
    const char* layoutHelp() const override;
    const char* descriptionHelp() const override;
    void dump(MessageOutput& out) override;
    void load(Loader& loader) override;
    void save(SmartSaver& saver) override;
    void resolve(RootChunk* root) override;
    void setParent(Chunk* parent) override;

    MatChunk* material() const { return m_material.get(); }
    // Wears the material (holding a reference) and empties the material id.
    void setMaterial(MatChunk* material);
    const std::string& materialId() const { return m_materialId; }
    void setMaterialId(std::string id);
    int32_t layerGroup() const { return m_layerGroup; }
    void setLayerGroup(int32_t group);
    int32_t layerIndex() const { return m_layerIndex; }
    void setLayerIndex(int32_t index) { m_layerIndex = index; }

    void channelsChanged();
    void setChannel(StringToken name, const std::vector<Tallix::cVector3>& values);
    const GarbChannel& channel(StringToken name) const;
    GarbChannel& editChannel(StringToken name);
    GarbChannel* findChannel(StringToken name);
    // Drops the channel (a change) when it exists; false when it does not.
    bool removeChannel(StringToken name);
    // True when a channel's smoothed tangents belong to the current tessellation.
    bool hasCurrentMapping();
    void dumpChannels(MessageOutput& out);
    void dumpMapping(MessageOutput& out, bool all, bool tangents);
    const GarbChannelTable& channels() const { return m_channels; }

    KidLinks<GarbChunk> kidLinks;

private:
    friend class MatChunk;

    // The worn material left its tree: back to naming it by id.
    void materialLeft();
    void linkWearer();
    void unlinkWearer();

    RefCount<MatChunk> m_material;
    // Neighbours among the wearers of the same material.
    GarbChunk* m_previousWearer = nullptr;
    GarbChunk* m_nextWearer = nullptr;
    std::string m_materialId;
    int32_t m_layerGroup = 0;
    int32_t m_layerIndex = -1;
    GarbChannelTable m_channels;
};

// Lookups in a face's garb list, which is sorted by layer group and numbers
// the garbs of each group 0, 1, 2, ... in list order.
// The garb of layer `index` in `group`; null when there is none.
GarbChunk* findGarbLayer(const KidList<GarbChunk>& garbs, int32_t group, int32_t index);
// How many layers `group` holds.
int32_t garbLayerCount(const KidList<GarbChunk>& garbs, int32_t group);
