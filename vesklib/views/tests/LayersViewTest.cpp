// The Layers pane: what it lists, choosing and hiding layers as undoable
// edits, and the drag of one layer or channel.
#include "TestShaders.h"
#include "ViewsTestUtil.h"

#include "vesklib/docs/LumDoc.h"
#include "vesklib/views/LayersView.h"
#include "vesklib/widgets/TypedDrag.h"

#include "scene/base/LayerId.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/chunks/ToolChunk.h"
#include "scene/model/RootChunk.h"

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int textures = 41; // a group number no other test registers
// Serves as both the attribute name and its value: a face whose "sel" string is "sel" counts as
// selected.
const StringToken sel("sel");
const StringToken position("position");
const StringToken uv("uv");

// "detail" reads two vertex inputs, "flat" none.
void registerLayerShaders(RegisteredShaders& shaders)
{
    // Each vertex input's name becomes one channel of any layer worn with this shader, in the
    // order pushed, so "position" and "uv" land in channel columns 1 and 2.
    Shader& detail = shaders.add("detail");
    for (const StringToken channel : {position, uv}) {
        VertexInput input;
        input.name = channel.id();
        detail.vertexInputs.push_back(input);
    }
    // No vertex inputs, so a layer whose selected faces all use "flat" lists no channels, and
    // mixing it with "detail" marks the layer mixed.
    shaders.add("flat");
}

// Makes setModeIndex callable from the tests; mode 1 counts selected faces, mode 0 (node mode)
// counts none.
struct SceneDoc : LumDoc {
    using VeskDoc::setModeIndex;
};

// A LumDoc with one node whose faces each wear one layer of the textures
// group, with a material of the given shader; faces listed in selected are
// selected.
struct Scene {
    // Face i gets its own material with shaders[i], so two faces disagree on a layer exactly when
    // their shader names differ.
    Scene(std::vector<const char*> shaders, std::vector<int> selected)
    {
        doc.newDocument();
        auto* node = new NodeChunk;
        doc.root()->addKid(node);
        for (size_t i = 0; i < shaders.size(); ++i) {
            auto* material = new MatChunk;
            doc.root()->addKid(material);
            material->setStringAttr(StringToken("shader"), StringToken(shaders[i]), false);
            auto* face = new FaceChunk;
            node->addKid(face);
            auto* garb = new GarbChunk;
            // The garb joins the textures group; the tests read its shader back on layer 0.
            garb->setLayerGroup(textures);
            face->addKid(garb);
            garb->setMaterial(material);
            face->updateLayout();
            // Marks face i selected if i appears anywhere in selected; a repeated index just sets
            // the attribute again.
            for (int s : selected)
                if (static_cast<size_t>(s) == i)
                    face->setStringAttr(sel, sel, false);
        }
        // Opened only after every chunk exists, so the first reload sees the whole scene.
        openView();
    }
    explicit Scene(const std::string& path)
    {
        // A failed read is kept in loaded for the test to assert; the view is opened either way.
        loaded = doc.read(path);
        openView();
    }

    void openView()
    {
        // Created after the document is filled.
        view = std::make_unique<LayersView>(nullptr, &owner, &doc);
        view->resize(400, 300);
        view->show();
        // A full reload ends the view's wait for its first document.
        doc.beginEdit(EditType(EditType::fullReload, 0, nullptr));
        doc.endEdit(nullptr);
    }

    LayersView::Layer* layer(int index, int group = textures) const
    {
        // Null when the view made no item for that layer, which tests use to check that a layer is
        // not listed.
        return view->layerItem(LayerId{group, index});
    }
    // Tests take this before and after a gesture to count the undo steps it made.
    int groups() const { return doc.undoStack().groupCount(); }
    // Sends a mouse event of the type to the layer's cell in the column.
    void mouse(QEvent::Type type, int index, int column, int group = textures)
    {
        const Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        QRect cell = view->visualItemRect(layer(index, group));
        // Column 0 is hit 4 pixels inside the item's left edge; other columns 2 pixels inside
        // their own left edge, so the hit lands in the intended cell.
        const int x = column == 0 ? cell.left() + 4 : view->columnViewportPosition(column) + 2;
        const QPointF point(x, cell.center().y());
        // A release carries no pressed buttons, as a real one would; the event goes to the
        // viewport, where item views take mouse input.
        QMouseEvent event(type, point, view->viewport()->mapToGlobal(point), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, modifiers);
        QApplication::sendEvent(view->viewport(), &event);
    }
    void click(int index, int column)
    {
        mouse(QEvent::MouseButtonPress, index, column);
        mouse(QEvent::MouseButtonRelease, index, column);
    }

    // The view is declared last, so it is destroyed first and never outlives owner or doc.
    TestOwner owner;
    SceneDoc doc;
    bool loaded = false;
    std::unique_ptr<LayersView> view;
};

class LayersViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Registered with two layers, which is why layer 1 is listed even though no face wears it.
        registerLayerGroup(textures, LayerGroupInfo("Textures", 2, 0, ""));
        registerLayerShaders(shaders);
    }
    RegisteredShaders shaders;
};

TEST_F(LayersViewTest, ListsDeclaredLayersAndTheSelectedFacesShaders)
{
    // The marker follows one space, as in "0 <marker>".
    const QString mixed = " " + QString::fromStdString(LayersView::mixedMarker().text());
    struct Case {
        std::vector<const char*> shaders;
        std::vector<int> selected;
        int mode;
        QString text;
        int channels;
    } cases[] = {
        {{"detail", "detail"}, {0, 1}, 1, "0 - detail", 2},
        {{"detail", "flat"}, {0, 1}, 1, "0" + mixed, 0},
        {{"detail", "detail"}, {0, 1}, 0, "0", 0},  // node mode: no face counts as selected
        {{"detail", "flat"}, {1}, 1, "0 - flat", 0},
        {{"nowhere"}, {0}, 1, "0 - nowhere", 0},     // unknown shader: no channel columns
    };
    // Each case builds a fresh scene, so no selection or layer state carries over.
    for (const Case& c : cases) {
        Scene scene(c.shaders, c.selected);
        scene.doc.setModeIndex(c.mode);
        // The mode changes after openView, so the items are rebuilt explicitly to pick it up.
        scene.view->rebuildItems();
        ASSERT_NE(scene.layer(0), nullptr);
        EXPECT_EQ(scene.layer(0)->text(0), c.text) << c.text.toStdString();
        EXPECT_EQ(scene.layer(0)->channels.size(), static_cast<size_t>(c.channels));
        // The group declares two layers; the second is listed though no face wears it.
        ASSERT_NE(scene.layer(1), nullptr);
        EXPECT_EQ(scene.layer(1)->text(0), "1");
        EXPECT_EQ(scene.view->groupItem(textures)->text(0), "Textures");
    }
    Scene scene({"detail"}, {0});
    scene.doc.setModeIndex(1);
    scene.view->rebuildItems();
    EXPECT_EQ(scene.layer(0)->text(1), "position");
    EXPECT_EQ(scene.layer(0)->text(2), "uv");
}

// A stored hidden layer with an absurd index gets no items up to it; one
// the scene has stays hidden.
TEST_F(LayersViewTest, StoredHiddenLayersGetItemsOnlyWhenTheyExist)
{
    Scene scene({"detail"}, {});
    // Asked for with true and checked non-null before variables are stored in it.
    ToolChunk* const hidden = scene.doc.settingsChunk("LayerHidden", true);
    ASSERT_NE(hidden, nullptr);
    // Keys read as group.index, so this hides layer 1 of group 41, a layer the group declares.
    hidden->setVariable("41.1", "");
    // 2147483647 is the largest 32-bit int; the view must not create items up to it.
    hidden->setVariable("41.2147483647", "");
    // Loads the stored keys into the document's layer state before the rebuild.
    scene.doc.restoreState();
    scene.view->rebuildItems();
    ASSERT_NE(scene.layer(1), nullptr);
    EXPECT_TRUE(scene.layer(1)->isDisabled());
    EXPECT_EQ(scene.layer(2), nullptr);
    // Only the existing layer is kept as hidden; the out-of-range entry is dropped.
    EXPECT_EQ(scene.doc.layers().hidden.size(), 1u);
}

TEST_F(LayersViewTest, DoubleClickHidesALayerAndOneUndoShowsIt)
{
    Scene scene({"detail"}, {0});
    scene.click(0, 0); // chosen first: its own step
    ASSERT_EQ(scene.doc.layers().selection.size(), 1u);
    const int before = scene.groups();

    // Hiding and clearing the layer selection come as one undo step.
    scene.mouse(QEvent::MouseButtonDblClick, 0, 0);
    EXPECT_EQ(scene.groups(), before + 1);
    EXPECT_TRUE(scene.doc.layers().hidden.count(LayerId{textures, 0}));
    EXPECT_TRUE(scene.doc.layers().selection.empty());
    LayersView::Layer* layer = scene.layer(0);
    EXPECT_TRUE(layer->isDisabled());
    EXPECT_FALSE(layer->icon(0).isNull());
    // A hidden layer shows an icon, and its text gains a leading space.
    EXPECT_EQ(layer->text(0), " 0");

    scene.doc.undo();
    EXPECT_FALSE(scene.doc.layers().hidden.count(LayerId{textures, 0}));
    EXPECT_FALSE(scene.layer(0)->isDisabled());
    EXPECT_TRUE(scene.layer(0)->icon(0).isNull());
    EXPECT_EQ(scene.layer(0)->text(0), "0");

    // Hidden again, a double click shows it.
    scene.mouse(QEvent::MouseButtonDblClick, 0, 0);
    scene.mouse(QEvent::MouseButtonDblClick, 0, 0);
    EXPECT_FALSE(scene.layer(0)->isDisabled());
    // Two steps after before: the undone hide no longer counts, leaving this hide and this show.
    EXPECT_EQ(scene.groups(), before + 2);
}

// The same from a scene file: two selected faces whose materials use
// different shaders on one layer.
TEST_F(LayersViewTest, LoadedSceneShowsDisagreeingShadersAndHidesByDoubleClick)
{
    constexpr int specular = 3;
    // Group 3 declares one layer; the loaded file's faces wear it.
    registerLayerGroup(specular, LayerGroupInfo("Specular", 1, 0, ""));
    Scene scene(VESK_TESTDATA_DIR "/vesklib/views_scene.lum");
    ASSERT_TRUE(scene.loaded);
    selectScene(scene.doc.root(), "detail");
    // Mode 1 so the selected faces count when the items are rebuilt.
    scene.doc.setModeIndex(1);
    scene.view->rebuildItems();
    ASSERT_NE(scene.layer(0, specular), nullptr);
    EXPECT_EQ(scene.layer(0, specular)->text(0).toStdString(), "0 " + LayersView::mixedMarker().text());

    const int before = scene.groups();
    scene.mouse(QEvent::MouseButtonDblClick, 0, 0, specular);
    EXPECT_EQ(scene.groups(), before + 1);
    EXPECT_TRUE(scene.layer(0, specular)->isDisabled());
    // Hiding adds the leading space in front of the mixed text, which otherwise stays.
    EXPECT_EQ(scene.layer(0, specular)->text(0).toStdString(), " 0 " + LayersView::mixedMarker().text());
    scene.doc.undo();
    EXPECT_FALSE(scene.layer(0, specular)->isDisabled());
}

TEST_F(LayersViewTest, ClickingAChannelChoosesExactlyThatChannelOnce)
{
    Scene scene({"detail"}, {0});
    scene.doc.setModeIndex(1);
    scene.view->rebuildItems();
    const int before = scene.groups();
    // Column 2 is the uv channel; column 1 would be position.
    scene.click(0, 2);
    const auto& selection = scene.doc.layers().selection;
    ASSERT_EQ(selection.size(), 1u);
    // The selection maps a layer to the set of chosen channel ids; exactly uv is chosen here.
    EXPECT_EQ(selection.begin()->second, std::set<int32_t>{uv.id()});
    EXPECT_EQ(scene.groups(), before + 1);
    EXPECT_TRUE(scene.view->unselectedLook(scene.layer(0), 1));
    EXPECT_FALSE(scene.view->unselectedLook(scene.layer(0), 2));
    // Clicking the already chosen channel makes no new undo step.
    scene.click(0, 2);
    EXPECT_EQ(scene.groups(), before + 1);
    scene.doc.undo();
    EXPECT_TRUE(scene.doc.layers().selection.empty());
}

// Records drops instead of moving anything.
class RecordingLayersView : public LayersView {
public:
    using LayersView::LayersView;
    using LayersView::dropEvent; // Qt delivers drops only during a real drag
    // Stores from index, from channel id, to index, to channel id, in that order.
    void moveLayer(const LayerId& from, StringToken fromChannel, const LayerId& to, StringToken toChannel) override
    {
        moves.push_back({from.index, fromChannel.id(), to.index, toChannel.id()});
    }
    std::vector<std::vector<int32_t>> moves;
};

TEST_F(LayersViewTest, OnlyOneLayerOrChannelIsDraggedAndDropped)
{
    Scene scene({"detail"}, {0});
    LayerState& layers = scene.doc.layers();
    // Two layers chosen: nothing to drag.
    layers.selection = {{LayerId{textures, 0}, {}}, {LayerId{textures, 1}, {}}};
    EXPECT_EQ(scene.view->dragObject(), nullptr);
    // One layer but two channels: still nothing to drag.
    layers.selection = {{LayerId{textures, 0}, {position.id(), uv.id()}}};
    EXPECT_EQ(scene.view->dragObject(), nullptr);

    layers.selection = {{LayerId{textures, 0}, {uv.id()}}};
    // The caller owns the returned mime data; the unique_ptr frees it.
    std::unique_ptr<QMimeData> drag(scene.view->dragObject());
    ASSERT_NE(drag, nullptr);
    LayerRef ref;
    ASSERT_TRUE(decodeSingle(drag.get(), ref, TypedDragHeader::current()));
    EXPECT_EQ(ref.group, textures);
    EXPECT_EQ(ref.index, 0);
    EXPECT_EQ(ref.channel, uv.id());

    // A whole layer dropped on layer 1 reaches moveLayer; one from another
    // process does not.
    layers.selection.clear();
    RecordingLayersView target(nullptr, &scene.owner, &scene.doc);
    target.resize(400, 300);
    target.show();
    target.rebuildItems();
    // Drops at the centre of layer 1's item by calling dropEvent directly, as no real drag runs.
    auto drop = [&](const QMimeData* data) {
        const QPointF point = target.visualItemRect(target.layerItem(LayerId{textures, 1})).center();
        QDropEvent event(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        target.dropEvent(&event);
    };
    // Channel 0 stands for the whole layer, as the recorded move's channel fields show.
    const LayerRef whole{textures, 0, 0};
    TypedDrag<LayerRef> ours(&whole, &whole + 1, TypedDragHeader::current());
    // A process id one greater than the current one marks the drag as coming from another process.
    TypedDrag<LayerRef> foreign(&whole, &whole + 1, TypedDragHeader{TypedDragHeader::current().processId + 1});
    drop(&foreign);
    EXPECT_TRUE(target.moves.empty());
    drop(&ours);
    ASSERT_EQ(target.moves.size(), 1u);
    // Layer 0, whole layer, moved onto layer 1, whole layer.
    EXPECT_EQ(target.moves[0], (std::vector<int32_t>{0, 0, 1, 0}));
}

TEST(LayerGroupLabel, NameShortcutOrNumber)
{
    // The shortcut is stored as "ctrl+s" and shown as "Ctrl+S" when the label asks for it.
    registerLayerGroup(42, LayerGroupInfo("Specular", 0, 0, "ctrl+s"));
    EXPECT_EQ(layerGroupLabel(42, true), "Specular - Ctrl+S");
    EXPECT_EQ(layerGroupLabel(42, false), "Specular");
    // Group 43 is not registered, so the label falls back to its number.
    EXPECT_EQ(layerGroupLabel(43, true), "43");
}

} // namespace
