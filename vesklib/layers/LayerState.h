#pragma once

#include "vesklib/docs/Undo.h"

#include "scene/base/LayerId.h"

#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <vector>

class RootChunk;
class ToolChunk;
class VeskDoc;

struct LayerIdLess {
    bool operator()(const LayerId& a, const LayerId& b) const
    {
        return a.group != b.group ? a.group < b.group : a.index < b.index;
    }
};

// A scene document's hidden layers, the layers that were hidden when each
// group was last hidden as a whole, and the layers selected in the layers
// pane. Kept outside the chunk tree; changes are display state and never
// mark the document modified.
struct LayerState {
    std::set<LayerId, LayerIdLess> hidden;
    std::map<int, std::vector<int>> remembered;
    std::map<LayerId, std::set<int32_t>, LayerIdLess> selection; // StringToken ids

    // The larger of the group's declared count and one more than the highest
    // index that a shown face's GARB kids use in the scene.
    static int layerCount(const RootChunk* root, int group);
    std::vector<int> hiddenInGroup(int group) const;
    std::vector<int> visibleInGroup(const RootChunk* root, int group) const;
    // Hides every layer of the group, or, when all are hidden, shows those
    // that were not hidden before; one undoable edit of the document.
    void toggleGroup(VeskDoc& document, const RootChunk* root, int group);

    // Variables "%d.%d" of group and index; null skips that part.
    void save(ToolChunk* hiddenChunk, ToolChunk* selectionChunk) const;
    void load(const ToolChunk* hiddenChunk, const ToolChunk* selectionChunk);
    // Drops hidden and selected layers that the scene does not have (stored
    // data may name any index), with a message for each.
    void forgetMissingLayers(const RootChunk* root);
};

// "group.index": the decimal numbers before and after the first '.'; text
// that is no number reads as 0.
LayerId parseLayerKey(std::string_view text);

// Undo of a layer change: puts back a whole snapshot of the state.
class UndoLayers : public Undo {
public:
    explicit UndoLayers(LayerState* state);

    EditType editType() const override;
    Undo* undo() override;

private:
    LayerState* m_state;
    LayerState m_snapshot;
};
