// The Attributes pane: pages per selection kind, loading mixed values, and
// edits written into every covered chunk as one undo step.
#include "ViewsTestUtil.h"

#include "vesklib/plugins/PluginRegistry.h"
#include "vesklib/views/AttribSelection.h"
#include "vesklib/views/AttribView.h"
#include "vesklib/views/ParamEdit.h"
#include "vesklib/widgets/NumParamWidget.h"

#include "scene/chunks/FileChunk.h"
#include "scene/lum/LumParameter.h"
#include "scene/model/ChunkTag.h"
#include "scene/model/IteratorCondition.h"
#include "scene/model/KidWalk.h"

#include "veskrender/render/RendererRegistry.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

const StringToken weight("weight");

NumLumParameter& weightParameter()
{
    static NumLumParameter parameter(weight, 0.0f, 10.0f, 2, false, StringToken(), "Weight");
    return parameter;
}

using AttribRows = std::map<int32_t, std::vector<LumParameter*>>;

class RowsRenderer : public Renderer {
public:
    RowsRenderer(AttribRows rows, bool supported) : m_supported(supported) { attribParameters = std::move(rows); }
    bool isSupported() override { return m_supported; }

private:
    bool m_supported;
};

// Renderers registered for one test; the registry is emptied before they
// are freed.
class TestRenderers {
public:
    TestRenderers() = default;
    TestRenderers(const TestRenderers&) = delete;
    TestRenderers& operator=(const TestRenderers&) = delete;
    ~TestRenderers() { removeAllRenderers(); }

    void add(AttribRows rows, bool supported = true)
    {
        m_renderers.push_back(std::make_unique<RowsRenderer>(std::move(rows), supported));
        addRenderer(m_renderers.back().get());
    }

private:
    std::vector<std::unique_ptr<RowsRenderer>> m_renderers;
};

// A renderer that reads the faces' weight.
struct FaceWeightRenderer : TestRenderers {
    FaceWeightRenderer() { add({{ChunkTag::FACE, {&weightParameter()}}}); }
};

struct Pane {
    explicit Pane(RootChunk* root) : view(nullptr, &owner, &doc, root) {}
    void select(int32_t kind) { view.update(EditType(EditType::selection, kind, nullptr), nullptr); }
    NumParamWidget* weightField() {
        return dynamic_cast<NumParamWidget*>(view.pages().at(0).page->editors().at(0));
    }
    TestOwner owner;
    TestDoc doc;
    AttribView view;
};

std::vector<FaceChunk*> facesOf(NodeChunk* node)
{
    std::vector<FaceChunk*> faces;
    forEachKid<FaceChunk>(node, [&](FaceChunk* face) { faces.push_back(face); }, acceptAllCondition);
    return faces;
}

TEST(AttribView, NumberOnTwoFacesIsOneUndoStep)
{
    const FaceWeightRenderer faceWeight;
    NodeChunk* node = nullptr;
    RefCount<RootChunk> root = sceneWithFaces(3, {0, 2}, &node);
    const auto faces = facesOf(node);
    faces[0]->setNumberAttr(weight, 1.5f, false); // faces[2] has none
    Pane pane(root);
    pane.select(ChunkTag::FACE);
    ASSERT_EQ(pane.view.pages().size(), 1u);
    EXPECT_EQ(pane.view.pages()[0].page->titleLabel()->text(), "<b>2 faces");
    NumParamWidget* field = pane.weightField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), mixedValueText);

    const int groups = pane.doc.undoStack().groupCount();
    field->set(4.0f);
    field->changed();
    EXPECT_EQ(faces[0]->getNumberAttr(weight), 4.0f);
    EXPECT_EQ(faces[1]->getNumberAttr(weight), 0.0f); // not selected
    EXPECT_EQ(faces[2]->getNumberAttr(weight), 4.0f);
    EXPECT_EQ(pane.doc.undoStack().groupCount(), groups + 1);

    pane.doc.undo();
    EXPECT_EQ(faces[0]->getNumberAttr(weight), 1.5f);
    EXPECT_EQ(faces[2]->numberAttributes()->find(weight.id(), nullptr), nullptr);
    pane.doc.redo();
    EXPECT_EQ(faces[2]->getNumberAttr(weight), 4.0f);
}

TEST(AttribView, EqualValuesLoadAsOneValueAndSingleTitle)
{
    const FaceWeightRenderer faceWeight;
    NodeChunk* node = nullptr;
    RefCount<RootChunk> root = sceneWithFaces(3, {0, 1, 2}, &node);
    for (FaceChunk* face : facesOf(node))
        face->setNumberAttr(weight, 1.0f, false);
    Pane pane(root);
    pane.select(ChunkTag::FACE);
    EXPECT_EQ(pane.weightField()->value(), 1.0f);
    EXPECT_NE(pane.weightField()->text(), mixedValueText);
    EXPECT_EQ(pane.view.pages()[0].page->titleLabel()->text(), "<b>3 faces");

    RefCount<RootChunk> one = sceneWithFaces(2, {1});
    Pane single(one);
    single.select(ChunkTag::FACE);
    EXPECT_EQ(single.view.pages()[0].page->titleLabel()->text(), "<b>1 face");
}

// A gesture bracketed by editing(true/false) is one undo group; undo after
// the edited face left the tree writes a live chunk.
TEST(AttribView, GestureIsOneGroupAndUndoAfterRemovalIsSafe)
{
    const FaceWeightRenderer faceWeight;
    NodeChunk* node = nullptr;
    RefCount<RootChunk> root = sceneWithFaces(1, {0}, &node);
    FaceChunk* face = facesOf(node)[0];
    Pane pane(root);
    pane.select(ChunkTag::FACE);
    const int groups = pane.doc.undoStack().groupCount();
    pane.view.editLock(true);
    for (float v : {1.0f, 2.0f, 3.0f}) {
        pane.weightField()->set(v);
        pane.weightField()->changed();
    }
    pane.view.editLock(false);
    pane.view.editLock(false); // unmatched: ignored
    EXPECT_EQ(pane.doc.undoStack().groupCount(), groups + 1);
    EXPECT_EQ(face->getNumberAttr(weight), 3.0f);

    node->removeKid(face); // freed but for the undo record's reference
    pane.doc.undo();
    pane.doc.redo();
    pane.doc.undo();
}

// Ctrl+Z in the middle of a drag is refused; the drag goes on in its own
// group and undo afterwards takes the whole drag back.
TEST(AttribView, UndoDuringADragIsRefused)
{
    const FaceWeightRenderer faceWeight;
    NodeChunk* node = nullptr;
    RefCount<RootChunk> root = sceneWithFaces(1, {0}, &node);
    FaceChunk* face = facesOf(node)[0];
    Pane pane(root);
    pane.select(ChunkTag::FACE);
    pane.view.editLock(true);
    pane.weightField()->set(1.0f);
    pane.weightField()->changed();
    pane.doc.undo();
    EXPECT_EQ(face->getNumberAttr(weight), 1.0f);
    pane.weightField()->set(2.0f);
    pane.weightField()->changed();
    pane.view.editLock(false);
    EXPECT_EQ(pane.doc.undoStack().groupCount(), 1);
    pane.doc.undo();
    EXPECT_EQ(face->getNumberAttr(weight), 0.0f);
}

// A pane closed in the middle of a drag (a pane-type shortcut) closes the
// drag's edit, so the document's edits count and mark it modified again.
TEST(AttribView, ViewDestroyedMidGestureClosesItsEdit)
{
    const FaceWeightRenderer faceWeight;
    NodeChunk* node = nullptr;
    RefCount<RootChunk> root = sceneWithFaces(1, {0}, &node);
    TestOwner owner;
    TestDoc doc;
    auto view = std::make_unique<AttribView>(nullptr, &owner, &doc, root);
    view->update(EditType(EditType::selection, ChunkTag::FACE, nullptr), nullptr);
    ASSERT_EQ(view->pages().size(), 1u);
    emit view->pages()[0].page->editing(true);
    auto* const field = dynamic_cast<NumParamWidget*>(view->pages()[0].page->editors().at(0));
    ASSERT_NE(field, nullptr);
    field->set(2.0f);
    field->changed();
    EXPECT_EQ(doc.editDepth(), 1);

    view.reset();
    EXPECT_EQ(doc.editDepth(), 0);
    EXPECT_TRUE(doc.isModified());
    EXPECT_EQ(doc.undoStack().groupCount(), 1);
    EXPECT_EQ(facesOf(node)[0]->getNumberAttr(weight), 2.0f);
}

// A value typed into a field commits as the field's page hides in a rebuild
// (here a hidden pane's merged notice: a full reload and a node selection).
// The edit it makes reaches the pane while its pages are being replaced and
// is taken once they are whole: it lands on the face, and the pane shows the
// node pages alone.
TEST(AttribView, EditWhilePagesAreReplacedWaitsForThem)
{
    const FaceWeightRenderer faceWeight;
    NodeChunk* node = nullptr;
    RefCount<RootChunk> root = sceneWithFaces(1, {0}, &node);
    TestOwner owner;
    TestDoc doc;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new AttribView(&window, &owner, &doc, root);
    layout->addWidget(view);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    doc.beginEdit(EditType(EditType::fullReload | EditType::selection, ChunkTag::FACE, nullptr));
    doc.endEdit(nullptr);
    ASSERT_EQ(view->pages().size(), 1u);
    auto* field = dynamic_cast<NumParamWidget*>(view->pages()[0].page->editors().at(0));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "3");

    doc.beginEdit(EditType(EditType::fullReload | EditType::selection, ChunkTag::NODE, nullptr));
    doc.endEdit(nullptr);

    EXPECT_EQ(facesOf(node)[0]->getNumberAttr(weight), 3.0f);
    ASSERT_EQ(view->pages().size(), 2u);
    EXPECT_EQ(view->pages()[0].kind, ChunkTag::NODE);
    EXPECT_EQ(view->pages()[1].kind, ChunkTag::FILE);
    std::vector<ParamEdit*> shown;
    for (ParamEdit* page : view->findChildren<ParamEdit*>())
        if (page->isVisibleTo(view))
            shown.push_back(page);
    EXPECT_EQ(shown, std::vector<ParamEdit*>{view->pages()[0].page}) << "the file page is empty, the face page gone";
}

TEST(AttribView, PageSetsFollowSelectionKind)
{
    RefCount<RootChunk> root = sceneWithFaces(1, {0});
    Pane pane(root);
    pane.select(ChunkTag::NODE);
    ASSERT_EQ(pane.view.pages().size(), 2u);
    EXPECT_EQ(pane.view.pages()[0].kind, ChunkTag::NODE);
    EXPECT_EQ(pane.view.pages()[0].key, StringToken("mesh"));
    EXPECT_EQ(pane.view.pages()[1].kind, ChunkTag::FILE);
    ParamEdit* nodePage = pane.view.pages()[0].page;
    pane.select(ChunkTag::NODE); // same key: the page stays
    EXPECT_EQ(pane.view.pages()[0].page, nodePage);
    pane.select(ChunkTag::ROOT);
    ASSERT_EQ(pane.view.pages().size(), 1u);
    EXPECT_EQ(pane.view.pages()[0].page->titleLabel()->text(), "<b>1 root");
    pane.select(ChunkTag::MAT); // no material pages here
    EXPECT_TRUE(pane.view.pages().empty());
}

TEST(AttribView, AllAttributesShowsListOfSingleChunk)
{
    RefCount<RootChunk> root = sceneWithFaces(1, {0});
    Pane pane(root);
    pane.select(ChunkTag::FACE);
    EXPECT_EQ(pane.view.pages()[0].page->attributeObject(), nullptr);
    pane.view.advancedCommand();
    pane.select(ChunkTag::FACE);
    EXPECT_NE(pane.view.pages()[0].page->attributeObject(), nullptr);
}

using ShownRows = std::set<const LumParameter*>;

ShownRows rowsOf(const ParamEdit* page)
{
    ShownRows shown;
    for (const ParamWidget* editor : page->editors())
        shown.insert(editor->parameter());
    return shown;
}

NumLumParameter rowNamed(const char* name)
{
    return NumLumParameter(StringToken(name), 0.0f, 1.0f, 1, false, StringToken(), name);
}

// The supported registered renderers' rows for NODE, and for "mesh" on nodes
// with faces; none once the registry is emptied.
TEST(AttribView, NodePageShowsTheRegisteredRenderersRows)
{
    NumLumParameter lift = rowNamed("lift");
    NumLumParameter sway = rowNamed("sway");
    NumLumParameter ghost = rowNamed("ghost");
    TestRenderers renderers;
    renderers.add({{ChunkTag::NODE, {&lift}}, {meshKind, {&sway}}});
    renderers.add({{ChunkTag::NODE, {&ghost}}, {meshKind, {&ghost}}}, false);

    RefCount<RootChunk> root = sceneWithFaces(1, {0});
    Pane pane(root);
    pane.select(ChunkTag::NODE);
    ASSERT_EQ(pane.view.pages().size(), 2u);
    EXPECT_EQ(rowsOf(pane.view.pages()[0].page), (ShownRows{&lift, &sway}));

    RefCount<RootChunk> bare = sceneWithFaces(0, {});
    Pane withoutFaces(bare);
    withoutFaces.select(ChunkTag::NODE);
    ASSERT_EQ(withoutFaces.view.pages().size(), 2u);
    EXPECT_EQ(rowsOf(withoutFaces.view.pages()[0].page), ShownRows{&lift});

    removeAllRenderers();
    pane.view.update(EditType(EditType::fullReload | EditType::selection, ChunkTag::NODE, nullptr), nullptr);
    ASSERT_EQ(pane.view.pages().size(), 2u);
    EXPECT_EQ(rowsOf(pane.view.pages()[0].page), ShownRows{});
}

// "attributes" plug-in rows of one kind for one test.
struct PluginRows {
    PluginRows(int32_t kind, std::vector<LumParameter*> rows) : kind(kind)
    {
        pluginRegistry().typeParameters[kind] = std::move(rows);
    }
    ~PluginRows() { pluginRegistry().typeParameters.erase(kind); }
    int32_t kind;
};

// Of rows with the same name, a later renderer's replaces an earlier one's,
// a plug-in's the renderers', the page's own both; flags 2 and 4 leave out
// the renderers' and the plug-ins' rows.
TEST(AttribView, LaterRowSourcesReplaceEarlierOnes)
{
    NumLumParameter firstDepth = rowNamed("depth");
    NumLumParameter firstTint = rowNamed("tint");
    NumLumParameter firstAge = rowNamed("age");
    NumLumParameter laterDepth = rowNamed("depth");
    NumLumParameter pluginTint = rowNamed("tint");
    NumLumParameter pluginAge = rowNamed("age");
    NumLumParameter ownAge = rowNamed("age");
    TestRenderers renderers;
    renderers.add({{ChunkTag::NODE, {&firstDepth, &firstTint, &firstAge}}});
    renderers.add({{ChunkTag::NODE, {&laterDepth}}});
    const PluginRows plugin(ChunkTag::NODE, {&pluginTint, &pluginAge});

    const struct {
        int flags;
        ShownRows shown;
    } cases[] = {
        {0, {&laterDepth, &pluginTint, &ownAge}},
        {2, {&pluginTint, &ownAge}},
        {4, {&laterDepth, &firstTint, &ownAge}},
        {6, {&ownAge}},
    };
    RefCount<RootChunk> root = sceneWithFaces(1, {0});
    Pane pane(root);
    for (const auto& c : cases) {
        ParamEdit* const page = pane.view.newPage(0);
        pane.view.addParamRows(page, ChunkTag::NODE, nullptr, {&ownAge}, c.flags);
        EXPECT_EQ(rowsOf(page), c.shown) << "flags " << c.flags;
    }
}

template <class T>
T* addKidWithSel(Chunk* parent, const char* selState)
{
    auto* const kid = new T;
    parent->addKid(kid);
    kid->setStringAttr(StringToken("sel"), StringToken(selState), false);
    return kid;
}

std::vector<Chunk*> covered(RootChunk* root, int32_t kind, bool nodePage)
{
    std::vector<Chunk*> chunks;
    forEachPageChunk(root, kind, nodePage, [&](Chunk* chunk) { chunks.push_back(chunk); });
    return chunks;
}

// Frozen chunks are not visible to the pages: the walks neither take them
// nor descend through them.
TEST(AttribSelection, FrozenChunksAreNeitherCoveredNorWalkedThrough)
{
    RefCount<RootChunk> root(new RootChunk);
    addKidWithSel<FileChunk>(root.get(), "frozen")->setFilename("frozen.lum");
    auto* const selected = addKidWithSel<NodeChunk>(root.get(), "sel");
    addKidWithSel<FileChunk>(selected, "frozen")->setFilename("frozen.lum");
    auto* const underFrozen = addKidWithSel<NodeChunk>(addKidWithSel<NodeChunk>(root.get(), "frozen"), "sel");
    addKidWithSel<FaceChunk>(underFrozen, "sel");
    addKidWithSel<FileChunk>(underFrozen, "")->setFilename("frozen.lum");
    auto* const underPlain = addKidWithSel<NodeChunk>(addKidWithSel<NodeChunk>(root.get(), ""), "sel");
    auto* const face = addKidWithSel<FaceChunk>(underPlain, "sel");
    auto* const file = addKidWithSel<FileChunk>(underPlain, "");
    file->setFilename("kept.lum");

    EXPECT_EQ(covered(root.get(), ChunkTag::FILE, false), std::vector<Chunk*>{});
    EXPECT_EQ(covered(root.get(), ChunkTag::FILE, true), std::vector<Chunk*>{file});
    EXPECT_EQ(covered(root.get(), ChunkTag::NODE, false), (std::vector<Chunk*>{selected, underPlain}));
    EXPECT_EQ(covered(root.get(), ChunkTag::FACE, false), std::vector<Chunk*>{face});
    EXPECT_EQ(fileOfSelectedNodes(root.get()), "kept.lum");
}

} // namespace
