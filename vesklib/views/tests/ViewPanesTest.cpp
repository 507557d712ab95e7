// The "Layers" and "Attributes" pane types make their views for a scene
// document and nothing for another kind of document.
#include "ViewsTestUtil.h"

#include "vesklib/docs/LumDoc.h"
#include "vesklib/panes/PaneContents.h"
#include "vesklib/panes/PaneManager.h"
#include "vesklib/panes/PaneSplitter.h"
#include "vesklib/panes/PaneTree.h"
#include "vesklib/views/AttribView.h"
#include "vesklib/views/LayersView.h"
#include "vesklib/views/ViewPanes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each case gets a fresh PaneManager with the view pane types; the scene document should yield
// both views and TestDoc neither.
TEST(ViewPanes, TypesMakeTheirViewsForSceneDocuments)
{
    LumDoc scene;
    scene.newDocument();
    TestDoc other;
    struct Case {
        VeskDoc* doc;
        bool made;
    } cases[] = {{&scene, true}, {&other, false}};
    for (const Case& c : cases) {
        auto window = std::make_unique<PaneManager>();
        addViewPaneTypes(*window);
        window->setDoc(c.doc);
        window->resize(600, 400);
        window->show();
        window->setupPanes(window->centralSplitter());
        // The first pane of the central splitter is switched through both types in turn.
        PaneContents* pane = PaneTree::panesOf(window->centralSplitter()).front();
        pane->setTypeByName("Layers");
        EXPECT_EQ(pane->findChild<LayersView*>() != nullptr, c.made);
        pane->setTypeByName("Attributes");
        EXPECT_EQ(pane->findChild<AttribView*>() != nullptr, c.made);
        // After the switch to Attributes, no Layers view is left in the pane: a pane holds only
        // the view of its current type.
        EXPECT_EQ(pane->findChild<LayersView*>(), nullptr);
    }
}

} // namespace
