// Layer state: counts, toggles with undo, the saved form, toggle commands.
#include "vesklib/commands/Command.h"
#include "vesklib/docs/VeskDoc.h"
#include "vesklib/layers/LayerCommands.h"
#include "vesklib/layers/LayerState.h"

#include "scene/base/LayerId.h"
#include "scene/base/RefCount.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/chunks/ToolChunk.h"
#include "scene/model/RootChunk.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Stubs out reading and writing so the tests exercise only the undo stack and the modified flag
// that VeskDoc itself keeps.
class TestDoc : public VeskDoc {
public:
    void newDocument() override {}
    bool read(const std::string&) override { return true; }
    bool write(const std::string&) override { return true; }
};

// Group number under which the tests register a "Textures" layer group; textures + 1 serves as a
// second group that toggles must not touch.
constexpr int textures = 3;

// A root with one node whose faces wear layers (group, index) of the list;
// a nested node holds the last one. A face numbers the GARB kids of a group
// in order, so index i takes i + 1 of them.
RefCount<RootChunk> sceneWithLayers(std::initializer_list<std::pair<int, int>> layers)
{
    RefCount<RootChunk> root(new RootChunk);
    auto* const node = new NodeChunk;
    root->addKid(node);
    auto* const nested = new NodeChunk;
    node->addKid(nested);
    // Counts faces so that the face for the last pair in the list goes under the nested node and
    // the rest under the outer node.
    size_t i = 0;
    for (const auto& [group, index] : layers) {
        auto* const face = new FaceChunk;
        (++i == layers.size() ? nested : node)->addKid(face);
        // The loop runs from 0 up to index inclusive, so the pair (textures, 3) gives its face
        // four GARB kids of that group.
        for (int k = 0; k <= index; ++k) {
            auto* const garb = new GarbChunk;
            garb->setLayerGroup(group);
            face->addKid(garb);
        }
    }
    return root;
}

// Returns the tool's variables as a map so that whole contents, including the order of string
// keys, can be compared in one expectation.
std::map<std::string, std::string> variablesOf(const ToolChunk& tool)
{
    return tool.variables();
}

} // namespace

// The declared count is 1, but index 3 is used, so the count is 4. Index 3 sits on the face under
// the nested node, so the count looks through nested nodes. Index 9 belongs to the other group and
// plays no part. With no root, the declared count comes back. A group that was never registered
// gives 0.
TEST(LayerState, CountIsTheDeclaredCountOrOneMoreThanTheHighestUsedIndex)
{
    registerLayerGroup(textures, LayerGroupInfo("Textures", 1, 0, ""));
    const RefCount<RootChunk> root = sceneWithLayers({{textures, 0}, {textures, 3}, {textures + 1, 9}});
    EXPECT_EQ(LayerState::layerCount(root.get(), textures), 4);
    EXPECT_EQ(LayerState::layerCount(nullptr, textures), 1);
    EXPECT_EQ(LayerState::layerCount(root.get(), 99), 0);
}

// The declared count is 4 and indices 0 and 2 start hidden. The first toggle hides all four and
// remembers {0, 2}. The second toggle restores exactly that set, so 1 and 3 are visible again. The
// other group keeps its hidden index throughout.
TEST(LayerState, ToggleHidesTheGroupThenBringsBackOnlyWhatWasShown)
{
    registerLayerGroup(textures, LayerGroupInfo("Textures", 4, 0, ""));
    TestDoc doc;
    LayerState state;
    state.hidden = {{textures, 0}, {textures, 2}, {textures + 1, 0}};
    state.selection[{textures, 1}] = {StringToken::intern("picked")};

    state.toggleGroup(doc, nullptr, textures);
    EXPECT_EQ(state.hiddenInGroup(textures), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(state.remembered[textures], (std::vector<int>{0, 2}));
    // Hiding the group also drops the selection, and toggling never marks the document modified,
    // though it still pushes one undo group.
    EXPECT_TRUE(state.selection.empty());
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(doc.undoStack().groupCount(), 1);

    state.toggleGroup(doc, nullptr, textures);
    EXPECT_EQ(state.hiddenInGroup(textures), (std::vector<int>{0, 2}));
    EXPECT_EQ(state.visibleInGroup(nullptr, textures), (std::vector<int>{1, 3}));
    EXPECT_EQ(state.hiddenInGroup(textures + 1), (std::vector<int>{0}));

    // Each toggle is one undo step; undo and redo replace the whole state.
    doc.undo();
    EXPECT_EQ(state.hiddenInGroup(textures), (std::vector<int>{0, 1, 2, 3}));
    doc.undo();
    EXPECT_EQ(state.hiddenInGroup(textures), (std::vector<int>{0, 2}));
    // The second undo brings back the selection entry and an empty remembered map, because the
    // undo puts back the whole state from before the first toggle.
    EXPECT_EQ(state.selection.size(), 1u);
    EXPECT_TRUE(state.remembered.empty());
    doc.redo();
    EXPECT_EQ(state.hiddenInGroup(textures), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(doc.isModified());
}

// With both declared layers hidden and no remembered set, the toggle shows everything rather than
// hiding it again.
TEST(LayerState, AllHiddenWithNothingRememberedShowsEverything)
{
    registerLayerGroup(textures, LayerGroupInfo("Textures", 2, 0, ""));
    TestDoc doc;
    LayerState state;
    state.hidden = {{textures, 0}, {textures, 1}};
    state.toggleGroup(doc, nullptr, textures);
    EXPECT_TRUE(state.hiddenInGroup(textures).empty());
}

// Two UndoLayers snapshots are taken inside one display-state edit, one before each insertion.
// Undo has to land on the state from before the first snapshot, not on the state between the two
// insertions.
TEST(LayerState, TwoSnapshotsInOneEditUndoToTheStateBeforeIt)
{
    TestDoc doc;
    LayerState state;
    doc.beginEdit(EditType(EditType::displayState, 0, nullptr));
    doc.addUndo(new UndoLayers(&state));
    state.hidden.insert({1, 1});
    doc.addUndo(new UndoLayers(&state));
    state.hidden.insert({1, 2});
    doc.endEdit(nullptr);
    // Both snapshots stay in the single undo group; neither replaces the other.
    ASSERT_EQ(doc.undoStack().group(0).size(), 2u);
    doc.undo();
    EXPECT_TRUE(state.hidden.empty());
    doc.redo();
    EXPECT_EQ(state.hiddenInGroup(1), (std::vector<int>{1, 2}));
}

// Save writes each layer as a "group.index" key. The value for hidden layers is "hidden", and
// selection tokens are joined with commas. The stale variable is gone afterwards, so save replaces
// the hidden chunk's variables rather than adding to them.
TEST(LayerState, SavesAndLoadsGroupDotIndex)
{
    LayerState state;
    state.hidden = {{3, 0}, {-100, 2}, {12, 7}};
    state.selection[{3, 1}] = {StringToken::intern("a"), StringToken::intern("b")};
    const RefCount<ToolChunk> hidden(new ToolChunk);
    const RefCount<ToolChunk> selection(new ToolChunk);
    hidden->setVariable("stale", "hidden");
    state.save(hidden.get(), selection.get());
    EXPECT_EQ(variablesOf(*hidden),
              (std::map<std::string, std::string>{{"-100.2", "hidden"}, {"12.7", "hidden"}, {"3.0", "hidden"}}));
    EXPECT_EQ(variablesOf(*selection), (std::map<std::string, std::string>{{"3.1", "a,b"}}));

    LayerState loaded;
    // The preset {5, 5} must not survive, so load replaces hidden rather than merging into it.
    loaded.hidden = {{5, 5}};
    loaded.load(hidden.get(), selection.get());
    EXPECT_EQ(loaded.hidden, state.hidden);
    EXPECT_EQ(loaded.selection, state.selection);

    // Null parts are skipped.
    LayerState untouched;
    untouched.hidden = {{5, 5}};
    untouched.load(nullptr, nullptr);
    // Saving with null chunks also leaves the state as it was and does not fail.
    untouched.save(nullptr, nullptr);
    EXPECT_EQ(untouched.hidden.size(), 1u);
}

TEST(LayerState, KeysAndSelectionValuesParseLeniently)
{
    struct Case {
        const char* text;
        int group;
        int index;
    };
    // A part that is not a number becomes 0, a key with no dot gets index 0, and the empty key
    // gives (0, 0). Negative groups parse as well.
    const Case cases[] = {{"3.x", 3, 0}, {"3.14", 3, 14}, {"7", 7, 0}, {"x.2", 0, 2}, {"", 0, 0}, {"-5.1", -5, 1}};
    for (const Case& c : cases) {
        const LayerId id = parseLayerKey(c.text);
        EXPECT_EQ(id.group, c.group) << c.text;
        EXPECT_EQ(id.index, c.index) << c.text;
    }
    const RefCount<ToolChunk> selection(new ToolChunk);
    selection->setVariable("1.0", "single");
    selection->setVariable("1.1", "a,b");
    LayerState state;
    state.load(nullptr, selection.get());
    // A value with no comma becomes a set holding one token.
    EXPECT_EQ(state.selection[(LayerId{1, 0})].size(), 1u);
    EXPECT_EQ(state.selection[(LayerId{1, 1})],
              (std::set<int32_t>{StringToken::intern("a"), StringToken::intern("b")}));
}

TEST(LayerCommands, OneToggleCommandPerGroupWithAShortcut)
{
    // Only group 40 has a shortcut, so only it gets a toggle command.
    registerLayerGroup(40, LayerGroupInfo("Specular", 1, 0, "Ctrl+K"));
    registerLayerGroup(41, LayerGroupInfo("Quiet", 1, 0, ""));
    makeLayerToggleCommands();
    // Calling the maker a second time still leaves one command for group 40.
    makeLayerToggleCommands();
    const auto& commands = layerToggleCommands();
    ASSERT_EQ(commands.count(40), 1u);
    EXPECT_EQ(commands.count(41), 0u);
    Command* const toggle = commands.at(40);
    // The command is named "Toggle " followed by the group's name, gets the registered shortcut
    // and has no menu path.
    EXPECT_EQ(toggle->name(), "Toggle Specular");
    EXPECT_EQ(toggle->key(), QKeySequence(Qt::CTRL | Qt::Key_K));
    EXPECT_TRUE(toggle->menuPath().empty());
    EXPECT_EQ(layerGroupOfCommand(toggle), 40);
    // A command made outside the layer makers maps to no group.
    Command other(nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(layerGroupOfCommand(&other).has_value());
}
