/*
 * Tests the tree viewer that the TreeView script command and TreeViewWitness::invoke open over a
 * scene loaded from a fixture file. TreeSession loads the scene and binds it to $scene.
 * runTreeView runs a script while a ModalHandler catches the modal window and hands its tree and
 * text widgets to an inspection lambda, then closes it. The helpers expand rows, whose children
 * are built on expansion and dropped on collapse, select rows to read the dump pane, and list a
 * chunk's kids from the model so expected labels come from the scene itself. Every check runs
 * inside the handler, because the window exists only while session.run is blocked in it.
 */
#include "WindowTestSupport.h"

#include "malvor/witness/window/TreeViewWitness.h"
#include "scene/lum/LumFile.h"
#include "scene/model/ChunkTag.h"
#include "scene/model/ChunkVisitor.h"
#include "scene/model/RootChunk.h"

#include <QDialog>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using windowtest::ModalHandler;
using windowtest::WindowSession;

// VESK_TESTDATA_DIR must expand to a string literal, since the path is formed by joining adjacent
// literals at compile time.
const std::string fixturePath = VESK_TESTDATA_DIR "/scene/fixture.lum";

// The fixture scene in $scene.
struct TreeSession : WindowSession {
    // Kept by the session so tests can change chunks of the very scene the window shows. $scene is
    // given only the raw pointer, so this RefCount holds the scene for the session's life.
    RefCount<RootChunk> scene;

    // The WindowSession base constructor runs first, so every command is registered before $scene
    // is bound.
    TreeSession() {
        scene = loadLumFile(fixturePath.c_str());
        malvor.variables.setChunk(StringToken("scene"), scene.get());
    }
};

// Non-owning pointers to widgets inside the modal window. They are valid only during the
// inspection callback, before the window is closed.
struct TreeWindow {
    QWidget* dialog = nullptr;
    QTreeWidget* tree = nullptr;
    QTextEdit* text = nullptr;
};

// Runs the script; the inspection sees the tree window, which closes after it.
void runTreeView(WindowSession& session, const std::string& script, const std::function<void(TreeWindow&)>& inspect) {
    // Counts modal windows seen. Expecting exactly one catches a script that opens no window, and
    // one that opens a second window after the first closes.
    int seen = 0;
    // The handler is built before run so its timer is already ticking while run waits inside the
    // modal loop.
    ModalHandler handler([&](QWidget* modal) {
        TreeWindow window{modal, modal->findChild<QTreeWidget*>(), modal->findChild<QTextEdit*>()};
        // An ASSERT here leaves only the lambda, skipping inspect and close. The ModalHandler then
        // closes the same window on its next tick, so the test fails instead of hanging.
        ASSERT_NE(window.tree, nullptr);
        ASSERT_NE(window.text, nullptr);
        ++seen;
        inspect(window);
        // Closing ends the modal loop, which lets session.run return.
        modal->close();
    });
    // On failure the interpreter's output is printed, so script errors show up in the test log.
    ASSERT_TRUE(session.run(script)) << session.text();
    EXPECT_EQ(seen, 1) << script;
}

// Column-0 labels of the direct children, in display order.
QStringList childTypes(const QTreeWidgetItem* item) {
    QStringList types;
    for (int i = 0; i < item->childCount(); ++i)
        types << item->child(i)->text(0);
    return types;
}

// Returns the first child with that label. It returns null for a null item or when no child
// matches, so nested calls like child(child(root, "NODE"), "FACE") pass a missing row down to the
// caller's ASSERT instead of crashing.
QTreeWidgetItem* child(QTreeWidgetItem* item, const QString& type) {
    for (int i = 0; item && i < item->childCount(); ++i) {
        if (item->child(i)->text(0) == type)
            return item->child(i);
    }
    return nullptr;
}

// Opens the row, as a click on its marker does, and returns it.
QTreeWidgetItem* open(QTreeWidget* tree, QTreeWidgetItem* item) {
    // A null row is passed through unchanged, so open can wrap child() directly.
    if (item)
        tree->expandItem(item);
    return item;
}

// The dump the text pane shows for a row.
QString selectRow(TreeWindow& window, QTreeWidgetItem* item) {
    if (!item)
        return QStringLiteral("<no row>");
    // Making the row current makes the text pane show that row's dump, which is then read back
    // straight away.
    window.tree->setCurrentItem(item);
    return window.text->toPlainText();
}

// Searches the model rather than the widgets, for tests that change the scene itself. Returns the
// first kid with the tag, or null.
Chunk* kidTagged(Chunk* parent, int32_t tag) {
    ChunkVector kids;
    parent->getKids(kids);
    for (Chunk* const kid : kids) {
        if (kid->tag() == tag)
            return kid;
    }
    return nullptr;
}

// Expected row labels in the model's own kid order, named with chunkTagName, the same names the
// tree shows.
QStringList typesOfKids(Chunk* parent) {
    ChunkVector kids;
    parent->getKids(kids);
    QStringList types;
    for (Chunk* const kid : kids)
        types << QString::fromStdString(chunkTagName(kid->tag()));
    return types;
}

TEST(TreeView, AChunksAttributesComeBeforeItsKids) {
    TreeSession session;
    runTreeView(session, "TreeView($scene)", [](TreeWindow& window) {
        EXPECT_EQ(window.dialog->windowTitle(), "LUM Viewer");
        EXPECT_EQ(window.tree->headerItem()->text(0), "type");
        EXPECT_EQ(window.tree->headerItem()->text(1), "kids");
        EXPECT_EQ(window.tree->columnCount(), 2);
        QTreeWidgetItem* const root = window.tree->topLevelItem(0);
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(root->isExpanded());
        EXPECT_EQ(root->text(0), "ROOT");
        // "8" equals the eight rows listed next, the ATTR row included, so the kids column counts
        // every child row here.
        EXPECT_EQ(root->text(1), "8");
        EXPECT_EQ(childTypes(root), (QStringList{"ATTR", "ABCD", "NODE", "MAT", "TEX", "TOOL", "LOG", "ID"}));

        QTreeWidgetItem* const material = open(window.tree, child(root, "MAT"));
        EXPECT_EQ(material->text(1), "3");
        EXPECT_EQ(childTypes(material), (QStringList{"ATTR", "TBOX", "ID"}));
        // The attribute row leaves the kids column empty and shows no expand marker.
        EXPECT_EQ(material->child(0)->text(1), "");
        EXPECT_EQ(material->child(0)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
        // TEX has not been opened yet and still shows a marker, so the marker does not depend on
        // child rows having been built.
        EXPECT_EQ(child(root, "TEX")->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

        const QString attributes = selectRow(window, root->child(0));
        EXPECT_TRUE(attributes.contains("name = 'grid'")) << attributes.toStdString();
        EXPECT_TRUE(attributes.contains("scale = 2")) << attributes.toStdString();
        const QString texture = selectRow(window, child(root, "TEX"));
        EXPECT_TRUE(texture.contains("Filename: textures/a.tga")) << texture.toStdString();

        // Closing drops the rows; opening makes them again.
        window.tree->collapseItem(material);
        // Collapsing deletes the child rows. Items taken from below material before this point
        // must not be used afterwards, but material itself stays valid.
        EXPECT_EQ(material->childCount(), 0);
        open(window.tree, material);
        EXPECT_EQ(childTypes(material), (QStringList{"ATTR", "TBOX", "ID"}));
    });
}

// The whole session is built twice, once per show_hidden value, so the hidden flag from the first
// pass cannot carry over.
TEST(TreeView, HiddenKidsShowOnlyOnRequest) {
    for (const bool showHidden : {false, true}) {
        TreeSession session;
        Chunk* const node = kidTagged(session.scene.get(), ChunkTag::NODE);
        ASSERT_NE(node, nullptr);
        Chunk* const edge = kidTagged(node, ChunkTag::EDGE);
        ASSERT_NE(edge, nullptr);
        // Set on the model before the script runs, so the viewer sees the flag when it builds
        // NODE's rows. Only the first EDGE is flagged.
        edge->setStringAttr(StringToken("hidden"), StringToken("true"), false);
        QStringList expected = typesOfKids(node);
        // Only the first "EDGE" label is removed, matching the single edge flagged above. With
        // show_hidden=true the full list is expected.
        if (!showHidden)
            expected.removeAt(expected.indexOf("EDGE"));

        const std::string script = std::string("TreeView($scene, show_hidden=") + (showHidden ? "true" : "false") + ")";
        runTreeView(session, script, [&](TreeWindow& window) {
            QTreeWidgetItem* const row = open(window.tree, child(window.tree->topLevelItem(0), "NODE"));
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(childTypes(row), expected) << script;
            // The kids column follows the filtered count. Example: with five kids, one hidden, it
            // reads "4" when hidden kids are off.
            EXPECT_EQ(row->text(1), QString::number(expected.size())) << script;
        });
    }
}

TEST(TreeView, FacesShowTheirTessellationAndTopologyFirst) {
    TreeSession session;
    // tess adds a tessellation row to each face, and tess_topology adds a topology row beneath it.
    runTreeView(session, "TreeView($scene, tess=true, tess_topology=true)", [](TreeWindow& window) {
        QTreeWidgetItem* const node = open(window.tree, child(window.tree->topLevelItem(0), "NODE"));
        QTreeWidgetItem* const face = open(window.tree, child(node, "FACE"));
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(childTypes(face), (QStringList{"tesselation", "GARB"}));
        // Two rows show but the column reads "1": the synthetic tesselation row is not counted,
        // only the GARB kid is.
        EXPECT_EQ(face->text(1), "1");
        QTreeWidgetItem* const tessellation = open(window.tree, face->child(0));
        EXPECT_EQ(childTypes(tessellation), QStringList{"topology"});
        EXPECT_EQ(tessellation->text(1), "");
        const QString topology = selectRow(window, tessellation->child(0));
        // The dump gives one line per triangle: its index, its three vertex indices, then the
        // winding of each.
        EXPECT_TRUE(topology.contains("0 = 0, 2, 1 (winding 0, 0, 1)")) << topology.toStdString();

        QTreeWidgetItem* const garb = open(window.tree, child(face, "GARB"));
        EXPECT_EQ(childTypes(garb), QStringList{"tesselation"});
        // With tangents off the channel row has nothing below it.
        EXPECT_EQ(garb->child(0)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    });
}

TEST(TreeView, TangentModesChooseTheChannelRowsAndTheirDump) {
    const QString frame = "( 1.0000000,  0.0000000,  0.0000000) - (-1.0000000,  0.0000000,  0.0000000)";
    TreeSession session;
    // Opens root → NODE → FACE → GARB. A missing row anywhere yields null, which the caller's
    // ASSERT reports.
    const auto garbRow = [](TreeWindow& window) {
        QTreeWidgetItem* const node = open(window.tree, child(window.tree->topLevelItem(0), "NODE"));
        QTreeWidgetItem* const face = open(window.tree, child(node, "FACE"));
        return open(window.tree, child(face, "GARB"));
    };
    // Nothing has been mapped onto the tessellation yet.
    runTreeView(session, "TreeView($scene, tess_tangents=1)", [&](TreeWindow& window) {
        QTreeWidgetItem* const garb = garbRow(window);
        ASSERT_NE(garb, nullptr);
        EXPECT_EQ(childTypes(garb), QStringList{});
    });
    // Modes 2 and 3 both show a "tangent space" row with the uv frames. Only mode 3 adds the face
    // tangents section.
    for (const int mode : {2, 3}) {
        // The same session is reused for every run, so whatever a run leaves on the scene is seen
        // by the next one.
        runTreeView(session, "TreeView($scene, tess_tangents=" + std::to_string(mode) + ")", [&](TreeWindow& window) {
            QTreeWidgetItem* const garb = garbRow(window);
            ASSERT_NE(garb, nullptr);
            ASSERT_EQ(childTypes(garb), QStringList{"tesselation"});
            QTreeWidgetItem* const channels = open(window.tree, garb->child(0));
            EXPECT_EQ(childTypes(channels), QStringList{"tangent space"});
            const QString dump = selectRow(window, channels->child(0));
            EXPECT_TRUE(dump.contains("uv {")) << dump.toStdString();
            EXPECT_TRUE(dump.contains(frame)) << dump.toStdString();
            // Compares a bool against mode == 3, so this checks both that mode 3 has the section
            // and that mode 2 lacks it.
            EXPECT_EQ(dump.contains("face tangents {"), mode == 3) << dump.toStdString();
        });
    }
    // The dumps above mapped the channel onto the current tessellation.
    runTreeView(session, "TreeView($scene, tess_tangents=1)", [&](TreeWindow& window) {
        QTreeWidgetItem* const garb = garbRow(window);
        ASSERT_NE(garb, nullptr);
        ASSERT_EQ(childTypes(garb), QStringList{"tesselation"});
        EXPECT_EQ(childTypes(open(window.tree, garb->child(0))), QStringList{"tangent space"});
    });
}

TEST(TreeView, ExtraColumnsShowStringAttributes) {
    TreeSession session;
    // Each name in columns becomes a header after type and kids: 2 + 2 = 4 columns. title replaces
    // the default "LUM Viewer".
    runTreeView(session, "TreeView($scene, columns=[name, shader], title=Columns)", [](TreeWindow& window) {
        EXPECT_EQ(window.dialog->windowTitle(), "Columns");
        ASSERT_EQ(window.tree->columnCount(), 4);
        EXPECT_EQ(window.tree->headerItem()->text(2), "name");
        EXPECT_EQ(window.tree->headerItem()->text(3), "shader");
        QTreeWidgetItem* const root = window.tree->topLevelItem(0);
        // A row shows a column's value only when its chunk has that string attribute. Otherwise
        // the cell stays empty, as it does on the attribute row.
        const struct {
            QTreeWidgetItem* row;
            const char* name;
            const char* shader;
        } cases[] = {
            {root, "grid", ""},
            {child(root, "MAT"), "", "detail"},
            {child(root, "NODE"), "", ""},
            {root->child(0), "", ""},  // the attribute row itself
        };
        for (const auto& c : cases) {
            ASSERT_NE(c.row, nullptr);
            EXPECT_EQ(c.row->text(2), c.name) << c.row->text(0).toStdString();
            EXPECT_EQ(c.row->text(3), c.shader) << c.row->text(0).toStdString();
        }
    });
}

TEST(TreeView, ReopeningARowShowsTheCurrentKids) {
    TreeSession session;
    runTreeView(session, "TreeView($scene)", [&](TreeWindow& window) {
        QTreeWidgetItem* const root = window.tree->topLevelItem(0);
        // Collapsing first makes the reopen rebuild the rows from the model, which is what shows
        // the removal.
        window.tree->collapseItem(root);
        // Changes the model while the window is open. The tree gets no notice until the row is
        // rebuilt.
        ASSERT_TRUE(removeChunkFromParent(kidTagged(session.scene.get(), ChunkTag::LOG)));
        open(window.tree, root);
        EXPECT_EQ(childTypes(root), (QStringList{"ATTR", "ABCD", "NODE", "MAT", "TEX", "TOOL", "ID"}));
        // 8 kids less the removed LOG gives "7".
        EXPECT_EQ(root->text(1), "7");
    });
}

TEST(TreeView, AnEmptyLumFileShowsAnEmptyRow) {
    TreeSession session;
    // A default-made lumVariable holds no scene. The root row still appears, with no children, an
    // empty kids column and an empty dump.
    session.malvor.variables.set(StringToken("empty"), std::make_unique<lumVariable>());
    runTreeView(session, "TreeView($empty)", [](TreeWindow& window) {
        QTreeWidgetItem* const root = window.tree->topLevelItem(0);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->childCount(), 0);
        EXPECT_EQ(root->text(1), "");
        EXPECT_EQ(selectRow(window, root), "");
    });
}

// Runs the same window from C++ with no script. The handler only records what it sees, so the
// checks run after invoke returns.
TEST(TreeView, ProgramCodeRunsItThroughInvoke) {
    TreeSession session;
    QString title;
    QStringList types;
    ModalHandler handler([&](QWidget* modal) {
        title = modal->windowTitle();
        auto* const tree = modal->findChild<QTreeWidget*>();
        if (tree)
            types = childTypes(tree->topLevelItem(0));
        modal->close();
    });
    // Takes the scene as a lumVariable, an empty column list, a title, a 300 by 200 size, and the
    // remaining flags and mode left off or zero.
    TreeViewWitness::invoke(session.malvor, lumVariable(session.scene), stringListVariable(), "From code", 300, 200,
                            false, false, 0, false);
    // invoke has no success result to return, so errors are read from the interpreter's errorFlag.
    EXPECT_FALSE(session.malvor.errorFlag) << session.text();
    EXPECT_EQ(handler.handled(), 1);
    EXPECT_EQ(title, "From code");
    // Eight top-level children, as the script path gives for the same scene.
    EXPECT_EQ(types.size(), 8);
    EXPECT_EQ(types.value(0), "ATTR");
}

}  // namespace
