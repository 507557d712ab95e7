// The framework's parts seen through a running application: the Recent
// Files menu, Save As, the Attributes pane with plug-in rows, and the menu
// plug-ins' parameter page. Each test runs the whole VeskApp once.
#include "DocTestSupport.h"

#include "vesklib/app/MainWidget.h"
#include "vesklib/app/SettingsStore.h"
#include "vesklib/app/VeskApp.h"
#include "vesklib/commands/FrameworkCommands.h"
#include "vesklib/docs/FileNames.h"
#include "vesklib/docs/LumDoc.h"
#include "vesklib/docs/RecentFileCommand.h"
#include "vesklib/output/OutputTrapper.h"
#include "vesklib/panes/PaneContents.h"
#include "vesklib/panes/PaneManager.h"
#include "vesklib/panes/PaneSplitter.h"
#include "vesklib/plugins/PluginLoader.h"
#include "vesklib/plugins/PluginParamDialog.h"
#include "vesklib/plugins/PluginRegistry.h"
#include "vesklib/plugins/ScrivanceTexconvertPlugin.h"
#include "vesklib/plugins/UIScrivance.h"
#include "vesklib/views/AttribView.h"
#include "vesklib/views/ParamEdit.h"
#include "vesklib/views/TypedFilenameParameter.h"
#include "vesklib/views/ViewPanes.h"
#include "vesklib/widgets/ArrayParamWidget.h"
#include "vesklib/widgets/ColorParamWidget.h"
#include "vesklib/widgets/NumParamWidget.h"
#include "vesklib/widgets/StringParamWidget.h"
#include "vesklib/widgets/WidgetServices.h"

#include "ossarium/oss_factory.h"
#include "ossarium/win/oss_winfile.h"
#include "scene/chunks/FileChunk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/chunks/TBoxChunk.h"
#include "scene/chunks/TexChunk.h"
#include "scene/lum/LumFile.h"
#include "scene/lum/LumParameter.h"
#include "scene/model/ChunkTag.h"
#include "scene/model/RootChunk.h"

#include <QComboBox>
#include <QGridLayout>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace doctest;

namespace {

// Used as both the attribute name and its value when selectThrough marks a chunk selected.
const StringToken sel("sel");

// The main window holds a single Attributes pane.
class Window : public PaneManager {
public:
    Window()
    {
        // Registers the "Attributes" type that setupPanes asks for by name. Without it,
        // setTypeByName has no type to pick.
        addPaneType({"Attributes", QKeySequence()}, createAttribPane);
    }
    void setupPanes(PaneSplitter* splitter) override
    {
        auto* const pane = new PaneContents(splitter, this);
        pane->setTypeByName(QStringLiteral("Attributes"));
    }
};

// The event loop runs the current test's body instead of waiting for events, so each run shuts
// down as soon as the body returns.
class ConnectionsApp : public VeskApp {
public:
    using VeskApp::VeskApp;
    MainWindow* createMainWindow() override { return new Window; }
    // Documents are lum documents, so currentLumDoc gives the scene that was opened.
    DocManager::Factory docFactory() override { return makeLumDoc; }
    // With no body set, the run starts up and shuts down without doing anything else.
    int eventLoop() override
    {
        if (body)
            body();
        return 0;
    }
    std::function<void()> body;
};

// Set in main to the one application object that every test runs.
ConnectionsApp* application = nullptr;
// These are the arguments the application keeps. The second entry is the scene to open, which
// runOn overwrites before each run. The null entry ends the list.
char* arguments[] = {const_cast<char*>("connections"), const_cast<char*>("new"), nullptr};

QTemporaryDir& folder()
{
    // One folder serves the whole process, holding plug-ins, settings and scenes. It is removed
    // when the static is destroyed at exit.
    static QTemporaryDir dir;
    return dir;
}

std::string pathIn(const std::string& name) { return folder().path().toStdString() + "/" + name; }

void writePlugin(const std::string& name, const std::string& text)
{
    // For example, "scrivance/dxt1.scrivance" becomes "<folder>/plugins/scrivance/dxt1.scrivance",
    // and missing subfolders are made first.
    const std::string file = pathIn("plugins/" + name);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    writeFile(file, text);
}

QMenu* recentFilesMenu()
{
    // Returns null when the main widget is not a QMainWindow or when no menu carries that title.
    auto* const window = qobject_cast<QMainWindow*>(mainWidget());
    if (!window)
        return nullptr;
    // Titles are compared with '&' removed, so a mnemonic in the title still matches.
    for (QMenu* const menu : window->menuBar()->findChildren<QMenu*>())
        if (menu->title().remove('&') == QStringLiteral("Recent Files"))
            return menu;
    return nullptr;
}

// The texts of the entries the menu shows once it opens.
QStringList shownEntries(QMenu* menu)
{
    // Emitting aboutToShow by hand stands in for opening the menu, so whatever the menu does on
    // opening runs before its actions are read.
    emit menu->aboutToShow();
    QStringList texts;
    // Hidden actions and separators are skipped. A placeholder hidden beside real entries
    // therefore drops out.
    for (QAction* const action : menu->actions())
        if (action->isVisible() && !action->isSeparator())
            texts << action->text();
    return texts;
}

// Runs the application on the given scene ("new" for an empty one).
void runOn(const std::string& scene, std::function<void()> body)
{
    // Static, so the pointer stored in arguments stays valid after runOn returns, because the
    // application keeps the array.
    static std::string argument;
    argument = scene;
    arguments[1] = argument.data();
    // The body is cleared after the run so a later run without a body does not repeat it.
    application->body = std::move(body);
    application->run();
    application->body = nullptr;
}

class AppConnections : public testing::Test {
protected:
    // Each test starts with no settings file and no recent-file names held in memory. Settings go
    // to an ini file in the temporary folder, so one test's recent list never reaches the next.
    void SetUp() override
    {
        const QString ini = QString::fromStdString(pathIn("settings.ini"));
        QFile::remove(ini);
        for (RecentFileCommand* const entry : recentFileCommands())
            entry->fileName.clear();
        setSettingsFactory([ini] { return std::make_unique<QSettings>(ini, QSettings::IniFormat); });
    }
    void TearDown() override
    {
        // Puts back the default file dialog and settings source that tests replace.
        WidgetServices::setFileDialog(nullptr);
        setSettingsFactory(nullptr);
    }
};

TEST_F(AppConnections, RecentFilesMenuShowsStoredAndSavedFiles)
{
    // This file is never created. The menu is expected to show the stored name anyway.
    const std::string stored = pathIn("stored.lum");
    openSettings()->setValue(QStringLiteral("/RecentFile/0"), QString::fromStdString(stored));
    std::filesystem::create_directories(pathIn("saved"));
    // The dialog stub cancels any open dialog. It answers a save with a name lacking an extension,
    // which Save As must complete with ".lum".
    WidgetServices::setFileDialog([](bool open, QWidget*, const QString&, const QString&, const QString&) {
        return open ? QString() : QString::fromStdString(pathIn("saved/scene"));
    });

    QStringList atStart;
    QStringList afterSave;
    runOn("new", [&] {
        QMenu* const menu = recentFilesMenu();
        ASSERT_NE(menu, nullptr);
        atStart = shownEntries(menu);
        FrameworkCommands::saveAs()->doCommand();
        afterSave = shownEntries(menu);
    });
    // The placeholder stays hidden beside real entries; Save As added ".lum".
    EXPECT_EQ(atStart, QStringList{QString::fromStdString(stored)});
    EXPECT_TRUE(std::filesystem::exists(pathIn("saved/scene.lum")));
    EXPECT_FALSE(std::filesystem::exists(pathIn("saved/scene")));
    // The newest save comes first, with the stored entry after it.
    EXPECT_EQ(afterSave, (QStringList{QString::fromStdString(pathIn("saved/scene.lum")), QString::fromStdString(stored)}));
}

TEST_F(AppConnections, EmptyRecentListShowsOnlyThePlaceholder)
{
    QStringList shown;
    bool placeholderEnabled = true;
    runOn("new", [&] {
        QMenu* const menu = recentFilesMenu();
        ASSERT_NE(menu, nullptr);
        // Removing '&' keeps a mnemonic from changing the compared text.
        shown = shownEntries(menu).replaceInStrings(QStringLiteral("&"), QString());
        // The loop leaves the enabled state of the last visible action. With an empty list, that
        // action is the placeholder.
        for (QAction* const action : menu->actions())
            if (action->isVisible())
                placeholderEnabled = action->isEnabled();
    });
    EXPECT_EQ(shown, QStringList{QStringLiteral("(no recent files)")}) << shown.join('|').toStdString();
    EXPECT_FALSE(placeholderEnabled);
}

// A scene with a node holding the nested file "trees/oak.lum".
std::string writeScene()
{
    std::filesystem::create_directories(pathIn("scenes"));
    const std::string file = pathIn("scenes/scene.lum");
    // A separate document builds and saves the scene, so the application later opens it from disk.
    LumDoc maker;
    maker.newDocument();
    RootChunk* const root = maker.root();
    auto* const node = new NodeChunk;
    root->addKid(node);
    auto* const nested = new FileChunk;
    // The name is relative and resolves against the scene's folder as "scenes/trees/oak.lum",
    // which the browse check relies on.
    nested->setFilename("trees/oak.lum");
    node->addKid(nested);
    EXPECT_TRUE(saveLumFile(root, file.c_str(), file.c_str()));
    return file;
}

// Selects the chunks of one kind through the document, as a tool would.
void selectThrough(LumDoc* document, Chunk* chunk)
{
    // The chunk's own flag is set first. The selection edit carrying the chunk's tag then tells
    // views which kind of chunk is selected.
    chunk->setStringAttr(sel, sel, true);
    document->beginEdit(EditType(EditType::selection, chunk->tag(), nullptr));
    document->endEdit(nullptr);
}

ParamWidget* editorNamed(const AttribView& view, const std::string& name)
{
    // Every page is searched and the first editor whose parameter has that name wins. Editors
    // without a parameter are skipped.
    for (const AttribView::PageEntry& entry : view.pages())
        for (ParamWidget* const editor : entry.page->editors())
            if (editor->parameter() && editor->parameter()->name.text() == name)
                return editor;
    return nullptr;
}

TEST_F(AppConnections, AttributesPaneMadeAfterTheSelectionShowsPluginRowsAndEditsUndo)
{
    const std::string scene = writeScene();
    runOn(scene, [&] {
        auto* const document = currentLumDoc();
        ASSERT_NE(document, nullptr);
        RootChunk* const root = document->root();
        // This is the node that writeScene added under the root.
        NodeChunk* const node = root->nodes().main().first();
        ASSERT_NE(node, nullptr);
        selectThrough(document, node);

        // A pane made after the selection (split, new window) takes the kind from the document.
        AttribView late(nullptr, nullptr, document, root);
        late.show();
        QApplication::processEvents();
        // There are two pages: the node's rows, including the plug-in's "weight" row, and the
        // nested file's rows, including the "age" row of instance "tree".
        ASSERT_EQ(late.pages().size(), 2u);
        auto* const weight = dynamic_cast<NumParamWidget*>(editorNamed(late, "weight"));
        ASSERT_NE(weight, nullptr) << "the attributes plug-in's NODE row";
        EXPECT_NE(editorNamed(late, "age"), nullptr) << "the instance file's row on the file page";

        // The edit goes through the widget. One undo must return the node's weight from 3 to 0,
        // the value read for an unset weight.
        weight->set(3.0f);
        weight->changed();
        EXPECT_EQ(node->getNumberAttr(StringToken("weight")), 3.0f);
        document->undo();
        EXPECT_EQ(node->getNumberAttr(StringToken("weight")), 0.0f);

        // The nested-file field offers the instance files, and file names
        // are taken relative to the scene's folder.
        auto* const nestedField = dynamic_cast<StringParamWidget*>(editorNamed(late, "filename"));
        ASSERT_NE(nestedField, nullptr);
        // The field uses the shared fileFilenameParameter rather than a row of its own.
        EXPECT_EQ(nestedField->parameter(), &fileFilenameParameter());
        const auto* const combo = nestedField->findChild<QComboBox*>();
        ASSERT_NE(combo, nullptr);
        // "tree" is the instance name that attrs.scrivance declares for "trees/oak.lum".
        EXPECT_GE(combo->findText(QStringLiteral("tree")), 0);
        // The base is the scene's own file name, so relative names resolve inside "scenes".
        EXPECT_EQ(nestedField->baseFilename(), root->filename());
        QString browsedFrom;
        // The stub records the folder the dialog would start from and picks "pine.lum" next to
        // "oak.lum".
        WidgetServices::setFileDialog([&](bool, QWidget*, const QString&, const QString& initial, const QString&) {
            browsedFrom = initial;
            return QString::fromStdString(pathIn("scenes/trees/pine.lum"));
        });
        nestedField->browse();
        EXPECT_EQ(browsedFrom.toStdString(), pathIn("scenes/trees/oak.lum"));
        // The absolute choice ".../scenes/trees/pine.lum" is stored relative to the scene's
        // folder, as "trees/pine.lum".
        EXPECT_EQ(node->files().first()->filename(), "trees/pine.lum");
        // A file outside the scene's folder keeps its absolute path.
        EXPECT_EQ(FilenameEdit::expressFilename("/usr/share/pine.lum", nestedField->baseFilename()),
                  "/usr/share/pine.lum");

        // The texture page's rows are those of the texture conversion that runs.
        auto* const texture = new TexChunk;
        // The "dxt" type selects the conversion registered under that name.
        texture->setStringAttr(StringToken("type"), StringToken("dxt"), false);
        root->addKid(texture);
        auto* const material = new MatChunk;
        root->addKid(material);
        auto* const box = new TBoxChunk;
        material->addKid(box);
        box->setTexture(texture);
        selectThrough(document, material);
        QApplication::processEvents();
        const PluginRegistry& plugins = pluginRegistry();
        // The registry entry for "dxt" belongs to the first of the two "dxt" scripts constructed,
        // while both stay in texconvertPluginList.
        const Malvor* const used = plugins.texconvertPlugins.at(StringToken("dxt").id()).interpreter;
        ASSERT_EQ(plugins.texconvertPluginList.size(), 2u);
        std::string usedRow;
        std::string otherRow;
        // The two "dxt" plug-ins are split by whether their interpreter is the registered one.
        // Each has a single row, "first" or "second".
        for (const auto& texconvert : plugins.texconvertPluginList)
            (texconvert->interpreter() == used ? usedRow : otherRow) = texconvert->parameters().at(0)->name.text();
        EXPECT_NE(editorNamed(late, usedRow), nullptr) << usedRow;
        EXPECT_EQ(editorNamed(late, otherRow), nullptr) << otherRow;
    });
}

TEST_F(AppConnections, MenuPluginDialogIsAParameterPage)
{
    UIScrivance* plugin = nullptr;
    // The registry was filled in main before any test. "Paint..." comes from paint.scrivance.
    for (const auto& candidate : pluginRegistry().menuPlugins)
        if (candidate->pluginName() == "Paint...")
            plugin = candidate.get();
    ASSERT_NE(plugin, nullptr);

    // The spy collects what the script prints with msg, so the colour channels can be checked
    // after the run.
    QSignalSpy output(outputTrapper(), &OutputTrapper::lockedOutput);
    QString caption;
    bool colourButton = false;
    bool fileField = false;
    bool arrayGrid = false;
    float startAmount = -1.0f;
    int rows = 0;
    runOn("new", [&] {
        // The dialog's exec blocks doCommand. The timer fires inside its modal loop, reads the
        // dialog and accepts it. Without an active dialog nothing is recorded, and the checks
        // below fail.
        QTimer::singleShot(5, [&] {
            auto* const dialog = qobject_cast<PluginParamDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            caption = dialog->windowTitle();
            rows = dialog->page()->grid()->rowCount();
            for (ParamWidget* const editor : dialog->page()->editors()) {
                const std::string name = editor->parameter()->name.text();
                if (auto* const colour = dynamic_cast<ColorParamWidget*>(editor)) {
                    colourButton = true;
                    // This colour is what the script prints as its red, green and blue channels.
                    colour->setter(cColor3{0.25f, 0.5f, 1.0f});
                }
                // The script declares texture as [filename, tga]. Its row must be a string field
                // with a visible browse button.
                fileField = fileField || (name == "texture" && dynamic_cast<StringParamWidget*>(editor) &&
                                          !static_cast<StringParamWidget*>(editor)->browseButton()->isHidden());
                arrayGrid = arrayGrid || dynamic_cast<ArrayParamWidget*>(editor);
                if (auto* const number = dynamic_cast<NumParamWidget*>(editor))
                    startAmount = number->value();
            }
            dialog->accept();
        });
        // "nolum" is set, so the empty "new" scene does not matter. The dialog opens because the
        // script has parameters.
        plugin->doCommand();
    });
    QString text;
    for (const QList<QVariant>& line : output)
        text += line.at(0).toString();
    EXPECT_EQ(caption, QStringLiteral("Paint"));
    EXPECT_TRUE(colourButton);
    EXPECT_TRUE(fileField);
    EXPECT_TRUE(arrayGrid);
    EXPECT_EQ(startAmount, 0.0f) << "a number starts at its default, not at its minimum";
    // msg prints each value after "<msg>\t" with six decimals, so 0.25 appears as
    // "<msg>\t0.250000\n".
    for (const char* channel : {"<msg>\t0.250000\n", "<msg>\t0.500000\n", "<msg>\t1.000000\n"})
        EXPECT_TRUE(text.contains(QLatin1String(channel))) << channel << text.toStdString();
    // "tint", "tint_extra" share a row: title row, tint run, amount, texture, offset.
    EXPECT_EQ(rows, 5);
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    // Configuration goes to a throwaway home, so the run neither reads nor writes the user's
    // settings.
    setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
    // The count covers the program name and the scene entry that runOn rewrites.
    int count = 2;
    ConnectionsApp app(count, arguments);
    application = &app;

    // All scripts are written and loaded once, here, so every test sees the same registry. attrs
    // adds a "weight" row (range 0 to 5) to NODE chunks and an instance "tree" with an "age" row.
    writePlugin("attrs.scrivance", "interface() {\n  $defines = [attributes]\n  $name = extra\n"
                                   "  $NODE = [Weight=weight]\n  $weight = [0, 5]\n"
                                   "  $instances = [tree=trees/oak.lum]\n  $tree = [Age=age]\n}\n");
    // Two texconvert scripts share the name "dxt" but have different rows. Only the registered
    // one's row may appear on the texture page.
    writePlugin("scrivance/dxt1.scrivance",
                "interface() {\n  $defines = [texconvert]\n  $name = dxt\n  $params = [First=first]\n}\n");
    writePlugin("scrivance/dxt2.scrivance",
                "interface() {\n  $defines = [texconvert]\n  $name = dxt\n  $params = [Second=second]\n}\n");
    // The paint script prints its tint's three channels after the interface block. "tint_extra" is
    // expected to share the tint's row.
    writePlugin("paint.scrivance",
                "interface() {\n  $defines = [nolum]\n  $name = Paint...\n"
                "  $params = [Tint=tint, Extra=tint_extra, Amount=amount, Texture=texture, Offset=offset]\n"
                "  $tint = [color]\n  $amount = [-1, 1]\n  $texture = [filename, tga]\n"
                "  $offset = [vector, elements=2]\n}\n"
                "msg($tint_red)\nmsg($tint_green)\nmsg($tint_blue)\n");
    ossInit();
    static const std::string base = pathIn("plugins") + "/";
    // Mounts the plug-ins folder under "connplugins" with '/' as separator. It is static so the
    // factory and its base string last until exit.
    static WinFileFactory factory("connplugins", base.c_str(), '/');
    ossRegisterFactory(&factory);
    // Loading happens after the mount, so the scripts are found in the folder written above.
    loadScrivancePlugins(collectSubfolders("connplugins"));
    return RUN_ALL_TESTS();
}
