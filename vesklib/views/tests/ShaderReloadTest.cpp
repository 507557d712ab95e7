// The Attributes pane while the scene document's background tick reloads a
// changed ".shader" file: no page reads the parameter descriptors of the
// shader the reload replaced, and a value typed but not yet committed reaches
// the material.
#include "ViewsTestUtil.h"

#include "vesklib/app/RendererHooks.h"
#include "vesklib/app/RenderSystemHooks.h"
#include "vesklib/docs/LumDoc.h"
#include "vesklib/views/AttribView.h"
#include "vesklib/views/ParamEdit.h"
#include "vesklib/widgets/NumParamWidget.h"

#include "scene/chunks/MatChunk.h"
#include "scene/model/ChunkTag.h"
#include "scene/model/RootChunk.h"
#include "veskrender/RenderSystem.h"
#include "veskrender/shader/LoadShader.h"
#include "veskrender/shader/ShaderRegistry.h"

#include "ossarium/oss_factory.h"
#include "ossarium/win/oss_winfile.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

const StringToken sel("sel");
const StringToken strength("strength");

// The resource group "reloadshaders" on a scratch folder, for the whole program.
class ShaderFolder {
public:
    ShaderFolder()
    {
        ossInit();
        ossRegisterFactory(&m_factory);
    }

    void write(const char* name, const std::string& text) const
    {
        std::ofstream(m_base + name, std::ios::binary | std::ios::trunc) << text;
    }

private:
    QTemporaryDir m_dir;
    std::string m_base = m_dir.path().toStdString() + "/";
    WinFileFactory m_factory{"reloadshaders", m_base.c_str(), '/'};
};

ShaderFolder& shaderFolder()
{
    static ShaderFolder folder;
    return folder;
}

// A shader with one material parameter whose range is up to max.
std::string glowShader(const char* max)
{
    return std::string("interface() {\n    $name = reloadglow\n    $params = [strength]\n    $strength = [0, ") + max +
           ", ps=true]\n}\n\nps 2_0\nvoid main(inout OUTPUT output)\n{\n\toutput.color.rgb *= strength;\n}\n";
}

const Shader* glow() { return findShader(StringToken("reloadglow").id()); }

class ShaderReload : public testing::Test {
protected:
    void SetUp() override
    {
        shaderFolder().write("glow.shader", glowShader("10"));
        renderSystem.interpreterFactory = newRenderInterpreter;
        installRenderSystemHooks();
        loadShaders({"reloadshaders"});
        // Only the shader check of the tick runs.
        setApplicationActiveCheck([] { return false; });
    }
    void TearDown() override
    {
        setApplicationActiveCheck(nullptr);
        setRendererHooks(RendererHooks());
        unloadShaders();
    }
};

TEST_F(ShaderReload, TypedValueUnderAReloadedShaderReachesTheMaterial)
{
    ASSERT_NE(glow(), nullptr);
    LumDoc doc;
    doc.newDocument();
    auto* material = new MatChunk;
    doc.root()->addKid(material);
    material->setStringAttr(StringToken("shader"), StringToken("reloadglow"), false);
    material->setStringAttr(sel, sel, false);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    TestOwner owner;
    auto* view = new AttribView(&window, &owner, &doc, doc.root());
    layout->addWidget(view);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    doc.beginEdit(EditType(EditType::fullReload | EditType::selection, ChunkTag::MAT, nullptr));
    doc.endEdit(nullptr);
    ASSERT_EQ(view->pages().size(), 1u);
    auto* field = dynamic_cast<NumParamWidget*>(view->pages()[0].page->editors().at(1));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "7");
    ASSERT_EQ(material->getNumberAttr(strength), 0.0f) << "typed, not yet committed";

    // A longer file: its size changes whatever the clock granularity.
    shaderFolder().write("glow.shader", glowShader("100"));
    doc.backgroundTick(0);

    EXPECT_EQ(material->getNumberAttr(strength), 7.0f);
    ASSERT_EQ(view->pages().size(), 1u);
    auto* fresh = dynamic_cast<NumParamWidget*>(view->pages()[0].page->editors().at(1));
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(glow(), nullptr);
    EXPECT_EQ(fresh->parameter(), glow()->parameters.at(0).parameter) << "the page shows the new shader";
    EXPECT_EQ(fresh->value(), 7.0f);
    doc.undo();
    EXPECT_EQ(material->getNumberAttr(strength), 0.0f);
}

} // namespace
