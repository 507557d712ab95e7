/*
 * Implements the per-face material layer. A garb names a material, by reference once resolved and
 * by id string until then, and holds a layer group, a layer index and a table of named per-vertex
 * channels of three-float vectors sorted by string-token id. Loading reads the id, the group and
 * name/count/vector records, turning out-of-range floats into the unmapped marker, and saving
 * writes the same layout. Materials reach their wearers through a doubly linked list threaded
 * through the garbs, which setMaterial and the destructor maintain. Channel edits bump the change
 * count and invalidate the parent face, whose tessellation cache feeds the dump methods.
 */
#include "scene/chunks/GarbChunk.h"

#include "scene/chunks/FaceChunk.h"
#include "scene/model/IdSlot.h"
#include "scene/lum/LumIo.h"
#include "scene/chunks/MatChunk.h"
#include "scene/base/MessageOutput.h"
#include "scene/model/RootChunk.h"

#include <algorithm>
#include <cmath>

#include "Core/Printf.h"

namespace {

// Written as a negated less-than so that NaN, which compares false, also counts as unmapped: NaN
// and any value at or above garbUnmappedLimit both give true.
bool isUnmapped(float value) { return !(value < garbUnmappedLimit); }

// Collapses every unmapped value, NaN included, to the single garbUnmapped marker.
float normalised(float value) { return isUnmapped(value) ? garbUnmapped : value; }

std::string componentText(float value) {
    // Unmapped components print as a fixed dash placeholder, so they stand out from mapped numbers
    // in the same column.
    if (isUnmapped(value))
        return " -.-------";
    char text[64];
    // The space flag in "% f" pads non-negative values so they line up with negative ones.
    Core::snprintf(text, sizeof text, "% f", static_cast<double>(value));
    return text;
}

}  // namespace

// Binary search on the sorted token ids; a missing name is inserted at the search position, which
// keeps m_entries sorted. The insert can move existing entries in the vector, so references
// obtained earlier may no longer be valid.
GarbChannel& GarbChannelTable::obtain(StringToken name) {
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), name.id(),
                                     [](const auto& entry, int32_t key) { return entry.first < key; });
    if (it != m_entries.end() && it->first == name.id())
        return it->second;
    return m_entries.insert(it, {name.id(), GarbChannel()})->second;
}

// Uses the same sorted search; returns false and leaves the table unchanged when the id is absent.
bool GarbChannelTable::remove(StringToken name) {
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), name.id(),
                                     [](const auto& entry, int32_t key) { return entry.first < key; });
    if (it == m_entries.end() || it->first != name.id())
        return false;
    m_entries.erase(it);
    return true;
}

// Reuses the const overload; the result points into this non-const table.
GarbChannel* GarbChannelTable::find(StringToken name) {
    return const_cast<GarbChannel*>(static_cast<const GarbChannelTable*>(this)->find(name));
}

const GarbChannel* GarbChannelTable::find(StringToken name) const {
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), name.id(),
                                     [](const auto& entry, int32_t key) { return entry.first < key; });
    return it != m_entries.end() && it->first == name.id() ? &it->second : nullptr;
}

GarbChunk::GarbChunk() = default;

// Leaves the material's wearer list before the garb goes away, so the material no longer reaches
// it.
GarbChunk::~GarbChunk() { unlinkWearer(); }

const char* GarbChunk::layoutHelp() const {
    return "material id : string\nlayer group : int\n\nrepeat until end of chunk {\n    channel name : string\n    "
           "data size    : int\n    channel data : vector3 [data size]\n}";
}

const char* GarbChunk::descriptionHelp() const {
    return "Garb chunks describe how a face wears a material. Their parent is always a face, and the amount of "
           "vertex data must match the face's vertex count. The material id matches the ID kid of the material "
           "referred to. All vertex data are three-float vectors, and any value may be undefined (NaN), which means "
           "not yet mapped and to be replaced by defaults: linear interpolation between the corners for control "
           "vertices, 1.0 for corner vertices.";
}

void GarbChunk::dump(MessageOutput& out) {
    // Prefers the resolved material, shown with its id and shader attribute, then the unresolved
    // id; with neither, it prints a null material.
    if (m_material)
        out.print("Material: %s (%s)", m_material->idText().c_str(), m_material->getStringAttr(tokShader).c_str());
    else if (!m_materialId.empty())
        out.print("Material id: %s", m_materialId.c_str());
    else
        out.print("Null material");
    out.print("");
    out.print("Group: %d", m_layerGroup);
    out.print("Layer: %d", m_layerIndex);
    for (const auto& [name, channel] : m_channels.entries()) {
        out.print("");
        out.print("%s {", StringToken::textOf(name).c_str());
        for (const Tallix::cVector3& v : channel.values)
            out.print("    %s, %s, %s", componentText(v.x).c_str(), componentText(v.y).c_str(), componentText(v.z).c_str());
        out.print("}");
    }
}

void GarbChunk::load(Loader& loader) {
    // The layer index is not part of the record and keeps its current value.
    readString(loader, m_materialId);
    m_layerGroup = readInt(loader);
    std::string name;
    while (hasBytesLeft(loader)) {
        readString(loader, name);
        // Each vector takes 12 bytes, which the check below multiplies by; for example, 100
        // vectors need 1200 bytes left.
        const int32_t count = readInt(loader);
        // Checked against the bytes left before it sizes anything.
        if (count < 0 || static_cast<int64_t>(count) * 12 > bytesLeft(loader)) {
            // A bad count abandons the rest of the chunk, and channels read before it stay.
            failRecord(loader, "GARB channel count out of range");
            return;
        }
        // A repeated channel name reuses the same entry, and the resize and reads then replace its
        // earlier values entirely.
        GarbChannel& channel = m_channels.obtain(StringToken(name));
        channel.values.resize(static_cast<size_t>(count));
        for (Tallix::cVector3& v : channel.values) {
            v.x = normalised(readFloat(loader));
            v.y = normalised(readFloat(loader));
            v.z = normalised(readFloat(loader));
        }
    }
}

void GarbChunk::save(SmartSaver& saver) {
    // The resolved material's current id takes precedence over the stored one.
    writeString(saver, m_material ? m_material->idText() : m_materialId);
    writeInt(saver, m_layerGroup);
    // Channels go out in token-id order, not in the order they were loaded.
    for (const auto& [name, channel] : m_channels.entries()) {
        writeString(saver, StringToken::textOf(name));
        writeInt(saver, static_cast<int32_t>(channel.values.size()));
        for (const Tallix::cVector3& v : channel.values) {
            writeFloat(saver, v.x);
            writeFloat(saver, v.y);
            writeFloat(saver, v.z);
        }
    }
}

namespace {

bool isAncestor(const Chunk* candidate, const Chunk* chunk) {
    // Starts from the chunk's parent, so a chunk is never its own ancestor.
    for (const Chunk* up = chunk->parent(); up; up = up->parent())
        if (up == candidate)
            return true;
    return false;
}

}  // namespace

void GarbChunk::resolve(RootChunk* root) {
    // A material holding this garb is not taken: the two would keep each
    // other alive for ever. The id stays, so a save keeps the name.
    if (!m_materialId.empty() && root) {
        // A failed lookup or a material above this garb leaves the garb unresolved with its id
        // kept; a successful one clears the id through setMaterial.
        if (MatChunk* const found = root->findMaterialById(m_materialId); found && !isAncestor(found, this))
            setMaterial(found);
    }
    Chunk::resolve(root);
}

void GarbChunk::setParent(Chunk* parent) {
    Chunk::setParent(parent);
    // Zeroing the generations marks every cached tessellation and tangent set as stale, since
    // hasCurrentMapping never treats generation 0 as current.
    for (auto& entry : m_channels.entries()) {
        entry.second.valuesGeneration = 0;
        entry.second.tangentsGeneration = 0;
        entry.second.smoothedGeneration = 0;
    }
}

void GarbChunk::setMaterial(MatChunk* material) {
    // Cleared even when the material is unchanged, so after this call the garb refers to its
    // material only by pointer, or to none.
    m_materialId.clear();
    if (material == m_material.get())
        return;
    // The old material stays alive until the face's layout no longer lists it.
    const RefCount<MatChunk> previous = m_material;
    // Must run before m_material changes, because unlinkWearer may rewrite the list head of
    // whatever material m_material holds.
    unlinkWearer();
    m_material = material;
    linkWearer();
    ++m_changeCount;
    // The face rebuilds its layout for the new material; outside a face nothing more happens.
    if (auto* const face = dynamic_cast<FaceChunk*>(m_parent))
        face->updateLayout();
}

void GarbChunk::materialLeft() {
    // The id is read before setMaterial(nullptr) drops the reference, and it is restored
    // afterwards because setMaterial clears m_materialId.
    std::string id = m_material->idText();
    setMaterial(nullptr);
    m_materialId = std::move(id);
}

// Pushes this garb at the head of the material's wearer list; with no material the garb stays
// unlinked.
void GarbChunk::linkWearer() {
    if (!m_material)
        return;
    m_previousWearer = nullptr;
    m_nextWearer = m_material->m_firstWearer;
    if (m_nextWearer)
        m_nextWearer->m_previousWearer = this;
    m_material->m_firstWearer = this;
}

// Splices this garb out of its material's list, moving the head when it was first, then clears its
// own links.
void GarbChunk::unlinkWearer() {
    if (!m_material)
        return;
    if (m_previousWearer)
        m_previousWearer->m_nextWearer = m_nextWearer;
    else
        m_material->m_firstWearer = m_nextWearer;
    if (m_nextWearer)
        m_nextWearer->m_previousWearer = m_previousWearer;
    m_previousWearer = nullptr;
    m_nextWearer = nullptr;
}

void GarbChunk::setMaterialId(std::string id) {
    m_materialId = std::move(id);
    ++m_changeCount;
}

void GarbChunk::setLayerGroup(int32_t group) {
    m_layerGroup = group;
    ++m_changeCount;
}

// Every channel edit passes through here so the face drops the caches selected by
// channelsChangedFlags.
void GarbChunk::channelsChanged() {
    ++m_changeCount;
    if (auto* const face = dynamic_cast<FaceChunk*>(m_parent))
        face->invalidate(channelsChangedFlags);
}

GarbChannel& GarbChunk::editChannel(StringToken name) {
    // Invalidates before handing out the reference, because writes through it happen after this
    // returns.
    channelsChanged();
    return m_channels.obtain(name);
}

// Lookup only; unlike editChannel, it neither creates a channel nor signals a change.
GarbChannel* GarbChunk::findChannel(StringToken name) { return m_channels.find(name); }

bool GarbChunk::removeChannel(StringToken name) {
    if (!m_channels.remove(name))
        return false;
    channelsChanged();
    return true;
}

// Without a face parent there is no tessellation cache to compare with. Generation 0 means nothing
// has been tessellated, so a match needs a non-zero topology generation; for example,
// smoothedGeneration 3 against topologyGeneration 3 is current.
bool GarbChunk::hasCurrentMapping() {
    auto* const face = dynamic_cast<FaceChunk*>(m_parent);
    if (!face)
        return false;
    const TessCache& cache = face->tessCache();
    for (const auto& entry : m_channels.entries())
        if (entry.second.smoothedGeneration == cache.topologyGeneration && cache.topologyGeneration != 0)
            return true;
    return false;
}

void GarbChunk::dumpChannels(MessageOutput& out) {
    auto* const face = dynamic_cast<FaceChunk*>(m_parent);
    if (!face)
        return;
    TessCache& cache = face->tessCache();
    bool first = true;
    for (auto& [name, channel] : m_channels.entries()) {
        if (!first)
            out.print("");
        first = false;
        // Fills channel.tessellatedValues for this face, and those values are printed below.
        cache.mappedValues(*face, channel);
        out.print("%s {", StringToken::textOf(name).c_str());
        for (const Tallix::cVector3& v : channel.tessellatedValues)
            out.print("    %s, %s, %s", componentText(v.x).c_str(), componentText(v.y).c_str(), componentText(v.z).c_str());
        out.print("}");
    }
}

namespace {
void printFrames(MessageOutput& out, const char* indent,
                 const std::vector<std::pair<Tallix::cVector3, Tallix::cVector3>>& frames) {
    // Each frame prints as a pair of vectors, with the indent put in front of the format.
    const std::string format = std::string(indent) + "(% f, % f, % f) - (% f, % f, % f)";
    for (const auto& [t, b] : frames)
        out.print(format.c_str(), static_cast<double>(t.x), static_cast<double>(t.y), static_cast<double>(t.z),
                  static_cast<double>(b.x), static_cast<double>(b.y), static_cast<double>(b.z));
}
}  // namespace

void GarbChunk::dumpMapping(MessageOutput& out, bool all, bool tangents) {
    auto* const face = dynamic_cast<FaceChunk*>(m_parent);
    if (!face)
        return;
    TessCache& cache = face->tessCache();
    bool first = true;
    for (auto& [name, channel] : m_channels.entries()) {
        // Unless all is set, channels whose smoothed tangents do not match the current topology
        // are skipped.
        if (!all && channel.smoothedGeneration != cache.topologyGeneration)
            continue;
        if (!first)
            out.print("");
        first = false;
        out.print("%s {", StringToken::textOf(name).c_str());
        // Brings the channel's smoothed frames up to date before printing; the face and local
        // frames print as they stand after this call.
        cache.smoothedTangents(*face, StringToken::fromId(name), channel);
        printFrames(out, "    ", channel.smoothedTangents);
        if (tangents) {
            out.print("");
            out.print("    face tangents {");
            printFrames(out, "        ", channel.faceTangents);
            out.print("    }");
            out.print("");
            out.print("    local tangents {");
            printFrames(out, "        ", channel.localTangents);
            out.print("    }");
        }
        out.print("}");
    }
}

void GarbChunk::setChannel(StringToken name, const std::vector<Tallix::cVector3>& values) {
    channelsChanged();
    // Creates the entry when needed, then replaces its values wholesale.
    m_channels.obtain(name).values = values;
}

const GarbChannel& GarbChunk::channel(StringToken name) const {
    // A missing channel yields this shared empty channel, so callers need no null check.
    static const GarbChannel empty;
    const GarbChannel* const found = m_channels.find(name);
    return found ? *found : empty;
}

// Relies on the list being sorted by group, then by index. It skips lower groups and stops once
// the group or the index passes the target. Seeking group 1, index 2 in (0,0),(1,0),(1,1),(1,2)
// returns the fourth garb; in (1,0),(2,0) it reaches (2,0) and returns null.
GarbChunk* findGarbLayer(const KidList<GarbChunk>& garbs, int32_t group, int32_t index) {
    for (GarbChunk* garb = garbs.first(); garb; garb = KidList<GarbChunk>::nextOf(garb)) {
        if (garb->layerGroup() < group)
            continue;
        if (garb->layerGroup() > group || garb->layerIndex() > index)
            return nullptr;
        if (garb->layerIndex() == index)
            return garb;
    }
    return nullptr;
}

int32_t garbLayerCount(const KidList<GarbChunk>& garbs, int32_t group) {
    int32_t count = 0;
    // Starts at layer 0 of the group and counts consecutive garbs until the group changes; a group
    // with no layer 0 counts as empty.
    for (GarbChunk* garb = findGarbLayer(garbs, group, 0); garb && garb->layerGroup() == group;
         garb = KidList<GarbChunk>::nextOf(garb))
        ++count;
    return count;
}
