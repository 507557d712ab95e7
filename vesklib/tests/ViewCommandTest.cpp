// View commands made from renderer view parameters, the handler that writes
// them into the document or the view, and the tessellation chooser.
#include "vesklib/commands/FrameworkCommands.h"
#include "vesklib/commands/TesselationCommand.h"
#include "vesklib/commands/ViewCommand.h"
#include "vesklib/commands/ViewCommandHandler.h"
#include "vesklib/docs/LumDoc.h"
#include "vesklib/docs/VeskView.h"
#include "vesklib/output/OKDialog.h"

#include "scene/lum/LumParameter.h"
#include "scene/mesh/TessFactory.h"
#include "scene/model/AttrChunk.h"
#include "scene/model/RootChunk.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>

#include <memory>

namespace {

using ViewBool = TypedViewParameter<BoolLumParameter>;
using ViewEnum = TypedViewParameter<EnumLumParameter>;
using ViewNum = TypedViewParameter<NumLumParameter>;

// Null-terminated choices; the combo test expects three entries, with "b" at index 1.
const char* const abc[] = {"a", "b", "c", nullptr};

// As the tests show, mode 0 writes into the document with undo, mode 1 into the view's chunk
// without undo, and mode 2 produces no command.
std::unique_ptr<ViewBool> flag(const char* name, int mode, const char* group = "", const char* label = "",
                               const char* key = "")
{
    return std::make_unique<ViewBool>(BoolLumParameter(name, group, label), mode, "", key);
}

// Numeric view parameters with mode 1. Those sharing a group, such as light_setup, are expected to
// merge into one command named from the group ("Light Setup").
std::unique_ptr<ViewNum> number(const char* name, const char* group)
{
    return std::make_unique<ViewNum>(NumLumParameter(name, 0, 1, 2, false, group, ""), 1, "", "");
}

// A shown view whose owner is always active.
struct AlwaysActive : ActiveThing {
    // Always true, so whether a view is active depends only on its being shown; hiding the view
    // disables the commands.
    bool isActive() const override { return true; }
};

class TestView : public TypedVeskView<LumDoc, QWidget> {
public:
    TestView(ActiveThing* owner, LumDoc* document) : TypedVeskView(nullptr, owner, document) {}
    // A no-op, because these tests read attributes directly rather than through view updates.
    void update(const EditType&, void*) override {}
};

// Names are display names, taken from the label or made from the parameter name, such as blur_mode
// to "Blur Mode"; the function returns null when none matches.
ViewCommand* commandNamed(const std::string& name)
{
    for (ViewCommand* const command : viewCommands())
        if (command->name() == name)
            return command;
    return nullptr;
}

TEST(ViewCommandTest, GroupsAndNamesGiveOneCommandEach)
{
    auto first = flag("wire", 0);
    auto second = flag("wire", 0, "", "Wireframe");
    auto hidden = flag("secret", 2);
    auto plain = std::make_unique<BoolLumParameter>("plain", "", "");
    auto gamma = number("gamma", "light_setup");
    auto level = number("level", "light_setup");
    auto mode = std::make_unique<ViewEnum>(EnumLumParameter("blur_mode", abc, "", ""), 0, "", "");
    // Two renderer lists. Of the seven entries, secret (mode 2) and plain (not a view parameter)
    // give nothing, the two wire entries merge into Wireframe, and gamma and level merge into
    // Light Setup, which leaves three commands.
    makeViewCommands({{first.get(), hidden.get(), plain.get(), gamma.get()}, {second.get(), level.get(), mode.get()}});

    ASSERT_EQ(viewCommands().size(), 3u);
    ViewCommand* const wire = commandNamed("Wireframe");
    ASSERT_TRUE(wire);
    ASSERT_EQ(wire->parameters().size(), 1u);
    EXPECT_EQ(wire->parameters().front(), second.get()) << "the later renderer's descriptor wins";
    ASSERT_EQ(wire->toolbar().path.size(), 2u);
    EXPECT_EQ(wire->toolbar().path[0].label, "Display");
    // Without a slashed label the command goes under "Display", in group "z".
    EXPECT_EQ(wire->toolbar().path[0].group, "z");

    ViewCommand* const light = commandNamed("Light Setup");
    ASSERT_TRUE(light);
    EXPECT_EQ(light->parameters().size(), 2u);
    // A group command opens a dialog instead of acting, while the single enum acts directly.
    EXPECT_FALSE(light->actsDirectly());
    ASSERT_TRUE(commandNamed("Blur Mode"));
    EXPECT_TRUE(commandNamed("Blur Mode")->actsDirectly());
}

TEST(ViewCommandTest, KeyAndSlashedLabelPlaceTheCommand)
{
    // The label "View/3:Grid" splits into the toolbar menu "View" and an item "Grid" in group "3";
    // "G" becomes the key.
    auto keyed = flag("grid", 0, "", "View/3:Grid", "G");
    makeViewCommands({{keyed.get()}});
    ASSERT_EQ(viewCommands().size(), 1u);
    const ViewCommand* const command = viewCommands().front();
    EXPECT_EQ(command->name(), "Grid");
    EXPECT_EQ(command->key(), QKeySequence("G"));
    ASSERT_EQ(command->toolbar().path.size(), 2u);
    EXPECT_EQ(command->toolbar().path[0].label, "View");
    EXPECT_EQ(command->toolbar().path[1].group, "3");
    EXPECT_EQ(command->toolbar().path[1].label, "Grid");
}

class HandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        document.newDocument();
        // The commands are rebuilt in each SetUp from a single renderer list, which gives Shadows,
        // Wire, Blur Mode and Light Setup.
        makeViewCommands({{docFlag.get(), viewFlag.get(), choice.get(), gamma.get(), level.get()}});
        view = std::make_unique<TestView>(&owner, &document);
        view->show();
        handler = std::make_unique<ViewCommandHandler>(view.get(), &document);
    }
    // Resets the dialog factory so that one test's factory does not leak into later tests.
    void TearDown() override { setViewCommandDialogFactory({}); }

    // An unset attribute gives an empty StringToken, which the tests compare against to mean
    // "off".
    StringToken rootValue(const char* name) const { return document.root()->getStringAttr(name); }

    std::unique_ptr<ViewBool> docFlag = flag("shadows", 0);
    std::unique_ptr<ViewBool> viewFlag = flag("wire", 1);
    std::unique_ptr<ViewEnum> choice =
        std::make_unique<ViewEnum>(EnumLumParameter("blur_mode", abc, "", ""), 0, "", "");
    std::unique_ptr<ViewNum> gamma = number("gamma", "light_setup");
    std::unique_ptr<ViewNum> level = number("level", "light_setup");
    AlwaysActive owner;
    LumDoc document;
    std::unique_ptr<TestView> view;
    std::unique_ptr<ViewCommandHandler> handler;
};

TEST_F(HandlerTest, DocumentFlagTogglesWithUndoAndViewFlagWithout)
{
    ViewCommand* const shadows = commandNamed("Shadows");
    ASSERT_TRUE(shadows);
    shadows->doCommand();
    // Toggling on stores "true", and toggling off removes the attribute. Each toggle is its own
    // undo group, so undo restores "true".
    EXPECT_EQ(rootValue("shadows").text(), "true");
    EXPECT_EQ(shadows->getState().checked, 1);
    shadows->doCommand();
    EXPECT_EQ(rootValue("shadows"), StringToken());
    EXPECT_EQ(document.undoStack().groupCount(), 2);
    document.undo();
    EXPECT_EQ(rootValue("shadows").text(), "true");

    ViewCommand* const wire = commandNamed("Wire");
    ASSERT_TRUE(wire);
    wire->doCommand();
    // The view flag lands on the handler's chunk rather than the root.
    EXPECT_EQ(handler->chunk()->getStringAttr("wire").text(), "true");
    EXPECT_EQ(rootValue("wire"), StringToken());
    EXPECT_EQ(wire->getState().checked, 1);
    EXPECT_EQ(document.undoStack().groupCount(), 1) << "a view setting leaves no undo step";
}

TEST_F(HandlerTest, EnumComboWritesChoiceAndShowsStoredValue)
{
    ViewCommand* const mode = commandNamed("Blur Mode");
    ASSERT_TRUE(mode);
    QToolBar toolbar;
    auto* const combo = qobject_cast<QComboBox*>(mode->addToToolbar("Blur Mode", &toolbar));
    ASSERT_TRUE(combo);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(1), "b");
    EXPECT_EQ(combo->maxVisibleItems(), 23);

    // Writes the text of choice 1, "b", into the root attribute.
    mode->comboActivated(1);
    EXPECT_EQ(rootValue("blur_mode").text(), "b");
    mode->updateToolbarItem(&toolbar, combo, mode->getState());
    EXPECT_EQ(combo->currentIndex(), 1);

    // The attribute is set to a value that is not among the choices, so the combo falls back to
    // index 0.
    document.root()->setStringAttr("blur_mode", "zzz", true);
    mode->updateToolbarItem(&toolbar, combo, mode->getState());
    EXPECT_EQ(combo->currentIndex(), 0) << "a value outside the choices shows the first";
}

TEST_F(HandlerTest, CommandsReachOnlyTheActiveViewAndNothingWithoutOne)
{
    ViewCommand* const shadows = commandNamed("Shadows");
    // Hiding the view leaves no active view, so the command is disabled and doCommand writes
    // nothing.
    view->hide();
    EXPECT_FALSE(shadows->getState().enabled);
    shadows->doCommand();
    EXPECT_EQ(rootValue("shadows"), StringToken());
}

TEST_F(HandlerTest, GroupOpensOneDialogAndASecondPressRaisesIt)
{
    int made = 0;
    // The factory is called once for each dialog opened. Its widget is parented to the OKDialog,
    // so it goes when the dialog is deleted.
    setViewCommandDialogFactory([&made](OKDialog* owner, LumDoc*, ViewCommand* command, Chunk* root, Chunk* chunk) {
        ++made;
        EXPECT_EQ(command->parameters().size(), 2u);
        EXPECT_TRUE(root);
        EXPECT_TRUE(chunk);
        return new QLabel("settings", owner);
    });
    ViewCommand* const light = commandNamed("Light Setup");
    ASSERT_TRUE(light);
    light->doCommand();
    // The second press raises the open dialog and does not call the factory again.
    light->doCommand();
    EXPECT_EQ(made, 1);
    auto dialogs = view->findChildren<OKDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs.front()->windowTitle(), "Light Setup");
    EXPECT_TRUE(dialogs.front()->isVisible());

    // Cancel schedules the dialog for deferred deletion. Sending DeferredDelete events destroys it
    // now, so the next press has to build a new one.
    dialogs.front()->cancelButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view->findChildren<OKDialog*>().isEmpty());
    light->doCommand();
    EXPECT_EQ(made, 2);
}

TEST(TesselationCommandTest, StepsStopAtTheEndsAndTheComboAlwaysSelects)
{
    // At least two choosers are needed so that last - 1 is a valid index.
    TessFactory* const factory = tessFactory();
    ASSERT_GE(factory->chooserCount(), 2) << "the scene model registers its choosers";
    TesselationCommand* const command = FrameworkCommands::tesselation();
    int changes = 0;
    QObject::connect(command, &TesselationCommand::changed, [&changes] { ++changes; });
    const int last = factory->chooserCount() - 1;

    EXPECT_FALSE(command->getState().enabled) << "no scene document";
    // The combo works without a document; only the up and down keys need one.
    command->comboActivated(last);
    EXPECT_EQ(factory->currentChooser(), last);
    {
        // While this LumDoc lives the command is enabled, and leaving the scope destroys it again.
        LumDoc document;
        EXPECT_TRUE(command->getState().enabled);
        // At the last chooser, up stays put. Likewise down at 0 stays at 0.
        FrameworkCommands::tesselationUp()->doCommand();
        EXPECT_EQ(factory->currentChooser(), last);
        FrameworkCommands::tesselationDown()->doCommand();
        EXPECT_EQ(factory->currentChooser(), last - 1);
        command->select(0);
        FrameworkCommands::tesselationDown()->doCommand();
        EXPECT_EQ(factory->currentChooser(), 0);
    }
    FrameworkCommands::tesselationUp()->doCommand();
    EXPECT_EQ(factory->currentChooser(), 0) << "the keys need a document";
    // The three changes are comboActivated(last), the step down to last - 1 and select(0). Steps
    // that hit an end or lack a document emit nothing.
    EXPECT_EQ(changes, 3);

    QToolBar toolbar;
    auto* const combo = qobject_cast<QComboBox*>(command->addToToolbar("", &toolbar));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), factory->chooserCount());
    // A state with enabled false disables the combo.
    command->updateToolbarItem(&toolbar, combo, CommandState{false, 0});
    EXPECT_FALSE(combo->isEnabled());
}

} // namespace
