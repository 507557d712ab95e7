// Script plug-ins loaded from a mounted resource folder: menu, attributes and
// texture-conversion plug-ins, the parameter dialog and failures.
#include "DocTestSupport.h"

#include "vesklib/app/SettingsStore.h"
#include "vesklib/docs/DocManager.h"
#include "vesklib/docs/FileNames.h"
#include "vesklib/docs/LumDoc.h"
#include "vesklib/docs/UndoFilename.h"
#include "vesklib/output/OutputTrapper.h"
#include "vesklib/plugins/PluginLoader.h"
#include "vesklib/plugins/PluginParamDialog.h"
#include "vesklib/plugins/PluginRegistry.h"
#include "vesklib/plugins/ScrivanceAttributesPlugin.h"
#include "vesklib/plugins/ScrivanceTexconvertPlugin.h"
#include "vesklib/plugins/UIScrivance.h"
#include "vesklib/views/ParamEdit.h"
#include "vesklib/views/TypedFilenameParameter.h"
#include "vesklib/widgets/BoolParamWidget.h"
#include "vesklib/widgets/NumParamWidget.h"

#include "ossarium/oss_factory.h"
#include "ossarium/win/oss_winfile.h"
#include "scene/chunks/TexChunk.h"
#include "scene/lum/LumFile.h"
#include "scene/model/ChunkRegistry.h"
#include "scene/lum/LumParameter.h"
#include "scene/model/ChunkTag.h"
#include "scene/model/RootChunk.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <filesystem>

using namespace doctest;

namespace {

// Null-terminated list of document extensions; the DocManager is given it both as the open and the
// save list, so "lum" is the only type it handles.
const char* const lumExtensions[] = {"lum", nullptr};

// A function-local static, so the folder is created once for the whole program and removed only at
// exit. SetUpTestSuite writes every plug-in into it, and the registered file factory points at its
// path, so it must outlive all tests.
QTemporaryDir& pluginFolder()
{
    static QTemporaryDir dir;
    return dir;
}

void writePlugin(const std::string& name, const std::string& text)
{
    // Names may contain subfolders, such as "scrivance/sub/broken.scrivance". The parent
    // directories are created first so that writeFile can open the path.
    const std::string file = pluginFolder().path().toStdString() + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    writeFile(file, text);
}

// Linear search by plug-in name through the registered menu plug-ins. It returns null when no
// plug-in of that name registered, which the broken-plug-in check relies on.
UIScrivance* menuPlugin(const std::string& name)
{
    for (const auto& plugin : pluginRegistry().menuPlugins)
        if (plugin->pluginName() == name)
            return plugin.get();
    return nullptr;
}

// The dialog's editor of the named parameter.
template <class Editor>
Editor* editorOf(PluginParamDialog* dialog, const char* name)
{
    // Editors are matched by parameter name, not by label. The dynamic_cast gives null when the
    // matching editor is not an Editor.
    for (ParamWidget* const editor : dialog->page()->editors())
        if (editor->parameter()->name.text() == name)
            return dynamic_cast<Editor*>(editor);
    return nullptr;
}

// Runs a menu plug-in's command, answering its dialog with the given action.
template <class Answer>
void runWithDialog(UIScrivance* plugin, Answer answer)
{
    // doCommand blocks inside the dialog's modal loop, so the answer is scheduled beforehand on a
    // 5 ms timer that fires inside that loop. answered stays false if no PluginParamDialog was the
    // active modal widget when the timer fired, for example when the command opened no dialog.
    bool answered = false;
    QTimer::singleShot(5, [&] {
        if (auto* const dialog = qobject_cast<PluginParamDialog*>(QApplication::activeModalWidget())) {
            answer(dialog);
            answered = true;
        }
    });
    plugin->doCommand();
    EXPECT_TRUE(answered);
}

class PluginTest : public testing::Test {
protected:
    // Runs once before any test of the suite. It writes eight plug-in files, mounts the folder and
    // loads them; four of them are expected to become menu plug-ins (Say Hello..., Scale, Rewrite
    // and Failing).
    static void SetUpTestSuite()
    {
        // The tests expect plug-ins without $menu under a "Scrivance" menu, while scale.scrivance
        // sets $menu = Tools. The nolum define makes the command run without a dialog and stay
        // enabled without a scene.
        writePlugin("scrivance/hello.scrivance",
                    "interface() {\n  $defines = [nolum]\n  $name = \"Say Hello...\"\n}\nmsg(\"hello from plugin\")\n");
        writePlugin("scale.scrivance", "interface() {\n  $name = Scale\n  $menu = Tools\n"
                                       "  $params = [Loud=loud, Amount=amount]\n  $amount = [0, 10]\n}\n"
                                       "msg(\"loud is\")\nmsg($loud)\nmsg(\"amount is\")\nmsg($amount)\n");
        writePlugin("scrivance/edit.scrivance",
                    "interface() {\n  $defines = [edit]\n  $name = Rewrite\n}\nmsg(rewriting)\n");
        // The script adds 1 to a non-number, so it fails before its second msg; the test expects
        // "ARMAGEDDON" in the output and no "after the error".
        writePlugin("scrivance/failing.scrivance",
                    "interface() {\n  $name = Failing\n}\n$x = +(1, notanumber)\nmsg(\"after the error\")\n");
        writePlugin("attrs.scrivance",
                    "interface() {\n  $defines = [attributes]\n  $name = extra\n  $NODE = [Weight=weight]\n"
                    "  $weight = [0, 5]\n  $instances = [tree=trees/oak.lum]\n  $tree = [Age=age]\n}\n");
        // dxt1 and dxt2 share the name dxt. Both enter texconvertPluginList, but the test expects
        // the name map to keep the first.
        writePlugin("scrivance/dxt1.scrivance", "interface() {\n  $defines = [texconvert]\n  $name = dxt\n}\n");
        writePlugin("scrivance/dxt2.scrivance", "interface() {\n  $defines = [texconvert]\n  $name = dxt\n}\n");
        // The call to an unknown command makes this plug-in fail to load. Its error box is caught
        // by the closer below, and no menu entry is made for it.
        writePlugin("scrivance/sub/broken.scrivance", "interface() {\n  $name = Broken\n}\nnosuchcommand()\n");

        ossInit();
        // Both base and factory are static so they live past this function, because the factory is
        // registered globally and is handed base only as a raw pointer. The mount name
        // "testplugins" maps to the folder with '/' as separator.
        static std::string base = pluginFolder().path().toStdString() + "/";
        static WinFileFactory factory("testplugins", base.c_str(), '/');
        ossRegisterFactory(&factory);
        // Close every box the loading shows and keep its texts.
        QTimer closer;
        // Loading shows its errors as modal boxes that would block the suite. The timer rejects
        // each one every 5 ms; the texts accumulate in brokenBox, while brokenTitle keeps the last
        // title.
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (auto* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                brokenTitle = box->windowTitle();
                brokenBox += box->text();
                box->reject();
            }
        });
        closer.start(5);
        // The folders are collected under the mount name; the expected error path shows that
        // scrivance/sub is among them.
        loadScrivancePlugins(collectSubfolders("testplugins"));
    }

    void SetUp() override
    {
        // Each fixture instance owns a fresh QTemporaryDir, so parameter values remembered in one
        // test's settings are never read by another.
        const QString ini = settings.path() + "/settings.ini";
        setSettingsFactory([ini] { return std::make_unique<QSettings>(ini, QSettings::IniFormat); });
        manager = std::make_unique<DocManager>(makeLumDoc, lumExtensions, lumExtensions);
    }

    void TearDown() override
    {
        // The manager is released while the settings factory still points at this test's ini; only
        // afterwards is the factory cleared.
        manager.reset();
        setSettingsFactory(nullptr);
    }

    void openScene()
    {
        // Saves a brand-new document as scene.lum and opens it through the manager. ASSERT inside
        // a void helper returns only from the helper, so the calling test continues even if this
        // fails.
        const std::string file = settings.path().toStdString() + "/scene.lum";
        LumDoc maker;
        maker.newDocument();
        ASSERT_TRUE(saveLumFile(maker.root(), file.c_str(), file.c_str()));
        ASSERT_TRUE(manager->openUnconditional(file));
    }

    // These are static because they are filled by the capture-less lambda in SetUpTestSuite and
    // read later by the tests.
    static QString brokenBox;
    static QString brokenTitle;
    QTemporaryDir settings;
    std::unique_ptr<DocManager> manager;
};

QString PluginTest::brokenBox;
QString PluginTest::brokenTitle;

// Collects the lines that reach the Output pane.
struct OutputLines {
    // The spy records every lockedOutput emission, and argument 0 of each emission is one piece of
    // Output text.
    OutputLines() : spy(outputTrapper(), &OutputTrapper::lockedOutput) {}
    QString text() const
    {
        // Pieces are joined without separators; they carry their own newlines, as the "<msg>\t…\n"
        // checks show.
        QString all;
        for (const QList<QVariant>& line : spy)
            all += line.at(0).toString();
        return all;
    }
    QSignalSpy spy;
};

} // namespace

TEST_F(PluginTest, EachKindRegistersWhereItBelongs)
{
    PluginRegistry& registry = pluginRegistry();
    // Four menu plug-ins are expected: hello, Scale, Rewrite and Failing. Attributes, texconvert
    // and broken plug-ins are not menu entries. brokenBox is printed on failure to show any load
    // errors.
    EXPECT_EQ(registry.menuPlugins.size(), 4u) << brokenBox.toStdString();
    ASSERT_EQ(registry.attributesPlugins.size(), 1u);
    ASSERT_EQ(registry.texconvertPluginList.size(), 2u);

    // The first texture conversion of a name keeps it.
    ASSERT_EQ(registry.texconvertPlugins.count(StringToken("dxt").id()), 1u);
    const TexconvertEntry& entry = registry.texconvertPlugins.at(StringToken("dxt").id());
    // Interpreters are compared to tell which of the two same-named files won the name.
    const bool firstKept = entry.interpreter == registry.texconvertPluginList[0]->interpreter();
    EXPECT_TRUE(firstKept);

    // Built from $NODE = [Weight=weight]: the label comes before '=' and the parameter name after
    // it.
    const std::vector<LumParameter*>& node = registry.typeParameters[ChunkTag::NODE];
    ASSERT_EQ(node.size(), 1u);
    ASSERT_NE(node[0], nullptr);
    EXPECT_EQ(node[0]->name.text(), "weight");
    EXPECT_EQ(node[0]->label, "Weight");
    // $instances maps the instance name tree to the file trees/oak.lum. Its parameters come from
    // $tree and are keyed by that file path, and the file parameter learns tree as a known value.
    const std::vector<LumParameter*>& oak = registry.instanceParameters["trees/oak.lum"];
    ASSERT_EQ(oak.size(), 1u);
    EXPECT_EQ(oak[0]->name.text(), "age");
    EXPECT_EQ(fileFilenameParameter().knownValues.at("tree"), "trees/oak.lum");

    // A plug-in that does not compile is reported and skipped.
    EXPECT_EQ(brokenTitle, QStringLiteral("Scrivance Error"));
    // The message names the file as mount|relative path, followed by a blank line and then the
    // compiler's text.
    EXPECT_TRUE(brokenBox.startsWith(QStringLiteral("Error loading testplugins|scrivance/sub/broken.scrivance\n\n")))
        << brokenBox.toStdString();
    EXPECT_TRUE(brokenBox.contains(QStringLiteral("unknown witness nosuchcommand")));
    EXPECT_EQ(menuPlugin("Broken"), nullptr);
}

TEST_F(PluginTest, NolumPluginIsAMenuEntryThatRunsAtOnce)
{
    UIScrivance* const plugin = menuPlugin("Say Hello...");
    ASSERT_NE(plugin, nullptr);
    ASSERT_EQ(plugin->menuPath().size(), 2u);
    EXPECT_EQ(plugin->menuPath()[0].label, "Scrivance");
    EXPECT_EQ(plugin->menuPath()[1].label, "Say Hello...");
    // No scene is open in this test, yet the nolum command is enabled.
    EXPECT_TRUE(plugin->getState().enabled);

    OutputLines output;
    plugin->doCommand();
    EXPECT_TRUE(output.text().contains(QStringLiteral("hello from plugin"))) << output.text().toStdString();
}

TEST_F(PluginTest, ParametersComeFromTheDialogAndAreRemembered)
{
    UIScrivance* const plugin = menuPlugin("Scale");
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->menuPath()[0].label, "Tools");
    ASSERT_EQ(plugin->parameters().size(), 2u);
    // The test expects loud, which has no range, to become a boolean parameter and amount, given
    // [0, 10], to become a numeric one.
    EXPECT_NE(dynamic_cast<BoolLumParameter*>(plugin->parameters()[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<NumLumParameter*>(plugin->parameters()[1].get()), nullptr);

    // Without a scene the command is disabled.
    EXPECT_FALSE(plugin->getState().enabled);
    openScene();
    EXPECT_TRUE(plugin->getState().enabled);

    OutputLines output;
    runWithDialog(plugin, [](PluginParamDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Scale"));
        editorOf<BoolParamWidget>(dialog, "loud")->setChecked(true);
        editorOf<NumParamWidget>(dialog, "amount")->set(7.0f);
        dialog->accept();
    });
    const QString text = output.text();
    // msg prints a boolean as true and a number with six decimals, so 7.0f appears as 7.000000.
    EXPECT_TRUE(text.contains(QStringLiteral("<msg>\ttrue\n")) && text.contains(QStringLiteral("<msg>\t7.000000\n")))
        << text.toStdString();

    // The next dialog shows the same values; cancelling runs nothing.
    output.spy.clear();
    runWithDialog(plugin, [](PluginParamDialog* dialog) {
        EXPECT_TRUE(editorOf<BoolParamWidget>(dialog, "loud")->isChecked());
        EXPECT_EQ(editorOf<NumParamWidget>(dialog, "amount")->value(), 7.0f);
        dialog->reject();
    });
    EXPECT_FALSE(output.text().contains(QStringLiteral("loud is")));
}

TEST_F(PluginTest, EditPluginClearsUndoAndMarksTheSceneChanged)
{
    openScene();
    // The static_cast holds because the manager was built with makeLumDoc.
    auto* const document = static_cast<LumDoc*>(manager->document());
    auto* const texture = newChunk<TexChunk>();
    texture->setFilename("a.tga");
    document->root()->addKid(texture);
    // Records exactly one undo group, for the filename change from a.tga to b.tga.
    document->beginEdit(EditType(EditType::fileName, texture));
    document->addUndo(new UndoFilename<TexChunk>(texture));
    texture->setFilename("b.tga");
    document->endEdit(nullptr);

    ASSERT_EQ(document->undoStack().groupCount(), 1);

    UIScrivance* const plugin = menuPlugin("Rewrite");
    ASSERT_NE(plugin, nullptr);
    OutputLines output;
    // Rewrite declares no parameters, yet it still shows the dialog; runWithDialog fails if none
    // appears.
    runWithDialog(plugin, [](PluginParamDialog* dialog) { dialog->accept(); });
    EXPECT_TRUE(output.text().contains(QStringLiteral("rewriting")));
    EXPECT_TRUE(document->isModified());
    // The history was cleared before the run; the run's own edit is the one left.
    EXPECT_EQ(document->undoStack().groupCount(), 0);
}

TEST_F(PluginTest, ScriptErrorIsReportedAndLeavesTheSceneUnchanged)
{
    openScene();
    VeskDoc* const document = manager->document();
    // The change count is taken before the run and must be unchanged after the failure.
    const int changes = static_cast<LumDoc*>(document)->root()->changeCount();
    UIScrivance* const plugin = menuPlugin("Failing");
    ASSERT_NE(plugin, nullptr);
    OutputLines output;
    plugin->doCommand();
    EXPECT_TRUE(output.text().contains(QStringLiteral("ARMAGEDDON"))) << output.text().toStdString();
    EXPECT_FALSE(output.text().contains(QStringLiteral("after the error")));
    EXPECT_FALSE(document->isModified());
    EXPECT_EQ(static_cast<LumDoc*>(document)->root()->changeCount(), changes);

    // The plug-in stays usable.
    output.spy.clear();
    // A second run gives the same error, showing that the failure did not disable the plug-in.
    plugin->doCommand();
    EXPECT_TRUE(output.text().contains(QStringLiteral("ARMAGEDDON")));
}
