// Main window: the stored window set, the close question, new windows and
// the status bar.
#include "vesklib/panes/PaneContents.h"
#include "vesklib/panes/PaneManager.h"
#include "vesklib/panes/PaneSplitter.h"
#include "vesklib/panes/PaneTree.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>

#include <climits>

namespace {

// The fixture points user-scope QSettings at a fresh temporary directory and clears the store, so
// each test starts with no saved window set.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // QSettings::setPath only affects QSettings objects made after it, so it must run before
        // the clear below and before any window reads its settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings(QSettings::UserScope, "Orvane", MainWindow::settingsProduct()).clear();
    }
    // Each call opens a new QSettings object on the redirected path, so a read after the window
    // has written sees the stored values.
    QSettings store() { return QSettings(QSettings::UserScope, "Orvane", MainWindow::settingsProduct()); }
    QTemporaryDir dir;
};

// A refused close returns false and writes nothing. An accepted close stores the kid count, each
// kid's geometry and its splits, and a new root rebuilt from that store shows them again.
TEST_F(WindowTest, ClosingWritesWindowSetUnlessRefused)
{
    auto* root = new PaneManager;
    // The root deletes itself on a successful close. The posted DeferredDelete is run before the
    // store is read, so the root is gone by the time the stored values are checked.
    root->setAttribute(Qt::WA_DeleteOnClose);
    root->setupPanes(root->centralSplitter());
    root->newWindow();
    root->newWindow();
    ASSERT_EQ(root->kids().size(), 2u);
    root->kids()[1]->resize(640, 480);

    bool refuse = true;
    // The listener vetoes through the bool pointer only while refuse is set. The first close()
    // therefore fails and leaves the "kids" key absent.
    QObject::connect(root, &MainWindow::closeQuery, [&refuse](bool* mayClose) {
        if (refuse)
            *mayClose = false;
    });
    EXPECT_FALSE(root->close());
    EXPECT_FALSE(store().contains("/MainWindow/kids"));

    refuse = false;
    EXPECT_TRUE(root->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QSettings s = store();
    EXPECT_EQ(s.value("/MainWindow/kids").toInt(), 2);
    EXPECT_EQ(s.value("/MainWindow/kid1/w").toInt(), 640);
    EXPECT_EQ(s.value("/MainWindow/kid0/splits").toInt(), 1);

    // The next start shows both kids, then the root.
    PaneManager again;
    // showRestored reads the set back: two kids, a visible root, and a single pane in the first
    // kid.
    again.showRestored();
    EXPECT_EQ(again.kids().size(), 2u);
    EXPECT_TRUE(again.isVisible());
    EXPECT_EQ(PaneTree::countPanes(again.kids()[0]->centralWidget()), 1);
}

// newWindow called on a kid adds the new window to the root's kids, not the kid's. It gets the
// root as parentWindow, an 800x600 size and one pane.
TEST_F(WindowTest, NewWindowFromKidIsMadeByRoot)
{
    PaneManager root;
    root.newWindow();
    ASSERT_EQ(root.kids().size(), 1u);
    root.kids()[0]->newWindow();
    ASSERT_EQ(root.kids().size(), 2u);
    MainWindow* made = root.kids()[1];
    EXPECT_EQ(made->parentWindow(), &root);
    EXPECT_EQ(made->size(), QSize(800, 600));
    EXPECT_EQ(PaneTree::countPanes(made->centralWidget()), 1);
}

// A blank statusMessage still sets the label but leaves the bar's temporary "flash" in place, and
// a blank tempStatusMessage does not replace it. Only the non-blank "ready" clears the temporary
// message.
TEST_F(WindowTest, BlankStatusTexts)
{
    PaneManager root;
    root.statusBar()->showMessage("flash");
    root.statusMessage("   ");
    EXPECT_EQ(root.statusLabel()->text(), "   ");
    EXPECT_EQ(root.statusBar()->currentMessage(), "flash");
    root.tempStatusMessage("  ");
    EXPECT_EQ(root.statusBar()->currentMessage(), "flash");
    root.statusMessage("ready");
    EXPECT_TRUE(root.statusBar()->currentMessage().isEmpty());
}

// The stored width is 500 wider than the available area. It is cut to the area width, and x=50
// then cannot fit, so the window moves to area.left.
TEST_F(WindowTest, StoredGeometryIsFittedIntoTheScreen)
{
    QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QSettings s = store();
    s.setValue("/W/x", 50);
    s.setValue("/W/y", 10);
    s.setValue("/W/w", area.width() + 500);
    s.setValue("/W/h", 100);
    s.setValue("/W/maximized", false);
    PaneManager root;
    root.loadSettings(s, "/W");
    EXPECT_EQ(root.width(), area.width());
    EXPECT_EQ(root.pos().x(), area.left());
    EXPECT_EQ(PaneTree::countPanes(root.centralWidget()), 1);
}

// A maximized window stores the size it has, so closing and opening it again
// does not shrink the window a sixteenth each time.
TEST_F(WindowTest, AMaximizedWindowKeepsItsStoredSizeFromStartToStart)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QSettings s = store();
    s.setValue("/W/x", area.left());
    s.setValue("/W/y", area.top());
    s.setValue("/W/w", area.width());
    s.setValue("/W/h", area.height());
    s.setValue("/W/maximized", true);
    QSize first;
    // Three loads and saves in a row. Each stored size must equal the first and stay above 15/16
    // of the area; for a 1920-wide area that bound is 1800.
    for (int start = 0; start < 3; ++start) {
        PaneManager root;
        root.loadSettings(s, "/W");
        QCoreApplication::processEvents();
        ASSERT_TRUE(root.isMaximized());
        root.saveSettings(s, "/W");
        const QSize stored(s.value("/W/w").toInt(), s.value("/W/h").toInt());
        if (start == 0)
            first = stored;
        // The window's frame may take a few pixels of the screen, never a sixteenth.
        EXPECT_GT(stored.width(), area.width() * 15 / 16) << "start " << start;
        EXPECT_GT(stored.height(), area.height() * 15 / 16) << "start " << start;
        EXPECT_EQ(stored, first) << "start " << start;
        EXPECT_TRUE(s.value("/W/maximized").toBool());
    }
}

// Stored numbers near the int limits are bounded before any offset is
// added to them; the window still lands on the screen.
TEST_F(WindowTest, StoredGeometryNearTheIntLimitsIsBounded)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Both states are checked. x=INT_MAX-10 with w=INT_MAX would overflow if added unbounded, and
    // h=INT_MIN is negative; the window must still fit the area width and touch the area.
    for (const bool maximized : {false, true}) {
        QSettings s = store();
        s.setValue("/W/x", INT_MAX - 10);
        s.setValue("/W/y", INT_MAX);
        s.setValue("/W/w", INT_MAX);
        s.setValue("/W/h", INT_MIN);
        s.setValue("/W/maximized", maximized);
        PaneManager root;
        root.loadSettings(s, "/W");
        EXPECT_LE(root.width(), area.width());
        // On failure the frame's x is streamed to show where the window landed.
        EXPECT_TRUE(area.intersects(root.frameGeometry())) << root.frameGeometry().x();
    }
}

} // namespace
