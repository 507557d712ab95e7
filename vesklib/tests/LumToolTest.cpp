// Tools of the scene document: what the document asks of them when it
// restores and stores its settings and when the colour changes. Tool types
// are registered for the whole program, so these tests run in one of their own.
#include "DocTestSupport.h"

#include "vesklib/docs/LumDoc.h"
#include "vesklib/docs/LumTool.h"
#include "vesklib/docs/VeskView.h"

#include "scene/chunks/ToolChunk.h"
#include "scene/model/RootChunk.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

using namespace doctest;

namespace {

const StringToken s_tool("tool");
const StringToken s_probe("probe");

// What the tools and the view were asked, in order.
std::vector<std::string>& calls()
{
    static std::vector<std::string> list;
    return list;
}

// Keeps one number in a settings chunk of its own and logs what it is asked.
class ProbeTool : public LumTool {
public:
    ProbeTool(VeskDoc* document, int index) : m_document(static_cast<LumDoc*>(document)), m_index(index) {}

    void restoreState() override
    {
        const ToolChunk* const settings = m_document->numberedSettingsChunk("Probe", m_index, false);
        restored = settings ? settings->getNumberAttr(s_probe) : -1.0f;
        log("restoreState");
    }
    void prepareSave() override
    {
        m_document->numberedSettingsChunk("Probe", m_index, true)->setNumberAttr(s_probe, saved, true);
        log("prepareSave");
    }
    void setColor(const cColor3& color) override
    {
        this->color = color;
        log("setColor");
    }
    void update(const EditType& edit, void*) override { log("update " + std::to_string(edit.flags)); }

    float saved = 0.0f;
    float restored = -1.0f;
    cColor3 color;

private:
    void log(const std::string& what) const { calls().push_back(what + " " + std::to_string(m_index)); }

    LumDoc* m_document;
    int m_index;
};

// A tool that is no scene tool: the scene document's own calls pass it by.
class PlainTool : public VeskTool {};

class LoggingView : public VeskView {
public:
    explicit LoggingView(VeskDoc* document) : VeskView(nullptr, document) {}
    QPoint mapToGlobal() const override { return {}; }
    bool isShown() const override { return true; }
    void update(const EditType&, void*) override {}
    void restoreSettings(int) override { calls().push_back("view restoreSettings"); }
    void storeSettings(int) override { calls().push_back("view storeSettings"); }
};

// The tools the factories made, in order: a new document's tools are the
// last three.
std::vector<VeskTool*>& madeTools()
{
    static std::vector<VeskTool*> tools;
    return tools;
}

template <class Tool, class... Args>
VeskTool* make(Args... args)
{
    madeTools().push_back(new Tool(args...));
    return madeTools().back();
}

// Tool types 0 and 2 are scene tools, 1 is a plain one.
class LumToolTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static const bool registered = [] {
            LumDoc::registerToolType([](VeskDoc* document) { return make<ProbeTool>(document, 0); }, "Probe A",
                                     nullptr);
            LumDoc::registerToolType([](VeskDoc*) { return make<PlainTool>(); }, "Plain", nullptr);
            LumDoc::registerToolType([](VeskDoc* document) { return make<ProbeTool>(document, 2); }, "Probe C",
                                     nullptr);
            return true;
        }();
        ASSERT_TRUE(registered);
    }

    void SetUp() override
    {
        calls().clear();
        madeTools().clear();
    }

    // The probe a document made for tool type index.
    static ProbeTool* probe(int index)
    {
        EXPECT_EQ(madeTools().size(), 3u);
        return madeTools().size() == 3 ? dynamic_cast<ProbeTool*>(madeTools()[index]) : nullptr;
    }

    std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }

    QTemporaryDir dir;
};

} // namespace

// Scene tools store their settings after the document's own and before the
// views', and get them back in the same order from the saved scene.
TEST_F(LumToolTest, SceneToolsKeepTheirSettingsInTheScene)
{
    const std::string file = path("scene.lum");
    {
        LumDoc document;
        ASSERT_NE(probe(0), nullptr);
        ASSERT_NE(probe(2), nullptr);
        probe(0)->saved = 3.0f;
        probe(2)->saved = 5.0f;
        document.newDocument();
        document.root()->setFilename(file);
        const LoggingView view(&document);

        BoxCloser closer;
        closer.arm();
        EXPECT_FALSE(document.prepareSave(path("scene.ovm")));
        EXPECT_EQ(closer.boxes, 1);
        EXPECT_TRUE(calls().empty());

        ASSERT_TRUE(document.prepareSave(file));
        EXPECT_EQ(calls(), (std::vector<std::string>{"prepareSave 0", "prepareSave 2", "view storeSettings"}));
        ASSERT_TRUE(document.write(file));
    }
    madeTools().clear();
    calls().clear();

    LumDoc reread;
    ASSERT_TRUE(reread.read(file));
    const LoggingView view(&reread);
    reread.restoreState();
    EXPECT_EQ(calls(), (std::vector<std::string>{"restoreState 0", "restoreState 2", "view restoreSettings",
                                                 "update 1 0"}));
    ASSERT_NE(probe(2), nullptr);
    EXPECT_EQ(probe(0)->restored, 3.0f);
    EXPECT_EQ(probe(2)->restored, 5.0f);
}

// The colour reaches the current tool after colorChanged, and only when that
// tool is a scene tool; a stored index without a tool reaches none.
TEST_F(LumToolTest, ColorReachesTheCurrentSceneTool)
{
    const struct {
        float tool;
        std::vector<std::string> calls;
    } cases[] = {
        {0.0f, {"colorChanged", "setColor 0"}},
        {1.0f, {"colorChanged"}},
        {2.0f, {"colorChanged", "setColor 2"}},
        {7.0f, {"colorChanged"}},
    };
    for (const auto& c : cases) {
        madeTools().clear();
        LumDoc document;
        document.newDocument();
        document.settingsChunk(nullptr, true)->setNumberAttr(s_tool, c.tool, true);
        document.restoreState();
        EXPECT_EQ(document.tool(), static_cast<int>(c.tool));
        QObject::connect(&document, &LumDoc::colorChanged, [] { calls().push_back("colorChanged"); });
        calls().clear();

        const cColor3 color{0.25f, 0.5f, 1.0f};
        document.setColor(color);
        EXPECT_EQ(document.color(), color);
        EXPECT_EQ(calls(), c.calls) << c.tool;
        for (const int index : {0, 2}) {
            ASSERT_NE(probe(index), nullptr);
            EXPECT_EQ(probe(index)->color == color, index == static_cast<int>(c.tool)) << c.tool;
        }
    }
}
