// Window commands where no Qt application exists, as in the malvor program:
// each call makes its own and deletes it afterwards.
#include "WindowTestSupport.h"

#include "malvor/witness/window/GuiAppGuard.h"

#include <QApplication>
#include <QFont>
#include <QStyle>

#include <gtest/gtest.h>

namespace {

struct SeenApplication {
    QString style;
    QFont font;
    int count = 0;
};
SeenApplication seen;

// Runs in every new application: notes its look and closes the command's
// window once it shows.
void watchNewApplication() {
    ++seen.count;
    auto* const timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [] {
        QWidget* const modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        seen.style = QApplication::style()->name();
        seen.font = QApplication::font();
        modal->close();
    });
    timer->start(5);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(watchNewApplication)

namespace {

TEST(OwnApplication, EachCallMakesAnApplicationAndDeletesIt) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    windowtest::WindowSession session;
    ASSERT_TRUE(session.run("$first = MessageBox(one)\n$second = MessageBox(two, button1=cancel)")) << session.text();
    EXPECT_EQ(seen.count, 2);
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(session.variable("first"), "ok");
    EXPECT_EQ(session.variable("second"), "cancel");
    EXPECT_EQ(seen.style.toLower(), "windows");
    EXPECT_EQ(seen.font.family(), "Helvetica");
    EXPECT_EQ(seen.font.pointSize(), 9);
}

TEST(OwnApplication, AnotherThreadGetsAScriptErrorNotAWindow) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    windowtest::WindowSession session;
    bool finished = false;
    std::thread worker([&] {
        finished = !session.run("MessageBox(hello)\n$after = reached");
    });
    worker.join();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(session.shows(noGuiApplicationMessage)) << session.text();
    EXPECT_EQ(session.variable("after"), "<unset>");
}

}  // namespace
