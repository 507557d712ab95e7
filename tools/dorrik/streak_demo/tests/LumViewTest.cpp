/*
 * Qt widget tests for how the view tracks held arrow keys and feeds them to its flight. A fixture
 * replaces the millisecond clock with a lambda reading the test's own `now`, so each tick advances
 * the flight by exactly the time a test adds. The window holds the view and a line edit, so focus
 * can be moved away and back. main creates the one QApplication these tests need.
 */
#include "view/LumView.h"
#include "view/MillisecondClock.h"

#include "scene/base/StringToken.h"
#include "scene/model/AttrChunk.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {


class LumViewKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda captures this, so the clock must be reset in TearDown before the fixture is
        // gone.
        setMillisecondClock([this] { return now; });
        window = std::make_unique<QWidget>();
        auto* const layout = new QVBoxLayout(window.get());
        view = new LumView(window.get(), nullptr, nullptr);
        other = new QLineEdit(window.get());
        layout->addWidget(view);
        layout->addWidget(other);
        window->show();
        window->activateWindow();
        // Tests that need real focus skip when the platform does not grant it.
        view->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The window, parent of the view and the line edit, is destroyed before the clock hook is
        // cleared.
        window.reset();
        setMillisecondClock({});
    }

    void key(QEvent::Type type, int code, bool autoRepeat = false)
    {
        QKeyEvent event(type, code, Qt::NoModifier, QString(), autoRepeat);
        // Sent straight to the view whatever has focus, so the last test shows the view itself
        // ignores keys while unfocused.
        QApplication::sendEvent(view, &event);
    }

    // Start time of the fake clock; tests move it forward by hand before each tick.
    int now = 5000;
    std::unique_ptr<QWidget> window;
    LumView* view = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(LumViewKeys, PressAndReleaseTrackTheArrowsAndRepeatsChangeNothing)
{
    if (!view->hasFocus())
        GTEST_SKIP() << "the platform gives no keyboard focus";
    key(QEvent::KeyPress, Qt::Key_Up);
    key(QEvent::KeyPress, Qt::Key_Left);
    EXPECT_TRUE(view->heldKeys().up);
    EXPECT_TRUE(view->heldKeys().left);
    // A repeated release (and press) of a held key keeps it held.
    key(QEvent::KeyRelease, Qt::Key_Up, true);
    // Auto-repeated events, release or press, leave the held state as it was.
    key(QEvent::KeyPress, Qt::Key_Up, true);
    EXPECT_TRUE(view->heldKeys().up);
    key(QEvent::KeyRelease, Qt::Key_Up);
    EXPECT_FALSE(view->heldKeys().up);
    EXPECT_TRUE(view->heldKeys().left);

    // The flight follows the clock: 10 ms turning left.
    now += 10;
    view->tick();
    EXPECT_GT(view->flight().turnRate, 0.0f);
    // With Left held for 10 ms the tick turns the flight and records the fake time as its last
    // tick.
    EXPECT_EQ(view->flight().lastTick, now);
}

TEST_F(LumViewKeys, FocusLossClearsHeldKeysAndTheFlightDriftsOn)
{
    if (!view->hasFocus())
        GTEST_SKIP() << "the platform gives no keyboard focus";
    key(QEvent::KeyPress, Qt::Key_Up);
    now += 100;
    view->tick();
    const float speed = view->flight().speed;
    EXPECT_GT(speed, 0.0f);
    other->setFocus();
    QApplication::processEvents();
    // Losing focus clears held keys, since their release will go to another widget.
    EXPECT_FALSE(view->heldKeys().up);
    // Coming back does not bring the key back: its release went elsewhere.
    view->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(view->heldKeys().up);
    now += 20;
    view->tick();
    // With no key held, 20 ms of damping lowers the speed without stopping the flight.
    EXPECT_LT(view->flight().speed, speed);
    EXPECT_GT(view->flight().speed, 0.0f);
}

TEST_F(LumViewKeys, KeysPressedWithoutFocusHaveNoEffect)
{
    other->setFocus();
    QApplication::processEvents();
    key(QEvent::KeyPress, Qt::Key_Up);
    EXPECT_FALSE(view->heldKeys().up);
    now += 50;
    view->tick();
    // The press was ignored, so 50 ms of ticks leave the flight at rest.
    EXPECT_EQ(view->flight().speed, 0.0f);
}

} // namespace

// The application lives for the whole run, and goes before the statics.
int main(int argc, char** argv)
{
    // Created before InitGoogleTest so Qt takes its own options out of argc and argv first.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
