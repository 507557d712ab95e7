// A framework application on a real (virtual) X display: start-up with
// panes, menus and toolbars, pane operations, the save question on close,
// the stored layout and a restart that rebuilds it where the layout says.
// Runs as one program so the second start reads what the first one wrote.
#include "vesklib/app/MainWidget.h"
#include "vesklib/app/RendererHooks.h"
#include "vesklib/app/SettingsStore.h"
#include "vesklib/app/VeskApp.h"
#include "vesklib/docs/LumDoc.h"
#include "vesklib/panes/PaneContents.h"
#include "vesklib/panes/PaneManager.h"
#include "vesklib/panes/PaneSplitter.h"
#include "vesklib/panes/PaneTitle.h"
#include "vesklib/panes/PaneTree.h"
#include "vesklib/views/UndoAttrib.h"

#include "scene/model/RootChunk.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Shutdown events, in order; each test clears it and compares it with an exact sequence.
std::vector<std::string> journal;

// Each pane type gets its own fill colour, so a screenshot shows which type sits where.
const char* const paneNames[] = {"View", "Layers", "Attributes", "Output"};
const std::map<QString, QColor> paneColours = {
    {"View", QColor(200, 40, 40)},
    {"Layers", QColor(40, 160, 40)},
    {"Attributes", QColor(40, 40, 200)},
    {"Output", QColor(200, 200, 40)},
};

class Window : public PaneManager {
public:
    Window()
    {
        // Every type's factory makes a widget whose Window role is filled with its colour.
        // setAutoFillBackground is what makes that colour painted.
        for (const char* name : paneNames) {
            const QColor fill = paneColours.at(name);
            addPaneType({name, {}},
                        [fill](PaneContents* pane, ActiveThing*, VeskDoc*) -> QObject* {
                            auto* const content = new QWidget(pane);
                            QPalette palette = content->palette();
                            palette.setColor(QPalette::Window, fill);
                            content->setPalette(palette);
                            content->setAutoFillBackground(true);
                            return content;
                        });
        }
    }
    ~Window() override { journal.push_back("window deleted"); }

    // Looks a pane type up by name and returns null if none matches.
    PaneType* type(const QString& name) const
    {
        for (PaneType* const each : paneTypes())
            if (each->typeName() == name)
                return each;
        return nullptr;
    }

    // View on the left; Layers, Attributes and Output in a column on the right.
    void setupPanes(PaneSplitter* splitter) override
    {
        // Builds the default layout: a horizontal central splitter holding View and a vertical
        // column. The 500:200 split and the 100:300:300 column are only starting sizes.
        auto* const view = new PaneContents(splitter, this);
        view->setType(type("View"));
        auto* const column = new PaneSplitter(Qt::Vertical, splitter);
        for (const char* name : {"Layers", "Attributes", "Output"})
            (new PaneContents(column, this))->setType(type(name));
        splitter->setSizes({500, 200});
        column->setSizes({100, 300, 300});
    }
};

class App : public VeskApp {
public:
    using VeskApp::VeskApp;
    MainWindow* createMainWindow() override
    {
        window = new Window;
        return window;
    }
    // Records whether a document was still open before the base class closes it.
    void closeDocument() override
    {
        journal.push_back(docManager() && docManager()->document() ? "document closed" : "no document");
        VeskApp::closeDocument();
    }
    // Runs the steps one per timer tick, so the window paints in between.
    int eventLoop() override
    {
        // Each step is scheduled 80 ms after the previous one finishes, so the window can paint in
        // between. "loop ended" is recorded once exec returns.
        runStep(0);
        const int result = exec();
        journal.push_back("loop ended");
        return result;
    }
    void runStep(size_t index)
    {
        // Past the last step nothing more is scheduled, so the steps themselves must end the loop
        // by closing the window.
        if (index >= steps.size())
            return;
        QTimer::singleShot(80, this, [this, index] {
            steps[index]();
            runStep(index + 1);
        });
    }

    // The QPointer turns null when the window is deleted, so later access sees null instead of a
    // dangling pointer.
    QPointer<Window> window;
    std::vector<std::function<void()>> steps;
};

App* application = nullptr;

// "H[View,V[Layers,Output]]": the tree with each pane's type.
std::string shape(QWidget* widget)
{
    // A pane without a type prints "-". Any other widget is treated as a QSplitter and walked
    // recursively.
    if (auto* const pane = qobject_cast<PaneContents*>(widget))
        return pane->type() ? pane->type()->typeName().toStdString() : "-";
    auto* const splitter = qobject_cast<QSplitter*>(widget);
    std::string text = splitter->orientation() == Qt::Horizontal ? "H[" : "V[";
    for (int i = 0; i < splitter->count(); ++i)
        text += (i ? "," : "") + shape(splitter->widget(i));
    return text + "]";
}

PaneContents* pane(int index)
{
    return PaneTree::panesOf(application->window->centralSplitter()).at(static_cast<size_t>(index));
}

QSplitter* splitterOf(QWidget* widget)
{
    return qobject_cast<QSplitter*>(widget->parentWidget());
}

QList<int> ratio(const QList<int>& sizes)
{
    // Divides by the smallest size, rounding to the nearest whole: for {600, 300, 300, 600} the
    // unit is 300, giving (600 + 150) / 300 = 2 and so {2, 1, 1, 2}. A smallest size of 0 gives
    // all zeros.
    const int unit = *std::min_element(sizes.begin(), sizes.end());
    QList<int> out;
    for (const int size : sizes)
        out << (unit > 0 ? (size + unit / 2) / unit : 0);
    return out;
}

// Answers the next message box with a button and keeps its text.
void answerNextBox(QMessageBox::StandardButton answer, QString* text, int attempts = 100)
{
    // The timer is set before the call that opens the box, so it fires inside the box's modal
    // loop. If no box is up yet, it retries every 10 ms, up to 100 times.
    QTimer::singleShot(10, [answer, text, attempts] {
        auto* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (attempts > 0)
                answerNextBox(answer, text, attempts - 1);
            return;
        }
        *text = box->text();
        box->button(answer)->click();
    });
}

void modifyDocument()
{
    // qobject_cast gives null if the document is not a LumDoc; the ASSERT then returns from this
    // helper only.
    auto* const document = qobject_cast<LumDoc*>(application->docManager()->document());
    ASSERT_TRUE(document);
    RootChunk* const root = document->root();
    // The old value of note is recorded before the change. The begin, addUndo and end sequence
    // makes one undo step and marks the document modified.
    document->beginEdit(EditType(EditType::attributes, root));
    auto* const undo = new UndoAttrib;
    undo->recordString(root, "note");
    root->setStringAttr("note", "changed", true);
    document->addUndo(undo);
    document->endEdit(nullptr);
    EXPECT_TRUE(document->isModified());
}

QStringList menuTitles(QMenuBar* bar)
{
    QStringList titles;
    for (QAction* const action : bar->actions())
        titles << action->text().remove('&');
    return titles;
}

struct ExpectedPane {
    QString type;
    QRect rect; // in central-splitter coordinates
};

// Where the stored layout puts each pane inside a splitter area of the given
// rectangle: the stored sizes share the length left after the handles.
void expectedPanes(QSettings& store, const QString& key, const QRect& area, int handle,
                   std::vector<ExpectedPane>& out)
{
    // splitdir defaults to horizontal and each size to 1. For example, a 700 px wide area with 5
    // px handles and sizes 500, 200 leaves 695 px: 695*500/700 = 496, then the second part starts
    // at 501 with a width of 198.
    const bool horizontal = store.value(key + "/splitdir", true).toBool();
    const int count = store.value(key + "/splits", 0).toInt();
    std::vector<int> sizes;
    int total = 0;
    for (int i = 0; i < count; ++i) {
        sizes.push_back(store.value(key + QString("/split%1size").arg(i), 1).toInt());
        total += sizes.back();
    }
    const int length = (horizontal ? area.width() : area.height()) - handle * (count - 1);
    int at = 0;
    for (int i = 0; i < count; ++i) {
        const int extent = total > 0 ? length * sizes[static_cast<size_t>(i)] / total : 0;
        const QRect part = horizontal ? QRect(area.left() + at, area.top(), extent, area.height())
                                      : QRect(area.left(), area.top() + at, area.width(), extent);
        at += extent + handle;
        const QString type = store.value(key + QString("/split%1type").arg(i)).toString();
        // "_splitter_" marks a nested splitter, whose entries sit under key/splitN and are placed
        // within this part.
        if (type == "_splitter_")
            expectedPanes(store, key + QString("/split%1").arg(i), part, handle, out);
        else
            out.push_back({type, part});
    }
}

TEST(WholeWindowTest, FirstStartPaneWorkAndTheSaveQuestion)
{
    // Cleared because the App appends to the journal on every run.
    journal.clear();
    QString firstAnswer;
    QString secondAnswer;
    auto& steps = application->steps;
    steps.clear();
    steps.push_back([] {
        Window* const window = application->window;
        ASSERT_TRUE(window && window->isVisible());
        EXPECT_EQ(mainWidget(), window);
        EXPECT_EQ(shape(window->centralSplitter()), "H[View,V[Layers,Attributes,Output]]");
        const QStringList menus = menuTitles(window->menuBar());
        for (const char* title : {"File", "Edit", "Window", "Help"})
            EXPECT_TRUE(menus.contains(title)) << title << " in " << menus.join(" ").toStdString();
        QStringList toolbars;
        for (QToolBar* const toolbar : window->findChildren<QToolBar*>())
            toolbars << toolbar->windowTitle();
        EXPECT_TRUE(toolbars.contains("Mode")) << toolbars.join(" ").toStdString();
        EXPECT_TRUE(toolbars.contains("Renderer")) << toolbars.join(" ").toStdString();
        EXPECT_TRUE(window->windowTitle().endsWith(" - new file"));
    });
    steps.push_back([] {
        // Split the View with its splitter's orientation, then the middle of
        // three equal children: the split pane and its new neighbour share its third.
        pane(0)->splitHorizontal();
        QSplitter* const central = application->window->centralSplitter();
        EXPECT_EQ(shape(central), "H[View,View,V[Layers,Attributes,Output]]");
        central->setSizes({300, 300, 300});
        pane(1)->splitHorizontal();
        EXPECT_EQ(shape(central), "H[View,View,View,V[Layers,Attributes,Output]]");
        // The middle child of 300 is shared as 150 and 150, so against the smallest size of 150
        // the ratio is {2, 1, 1, 2}.
        EXPECT_EQ(ratio(central->sizes()), QList<int>({2, 1, 1, 2}));
        // Deleting one of the three Views brings back the two-View shape that the next step
        // checks.
        pane(2)->deletePane();
    });
    steps.push_back([] {
        // Split across the column's orientation nests; deleting one moves the other up.
        EXPECT_EQ(shape(application->window->centralSplitter()), "H[View,View,V[Layers,Attributes,Output]]");
        // Panes are counted in tree order (View, View, Layers, Attributes, Output), so pane 3 is
        // Attributes.
        pane(3)->splitHorizontal();
        EXPECT_EQ(shape(application->window->centralSplitter()),
                  "H[View,View,V[Layers,H[Attributes,Attributes],Output]]");
        EXPECT_EQ(splitterOf(pane(3))->sizes(), splitterOf(pane(4))->sizes());
        pane(4)->deletePane();
    });
    steps.push_back([] {
        EXPECT_EQ(shape(application->window->centralSplitter()), "H[View,View,V[Layers,Attributes,Output]]");
        PaneContents* const attributes = pane(3);
        // Maximizing hides the panes of the column, which the title lists in brackets; a second
        // call restores them and the plain title.
        attributes->maximizePane();
        EXPECT_FALSE(pane(2)->isVisible());
        EXPECT_FALSE(pane(4)->isVisible());
        EXPECT_TRUE(pane(0)->isVisible() && pane(1)->isVisible()) << "View panes are of another type";
        EXPECT_EQ(attributes->title()->text(), "<html><b>Attributes</b> (Layers, Output)");
        attributes->maximizePane();
        EXPECT_TRUE(pane(2)->isVisible() && pane(4)->isVisible());
        EXPECT_EQ(attributes->title()->text(), "Attributes");
        // Changes the type in place, leaving the tree's shape as it was.
        pane(1)->setType(application->window->type("Output"));
        EXPECT_EQ(shape(application->window->centralSplitter()), "H[View,Output,V[Layers,Attributes,Output]]");
    });
    steps.push_back([&firstAnswer] {
        // The first close meets the modified document and is answered with Cancel, so the window
        // stays open and no layout is stored.
        modifyDocument();
        answerNextBox(QMessageBox::Cancel, &firstAnswer);
        application->window->close();
        EXPECT_TRUE(application->window->isVisible()) << "Cancel keeps the window";
        EXPECT_FALSE(openSettings()->contains("/MainWindow/splits")) << "a refused close writes nothing";
    });
    steps.push_back([&secondAnswer] {
        // No discards the changes, so the window closes, the layout is stored and the loop ends.
        answerNextBox(QMessageBox::No, &secondAnswer);
        application->window->close();
    });

    EXPECT_EQ(application->run(), 0);
    EXPECT_EQ(firstAnswer, "Save changes to new file?");
    EXPECT_EQ(secondAnswer, "Save changes to new file?");
    // "loop ended" comes first because the document, the window and the renderer are all shut down
    // after eventLoop returns.
    const std::vector<std::string> order = {"loop ended", "document closed", "window deleted", "renderer down"};
    EXPECT_EQ(journal, order);

    std::unique_ptr<QSettings> store = openSettings();
    // The stored layout mirrors the final tree: View and Output at the top level and a vertical
    // splitter of three panes as the third entry.
    EXPECT_EQ(store->value("/MainWindow/splits").toInt(), 3);
    EXPECT_TRUE(store->value("/MainWindow/splitdir").toBool());
    EXPECT_EQ(store->value("/MainWindow/split0type").toString(), "View");
    EXPECT_EQ(store->value("/MainWindow/split1type").toString(), "Output");
    EXPECT_EQ(store->value("/MainWindow/split2type").toString(), "_splitter_");
    EXPECT_FALSE(store->value("/MainWindow/split2/splitdir").toBool());
    EXPECT_EQ(store->value("/MainWindow/split2/splits").toInt(), 3);
    EXPECT_EQ(store->value("/MainWindow/split2/split1type").toString(), "Attributes");
}

TEST(WholeWindowTest, RestartRebuildsTheTreeWhereTheLayoutSays)
{
    journal.clear();
    QString storedShape;
    auto& steps = application->steps;
    steps.clear();
    // An empty first step gives the window one tick to show and paint before the screenshot.
    steps.push_back([] {});
    steps.push_back([] {
        Window* const window = application->window;
        ASSERT_TRUE(window);
        EXPECT_EQ(shape(window->centralSplitter()), "H[View,Output,V[Layers,Attributes,Output]]");

        QSplitter* const central = window->centralSplitter();
        // The grab is saved in the working directory and read back, so the checked image stays on
        // disk for inspection.
        const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
        const QString file = QDir::current().filePath("whole-window.png");
        ASSERT_TRUE(shot.save(file));
        const QImage saved(file);
        ASSERT_FALSE(saved.isNull());

        std::unique_ptr<QSettings> store = openSettings();
        std::vector<ExpectedPane> panes;
        // Works out where the stored layout should put each of the five panes at the splitter's
        // current size.
        expectedPanes(*store, "/MainWindow", QRect(QPoint(0, 0), central->size()), central->handleWidth(), panes);
        ASSERT_EQ(panes.size(), 5u);
        const QPoint origin = central->mapTo(window, QPoint(0, 0));
        for (const ExpectedPane& expected : panes) {
            // Below the title bar, in the middle of where the layout puts the pane.
            const QPoint at = origin + expected.rect.center() + QPoint(0, 8);
            // Points are logical coordinates; devicePixelRatio scales them to the image's pixels.
            const QColor seen = saved.pixelColor(at * saved.devicePixelRatio());
            EXPECT_EQ(seen.rgb(), paneColours.at(expected.type).rgb())
                << expected.type.toStdString() << " at " << at.x() << "," << at.y();
        }
    });
    steps.push_back([] { application->window->close(); });

    EXPECT_EQ(application->run(), 0);
    const std::vector<std::string> order = {"loop ended", "document closed", "window deleted", "renderer down"};
    EXPECT_EQ(journal, order) << "closing an unmodified document asks nothing";
}

TEST(WholeWindowTest, CorruptStoredLayoutStartsWithTheDefault)
{
    {
        // Writes values that cannot be used: a non-numeric count, a negative nested count, a
        // non-numeric width and a huge window count. The inner scope destroys the QSettings, which
        // writes them before the run.
        std::unique_ptr<QSettings> store = openSettings();
        store->setValue("/MainWindow/splits", "many");
        store->setValue("/MainWindow/split0type", "_splitter_");
        store->setValue("/MainWindow/split0/splits", -3);
        store->setValue("/MainWindow/w", "wide");
        store->setValue("/MainWindow/kids", 100000);
    }
    journal.clear();
    auto& steps = application->steps;
    steps.clear();
    steps.push_back([] {
        Window* const window = application->window;
        ASSERT_TRUE(window && window->isVisible());
        EXPECT_EQ(shape(window->centralSplitter()), "H[View,V[Layers,Attributes,Output]]");
        EXPECT_GT(window->width(), 100);
        int windows = 0;
        for (QWidget* const top : QApplication::topLevelWidgets())
            windows += qobject_cast<MainWindow*>(top) && top->isVisible() ? 1 : 0;
        // The stored 100000 must not turn into that many windows.
        EXPECT_LE(windows, 65) << "the number of stored windows is bounded";
        window->close();
    });
    EXPECT_EQ(application->run(), 0);
    EXPECT_EQ(journal.back(), "renderer down");
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    // These are static because Qt requires argc and argv to stay valid for the application's life.
    static char* arguments[] = {argv[0], const_cast<char*>("new"), nullptr};
    static int count = 2;
    App app(count, arguments);
    application = &app;
    RendererHooks hooks;
    // Records "renderer down", which every test expects as the journal's last entry.
    hooks.shutdown = [] { journal.push_back("renderer down"); };
    setRendererHooks(hooks);
    return RUN_ALL_TESTS();
}
