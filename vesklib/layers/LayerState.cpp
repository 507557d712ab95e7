/*
 * Keeps the hidden and selected state of layers, keyed by group and index. A group's layer count
 * is its declared count raised to the highest count that any face passing the visible filter uses.
 * Toggling, listing and pruning therefore cover the layers the scene actually uses. The state is
 * saved to and loaded from two TOOL chunks as variables named group.index, and UndoLayers
 * snapshots the whole state for undo.
 */
#include "vesklib/layers/LayerState.h"

#include "vesklib/docs/VeskDoc.h"

#include "Core/Debug.h"

#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/chunks/ToolChunk.h"
#include "scene/model/FilteredIterator.h"
#include "scene/model/RootChunk.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>

namespace {

void raiseToUsedLayers(const NodeChunk& node, int group, int& count)
{
    // Checks each face of every face group that passes the visible filter, then recurses into the
    // node's main kids.
    for (FilteredGroupIterator<FaceChunk> faces(node.faces(), visibleCondition); faces; ++faces) {
        for (const FaceChunk* face = faces.first(); face; face = GroupedKidList<FaceChunk>::nextInGroup(face)) {
            count = std::max(count, garbLayerCount(face->garbs(), group));
        }
    }
    node.nodes().main().forEach([&](NodeChunk* kid) { raiseToUsedLayers(*kid, group, count); });
}

// The number at the start of text, or 0 when none parses; "12x" gives 12 and "x" gives 0.
int leadingNumber(std::string_view text)
{
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0;
}

} // namespace

int LayerState::layerCount(const RootChunk* root, int group)
{
    // A negative declared count is clamped to 0; a null root leaves the declared count alone.
    int count = std::max(0, layerGroupInfo(group).layerCount);
    if (root)
        root->nodes().main().forEach([&](NodeChunk* node) { raiseToUsedLayers(*node, group, count); });
    return count;
}

std::vector<int> LayerState::hiddenInGroup(int group) const
{
    std::vector<int> indices;
    // Starts from the lowest possible index of the group and stops at the first id of another
    // group.
    for (auto it = hidden.lower_bound(LayerId{group, INT32_MIN}); it != hidden.end() && it->group == group; ++it)
        indices.push_back(it->index);
    return indices;
}

std::vector<int> LayerState::visibleInGroup(const RootChunk* root, int group) const
{
    std::vector<int> indices;
    const int count = layerCount(root, group);
    for (int index = 0; index < count; ++index) {
        // A layer is visible when it is not hidden; with count 4 and {1} hidden, this gives 0, 2
        // and 3.
        if (!hidden.count(LayerId{group, index}))
            indices.push_back(index);
    }
    return indices;
}

void LayerState::toggleGroup(VeskDoc& document, const RootChunk* root, int group)
{
    // One display-state edit holding a snapshot record, so the toggle undoes in one step.
    document.beginEdit(EditType(EditType::displayState, 0, nullptr));
    document.addUndo(new UndoLayers(this));
    const std::vector<int> visible = visibleInGroup(root, group);
    // Some layer is visible: all of them are hidden and deselected, and the layers already hidden
    // are remembered. With 0..3 and 1 hidden, remembered becomes {1} and all four are hidden; the
    // next toggle shows 0, 2 and 3 again.
    if (!visible.empty()) {
        remembered[group] = hiddenInGroup(group);
        for (const int index : visible) {
            hidden.insert(LayerId{group, index});
            selection.erase(LayerId{group, index});
        }
    } else {
        // All are hidden: every layer except the remembered ones is shown. A group never toggled
        // before gets an empty remembered list here, so all of its layers are shown.
        const std::vector<int>& keep = remembered[group];
        const int count = layerCount(root, group);
        for (int index = 0; index < count; ++index) {
            if (std::find(keep.begin(), keep.end(), index) == keep.end())
                hidden.erase(LayerId{group, index});
        }
    }
    document.endEdit(this);
}

void LayerState::save(ToolChunk* hiddenChunk, ToolChunk* selectionChunk) const
{
    char name[32];
    if (hiddenChunk) {
        // Variables are cleared first, so layers shown since the last save are not kept as hidden.
        hiddenChunk->clearVariables();
        for (const LayerId& id : hidden) {
            // Group 2, index 5 gives the name "2.5"; the value is ignored by load, so only the
            // name carries the state.
            std::snprintf(name, sizeof(name), "%d.%d", id.group, id.index);
            hiddenChunk->setVariable(name, "hidden");
        }
    }
    if (!selectionChunk)
        return;
    selectionChunk->clearVariables();
    for (const auto& [id, tokens] : selection) {
        std::string names;
        for (const int32_t token : tokens) {
            if (!names.empty())
                names += ',';
            // The tokens' texts are joined by commas, which load splits again.
            names += StringToken::textOf(token);
        }
        std::snprintf(name, sizeof(name), "%d.%d", id.group, id.index);
        selectionChunk->setVariable(name, names);
    }
}

void LayerState::load(const ToolChunk* hiddenChunk, const ToolChunk* selectionChunk)
{
    if (hiddenChunk) {
        // Hidden state is replaced only when its chunk is given; each variable name is parsed as a
        // layer key.
        hidden.clear();
        for (const auto& [name, value] : hiddenChunk->variables())
            hidden.insert(parseLayerKey(name));
    }
    if (!selectionChunk)
        return;
    selection.clear();
    for (const auto& [name, value] : selectionChunk->variables()) {
        std::set<int32_t>& tokens = selection[parseLayerKey(name)];
        std::string_view rest(value);
        // Splits the value at each comma; "a,b" gives a and b, and every piece, empty ones
        // included, is interned.
        for (;;) {
            const size_t comma = rest.find(',');
            tokens.insert(StringToken::intern(rest.substr(0, comma)));
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
    }
}

void LayerState::forgetMissingLayers(const RootChunk* root)
{
    std::map<int, int> counts;
    // Each group's count is computed once and cached in counts; an index outside [0, count) is
    // missing.
    const auto exists = [&](const LayerId& id) {
        const auto [count, fresh] = counts.try_emplace(id.group, 0);
        if (fresh)
            count->second = layerCount(root, id.group);
        return id.index >= 0 && id.index < count->second;
    };
    for (auto it = hidden.begin(); it != hidden.end();) {
        if (exists(*it)) {
            ++it;
            continue;
        }
        // A missing layer is reported, then dropped from the hidden set.
        Core::debugPrintf("Ignoring hidden layer %d.%d: the scene has no such layer\n", it->group, it->index);
        it = hidden.erase(it);
    }
    for (auto it = selection.begin(); it != selection.end();) {
        if (exists(it->first)) {
            ++it;
            continue;
        }
        Core::debugPrintf("Ignoring selected layer %d.%d: the scene has no such layer\n", it->first.group,
                          it->first.index);
        // A selection on a missing layer is reported and dropped in the same way.
        it = selection.erase(it);
    }
}

LayerId parseLayerKey(std::string_view text)
{
    const size_t dot = text.find('.');
    // Without a dot, the whole text is the group and the index is 0. "3" gives 3.0, "3.7" gives
    // 3.7, and "x.2" gives 0.2.
    if (dot == std::string_view::npos)
        return LayerId{leadingNumber(text), 0};
    return LayerId{leadingNumber(text.substr(0, dot)), leadingNumber(text.substr(dot + 1))};
}

// The snapshot copies the whole state at the moment the record is made.
UndoLayers::UndoLayers(LayerState* state) : m_state(state), m_snapshot(*state) {}

EditType UndoLayers::editType() const
{
    return EditType(EditType::displayState, 0, nullptr);
}

Undo* UndoLayers::undo()
{
    // The current state is recorded as the reverse before the snapshot is restored, so redo
    // returns to it.
    auto* const reverse = new UndoLayers(m_state);
    *m_state = m_snapshot;
    return reverse;
}
