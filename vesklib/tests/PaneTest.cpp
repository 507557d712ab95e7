// Panes and splitters: split, delete, maximize, types, stored layouts.
#include "vesklib/commands/Command.h"
#include "vesklib/commands/CommandState.h"
#include "vesklib/docs/VeskDoc.h"
#include "vesklib/output/LogoWindow.h"
#include "vesklib/panes/PaneContents.h"
#include "vesklib/panes/PaneManager.h"
#include "vesklib/panes/PaneSplitter.h"
#include "vesklib/panes/PaneTitle.h"
#include "vesklib/panes/PaneTree.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace {

// A document that reads and writes nothing; it is enough for panes to build their type's content.
class TestDoc : public VeskDoc {
public:
    void newDocument() override {}
    bool read(const std::string&) override { return true; }
    bool write(const std::string&) override { return true; }
};

// Each of the four types makes a QLabel named after the type, so a pane's objectName tells which
// type built it; "View", registered first, is the default type.
class TestWindow : public PaneManager {
public:
    TestWindow()
    {
        for (const char* name : {"View", "Layers", "Attributes", "Output"})
            addPaneType({name, {}}, [name](PaneContents* pane, ActiveThing*, VeskDoc*) -> QObject* {
                auto* label = new QLabel(name, pane);
                label->setObjectName(name);
                return label;
            });
    }
    PaneType* type(const char* name) const
    {
        // Returns nullptr for a name that no type has.
        for (PaneType* t : paneTypes())
            if (t->typeName() == name)
                return t;
        return nullptr;
    }
};

QList<int> ratio(QSplitter* s)
{
    // Each size is divided by the smallest, rounded to nearest: sizes 200, 100, 100, 200 give 2,
    // 1, 1, 2; a smallest size of zero gives all zeros.
    QList<int> sizes = s->sizes();
    int unit = *std::min_element(sizes.begin(), sizes.end());
    QList<int> out;
    for (int v : sizes)
        out << (unit ? (v + unit / 2) / unit : 0);
    return out;
}

// A layout string for comparisons: "H[View 100,V[Layers,Output]]".
QString shape(QWidget* w)
{
    if (auto* pane = qobject_cast<PaneContents*>(w))
        return pane->type() && !pane->type()->typeName().isEmpty() ? pane->type()->typeName() : "-";
    // Anything that is not a pane is taken to be a splitter.
    auto* s = qobject_cast<QSplitter*>(w);
    QStringList kids;
    for (int i = 0; i < s->count(); ++i)
        kids << shape(s->widget(i));
    return QString(s->orientation() == Qt::Horizontal ? "H[" : "V[") + kids.join(",") + "]";
}

void flushDeletes()
{
    // Deleted panes and splitters go through deleteLater, so deferred deletes are sent before the
    // tree is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class PaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts with one View pane in a shown 800x600 window, so splitter sizes are
        // real numbers.
        window = std::make_unique<TestWindow>();
        window->setDoc(&doc);
        window->resize(800, 600);
        window->show();
        window->setupPanes(window->centralSplitter());
        first()->setType(window->type("View"));
    }
    PaneContents* first() { return PaneTree::panesOf(window->centralSplitter()).front(); }
    PaneContents* pane(int i) { return PaneTree::panesOf(window->centralSplitter()).at(i); }

    TestDoc doc;
    std::unique_ptr<TestWindow> window;
};

TEST_F(PaneTest, SplitSameOrientationAddsAndOtherOrientationNests)
{
    // Splitting across the splitter's own orientation adds a sibling; splitting the other way
    // nests a new vertical splitter whose two halves are equal.
    first()->splitHorizontal();
    EXPECT_EQ(shape(window->centralSplitter()), "H[View,View]");
    pane(1)->setType(window->type("Layers"));
    pane(1)->splitVertical();
    EXPECT_EQ(shape(window->centralSplitter()), "H[View,V[Layers,Layers]]");
    auto* inner = qobject_cast<PaneSplitter*>(window->centralSplitter()->widget(1));
    ASSERT_TRUE(inner);
    EXPECT_EQ(ratio(inner), (QList<int>{1, 1}));
    // A lone pane takes the wanted orientation of its splitter.
    window->defaultLayout();
    first()->splitVertical();
    EXPECT_EQ(window->centralSplitter()->orientation(), Qt::Vertical);
    EXPECT_EQ(window->centralSplitter()->count(), 2);
}

TEST_F(PaneTest, SplittingMiddleOfThreeGivesTwoOneOneTwo)
{
    first()->splitHorizontal();
    first()->splitHorizontal();
    // Splitting the middle of three 100-wide panes halves it into 50 and 50, leaving 100, 50, 50,
    // 100, a ratio of 2, 1, 1, 2.
    window->centralSplitter()->setSizes({100, 100, 100});
    pane(1)->setType(window->type("Layers"));
    pane(1)->splitHorizontal();
    EXPECT_EQ(shape(window->centralSplitter()), "H[View,Layers,Layers,View]");
    EXPECT_EQ(ratio(window->centralSplitter()), (QList<int>{2, 1, 1, 2}));
}

TEST_F(PaneTest, DeleteMovesLonePaneUpAndLastPaneStays)
{
    first()->splitHorizontal();
    pane(1)->setType(window->type("Layers"));
    pane(1)->splitVertical();
    pane(2)->setType(window->type("Output"));
    ASSERT_EQ(shape(window->centralSplitter()), "H[View,V[Layers,Output]]");
    // Output, left alone in the inner splitter, moves up into its place, so the inner splitter
    // goes away.
    pane(1)->deletePane();
    flushDeletes();
    EXPECT_EQ(shape(window->centralSplitter()), "H[View,Output]");

    // Delete is offered while a second pane exists; with one pane left it is disabled, and
    // deletePane leaves that pane in place.
    CommandState state{false, 0};
    pane(0)->deletePaneState(&state);
    EXPECT_TRUE(state.enabled);
    pane(1)->deletePane();
    flushDeletes();
    state = {true, 0};
    pane(0)->deletePaneState(&state);
    EXPECT_FALSE(state.enabled);
    pane(0)->deletePane(); // never offered; does nothing
    flushDeletes();
    EXPECT_EQ(shape(window->centralSplitter()), "H[View]");
}

TEST_F(PaneTest, MaximizeHidesSameLevelPanesAndKeepsOtherTypes)
{
    // View beside a column of Layers, Attributes and Output.
    first()->splitHorizontal();
    PaneContents* column = pane(1);
    column->setType(window->type("Layers"));
    // The column is split twice: Layers becomes Layers, Layers, and then the second of these
    // splits again, giving the three panes typed next.
    column->splitVertical();
    pane(2)->splitVertical();
    pane(2)->setType(window->type("Attributes"));
    pane(3)->setType(window->type("Output"));
    ASSERT_EQ(shape(window->centralSplitter()), "H[View,V[Layers,Attributes,Output]]");
    PaneContents* attributes = pane(2);
    // Maximizing hides only the panes in the same splitter; View, one level up, stays shown, and
    // the title lists the hidden types in brackets.
    attributes->maximizePane();
    EXPECT_TRUE(pane(1)->isHidden());
    EXPECT_TRUE(pane(3)->isHidden());
    EXPECT_FALSE(pane(0)->isHidden());
    EXPECT_EQ(attributes->title()->text(), "<html><b>Attributes</b> (Layers, Output)");
    CommandState state{false, 0};
    attributes->maximizePaneState(&state);
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.checked, 1);
    // A second maximizePane brings the hidden panes back and gives the plain title again.
    attributes->maximizePane();
    EXPECT_FALSE(pane(1)->isHidden());
    EXPECT_FALSE(pane(3)->isHidden());
    EXPECT_EQ(attributes->title()->text(), "Attributes");
}

TEST_F(PaneTest, TypeWithoutDocumentShowsLogoUntilDocumentComes)
{
    window->setDoc(nullptr);
    PaneContents* p = first();
    // Without a document the pane shows the logo but keeps the chosen type, so the state query
    // reports Layers as checked for the active pane.
    p->setType(window->type("Layers"));
    EXPECT_TRUE(qobject_cast<LogoWindow*>(p->content()));
    EXPECT_EQ(p->type(), window->type("Layers"));
    window->activateWindow();
    window->setActivePane(p);
    CommandState state{false, 0};
    window->paneTypeState(window->type("Layers"), &state);
    EXPECT_EQ(state.checked, 1);
    // Setting the document builds the pane's real content for the type it kept.
    window->setDoc(&doc);
    ASSERT_TRUE(p->content());
    EXPECT_EQ(p->content()->objectName(), "Layers");
    // An unknown name gives the default type.
    p->setTypeByName("Nonesuch");
    EXPECT_EQ(p->type(), window->paneTypes().front());
}

class LayoutStoreTest : public PaneTest {
protected:
    void SetUp() override
    {
        PaneTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // Each test gets its own INI file in a temporary directory.
        store = std::make_unique<QSettings>(dir.filePath("layout.ini"), QSettings::IniFormat);
    }
    QString restoredShape()
    {
        // Loading into a fresh window means the shape comes only from the stored keys.
        TestWindow other;
        other.setDoc(&doc);
        other.loadSettings(*store, "/MainWindow");
        return shape(other.centralSplitter());
    }
    QTemporaryDir dir;
    std::unique_ptr<QSettings> store;
};

TEST_F(LayoutStoreTest, SavedKeysAndRestoreRebuildTheTree)
{
    first()->splitHorizontal();
    pane(1)->setType(window->type("Layers"));
    pane(1)->splitVertical();
    pane(2)->setType(window->type("Output"));
    window->saveSettings(*store, "/MainWindow");
    // "splits" counts the children and "splitdir" is true for horizontal; "_splitter_" marks a
    // nested splitter, whose own keys sit under "split1/".
    EXPECT_EQ(store->value("/MainWindow/splits").toInt(), 2);
    EXPECT_TRUE(store->value("/MainWindow/splitdir").toBool());
    EXPECT_EQ(store->value("/MainWindow/split0type").toString(), "View");
    EXPECT_EQ(store->value("/MainWindow/split1type").toString(), "_splitter_");
    EXPECT_FALSE(store->value("/MainWindow/split1/splitdir").toBool());
    EXPECT_EQ(store->value("/MainWindow/split1/splits").toInt(), 2);
    EXPECT_EQ(store->value("/MainWindow/split1/split1type").toString(), "Output");
    EXPECT_EQ(restoredShape(), "H[View,V[Layers,Output]]");
}

TEST_F(LayoutStoreTest, DamagedLayoutFallsBackToDefault)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, QVariant>> keys;
    };
    const Case cases[] = {
        {"empty store", {}},
        {"negative count", {{"/MainWindow/splits", -3}}},
        {"huge count", {{"/MainWindow/splits", 1000000}}},
        {"count not a number", {{"/MainWindow/splits", "lots"}}},
        {"size not a number", {{"/MainWindow/splits", 1}, {"/MainWindow/split0type", "View"},
                               {"/MainWindow/split0size", "wide"}}},
        {"empty nested splitter", {{"/MainWindow/splits", 1}, {"/MainWindow/split0type", "_splitter_"}}},
    };
    for (const Case& c : cases) {
        store->clear();
        for (const auto& [key, value] : c.keys)
            store->setValue(key, value);
        // Each damaged store gives the default tree, a single untyped pane.
        EXPECT_EQ(restoredShape(), "H[-]") << c.what;
    }
    // Unknown names give panes of the default type, the tree stays.
    store->clear();
    store->setValue("/MainWindow/splits", 2);
    store->setValue("/MainWindow/split0type", "Gone");
    store->setValue("/MainWindow/split1type", "Layers");
    // An unknown type name gives an untyped pane, but the rest of the stored tree is kept.
    EXPECT_EQ(restoredShape(), "H[-,Layers]");
}

TEST_F(LayoutStoreTest, DeeplyNestedLayoutIsRefused)
{
    QString key = "/MainWindow";
    // Forty nested splitters, each with a single splitter child; the loader refuses the whole
    // layout and gives the default tree.
    for (int depth = 0; depth < 40; ++depth) {
        store->setValue(key + "/splits", 1);
        store->setValue(key + "/split0type", "_splitter_");
        key += "/split0";
    }
    EXPECT_EQ(restoredShape(), "H[-]");
}

} // namespace
