// The window commands in the framework's interpreters.
#include "WindowTestSupport.h"

#include "vesklib/app/InterpreterFactory.h"
#include "vesklib/app/MainWidget.h"

#include "malvor/StatementList.h"

#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Checks that the framework's interpreter offers all four window commands in the gui category. It
// also checks that a script's MessageBox is parented to the widget given to setMainWidget.
TEST(FrameworkInterpreter, OffersTheWindowCommandsWithTheMainWindowAsParent) {
    const std::unique_ptr<Malvor> malvor = createInterpreter();
    ASSERT_NE(malvor, nullptr);
    for (const char* keyword : {"ViewHTML", "TreeView", "MessageBox", "FileSelector"}) {
        const WitnessInfo* const info = malvor->findWitness(StringToken(keyword));
        ASSERT_NE(info, nullptr) << keyword;
        EXPECT_EQ(info->category, "gui") << keyword;
    }

    QWidget mainWindow;
    setMainWidget(&mainWindow);
    QWidget* parent = nullptr;
    // The handler records the modal's parent and clicks Yes, so the box closes without a user.
    windowtest::ModalHandler handler([&](QWidget* modal) {
        parent = modal->parentWidget();
        if (auto* const box = qobject_cast<QMessageBox*>(modal))
            box->button(QMessageBox::Yes)->click();
    });
    const std::unique_ptr<StatementList> program =
        malvor->compile("", "$answer = MessageBox(really, button1=yes, button2=no)", "test");
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(malvor->run(program.get()));
    // Cleared before mainWindow leaves scope, so later dialogs are not parented to a destroyed
    // widget.
    setMainWidget(nullptr);
    EXPECT_EQ(handler.handled(), 1);
    EXPECT_EQ(parent, &mainWindow);
    // The answer is the caller's button1 text, "yes".
    EXPECT_EQ(malvor->variables.getString(StringToken("answer"), ""), "yes");
}

}  // namespace
