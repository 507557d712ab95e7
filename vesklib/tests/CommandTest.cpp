// Commands, the command set, menu paths, menu trees and mnemonics, proxies.
#include "vesklib/commands/Command.h"
#include "vesklib/commands/CommandProxy.h"
#include "vesklib/commands/MenuTree.h"
#include "vesklib/docs/ActiveProxy.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>

namespace {

// Collects the label of each node of one level, in order, so a whole level can be compared with
// one vector.
std::vector<std::string> labelsOf(const MenuTree& level)
{
    std::vector<std::string> labels;
    for (const MenuNode& node : level)
        labels.push_back(node.element.label);
    return labels;
}

// Builds one flat level from raw texts: each node gets a null command, isSubmenu false and no
// kids, so the sorting tests depend only on the parsed group, order and label.
MenuTree leaves(std::initializer_list<const char*> elements)
{
    MenuTree level;
    for (const char* const element : elements)
        level.push_back(MenuNode{MenuPathElement(element), nullptr, false, {}});
    return level;
}

} // namespace

TEST(MenuPath, ElementsSplitIntoGroupOrderAndLabel)
{
    struct Case {
        const char* text;
        const char* group;
        const char* order;
        const char* label;
    };
    // The text before ":" is the group and the text before ";" is the order, so "1:Mode" gives
    // group 1 and label Mode. A text with neither mark, such as one holding "&" and a tab, stays
    // whole as the label, and an empty text gives three empty parts.
    const Case cases[] = {
        {"1:Mode", "1", "", "Mode"},
        {"1;Node Mode", "", "1", "Node Mode"},
        {"z:Exit", "z", "", "Exit"},
        {"\x07:2;Open...", "\x07", "2", "Open..."},
        {"a;b:c", "a;b", "", "c"}, // ";" before ":" lands in the group
        {"&Save\tCtrl+S", "", "", "&Save\tCtrl+S"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const MenuPathElement element(c.text);
        EXPECT_EQ(element.group, c.group) << c.text;
        EXPECT_EQ(element.order, c.order) << c.text;
        EXPECT_EQ(element.label, c.label) << c.text;
    }
}

TEST(MenuPath, PathsCutAtEverySlashButATrailingOne)
{
    // A null pointer and an empty string both give an empty path. A trailing slash adds no
    // element, but a doubled slash leaves an empty element between its two neighbours.
    EXPECT_TRUE(parsePath(nullptr).empty());
    EXPECT_TRUE(parsePath("").empty());
    EXPECT_EQ(parsePath("A/b").size(), 2u);
    EXPECT_EQ(parsePath("A/").size(), 1u);
    const MenuPath gap = parsePath("A//b");
    ASSERT_EQ(gap.size(), 3u);
    EXPECT_EQ(gap[1].label, "");
    // The sort key drops the "&" mark and joins group, ":", order, ";" and label, so a bare label
    // still carries both separators, as in ":;Label".
    EXPECT_EQ(sortKey(MenuPathElement("g:o;&Label")), "g:o;Label");
    EXPECT_EQ(sortKey(MenuPathElement("Label")), ":;Label");
}

TEST(MenuTree, SharedFirstLabelsMakeOneSubmenuAndLeavesNeverMerge)
{
    MenuTree tree;
    // Two paths with the same first label share one submenu node, and its kids keep insertion
    // order.
    insertIntoMenuTree(tree, nullptr, parsePath("A/b"));
    insertIntoMenuTree(tree, nullptr, parsePath("A/c"));
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(labelsOf(tree[0].kids), (std::vector<std::string>{"b", "c"}));

    MenuTree mixed;
    insertIntoMenuTree(mixed, nullptr, parsePath("A"));
    insertIntoMenuTree(mixed, nullptr, parsePath("A/b"));
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_FALSE(mixed[0].isSubmenu);
    EXPECT_TRUE(mixed[1].isSubmenu);

    // The submenu takes a non-empty group from the path merged last; a
    // path without prefixes leaves it alone.
    MenuTree file;
    insertIntoMenuTree(file, nullptr, parsePath("\x07:File/\x07:1;New"));
    insertIntoMenuTree(file, nullptr, parsePath("File/z:Exit"));
    ASSERT_EQ(file.size(), 1u);
    EXPECT_EQ(file[0].element.group, "\x07");
    // The path merged here carries an order as well as a group, and the submenu takes both.
    insertIntoMenuTree(file, nullptr, parsePath("b:f;File/x"));
    EXPECT_EQ(file[0].element.group, "b");
    EXPECT_EQ(file[0].element.order, "f");
}

TEST(MenuTree, SortingPutsControlGroupsFirstAndZLast)
{
    // Compared by their sort keys, the two groups made of control characters come first and group
    // "1" next. The entries with no group follow, because ":" sorts after "1" and before "z".
    // Among those, Window's empty order comes before orders "a" and "b", and order "a" puts Banana
    // before apple regardless of case.
    MenuTree level = leaves({"z:Help", "Window", "\x08:Edit", "\x07:File", "1:Mode", "b;apple", "a;Banana"});
    sortMenuNodes(level);
    EXPECT_EQ(labelsOf(level),
              (std::vector<std::string>{"File", "Edit", "Mode", "Window", "Banana", "apple", "Help"}));
}

TEST(MenuTree, MnemonicsTakeMarkedThenWordStartThenAnyLetter)
{
    struct Case {
        std::vector<const char*> in;
        std::vector<std::string> out;
    };
    // "&File" keeps its mark. "&Fold" loses F to it and, having one word, takes its first free
    // letter, o. "Format" finds F and o taken and takes r. In "Save As..." the start of the second
    // word is used once S is taken.
    const Case cases[] = {
        {{"&File", "&Fold", "Format"}, {"&File", "F&old", "Fo&rmat"}},
        {{"Edit", "Window", "Help"}, {"&Edit", "&Window", "&Help"}},
        {{"Save", "Save As..."}, {"&Save", "Save &As..."}},
        {{"1 2", "x&"}, {"1 2", "x&"}}, // digits never; a trailing "&" is kept
        {{"&1abc"}, {"1&abc"}}, // a mark before a digit goes, then pass 3 finds a
    };
    for (const Case& c : cases) {
        MenuTree level;
        for (const char* const label : c.in)
            level.push_back(MenuNode{MenuPathElement(label), nullptr, false, {}});
        assignMnemonics(level);
        EXPECT_EQ(labelsOf(level), c.out);
    }
}

TEST(Command, KeyTextQuotesSingleSymbols)
{
    // A key with a modifier, and keys named by letters or words, come back plain; only a lone
    // symbol key is wrapped in single quotes.
    EXPECT_EQ(keyText(QKeySequence(Qt::CTRL | Qt::Key_BracketRight)), QStringLiteral("Ctrl+]"));
    EXPECT_EQ(keyText(QKeySequence(Qt::Key_BracketRight)), QStringLiteral("']'"));
    EXPECT_EQ(keyText(QKeySequence(Qt::Key_A)), QStringLiteral("A"));
    EXPECT_EQ(keyText(QKeySequence(Qt::Key_F1)), QStringLiteral("F1"));
}

TEST(Command, JoinsTheSetUntilDestroyedOrWithdrawnByLabel)
{
    auto save = std::make_unique<Command>("Test/Save", nullptr, nullptr, nullptr);
    auto saveAs = std::make_unique<Command>("Test/Save As...", nullptr, nullptr, nullptr);
    auto named = std::make_unique<Command>(nullptr, nullptr, nullptr, nullptr, QKeySequence(), "Save");
    auto nowhere = std::make_unique<Command>(nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(isInCommandSet(nowhere.get()));

    // Withdrawal matches the whole label. The path whose last element is "Save" and the command
    // named "Save" both go, while "Save As...", which shares the prefix, stays.
    removeCommands("Save");
    EXPECT_FALSE(isInCommandSet(save.get()));
    EXPECT_FALSE(isInCommandSet(named.get()));
    EXPECT_TRUE(isInCommandSet(saveAs.get()));

    // Only the pointer value is kept, to show that destroying a command also takes it out of the
    // set.
    Command* const raw = saveAs.get();
    saveAs.reset();
    EXPECT_FALSE(isInCommandSet(raw));
}

TEST(Command, RunsOnlyWhenItsStateSaysEnabled)
{
    Command command("Test/Run", nullptr, nullptr, nullptr);
    QSignalSpy plain(&command, qOverload<>(&Command::command));
    QSignalSpy withSender(&command, qOverload<Command*>(&Command::command));

    // A new command is disabled, so doCommand emits nothing until setEnabledByDefault(true).
    command.doCommand();
    EXPECT_EQ(plain.count(), 0);

    command.setEnabledByDefault(true);
    command.doCommand();
    EXPECT_EQ(plain.count(), 1);
    EXPECT_EQ(withSender.count(), 1);

    // A handler that disables it stops it.
    QObject::connect(&command, qOverload<CommandState*>(&Command::state),
                     [](CommandState* state) { state->enabled = false; });
    // doCommand asks for the state again on each call, so the newly connected handler's disable
    // takes effect here.
    command.doCommand();
    EXPECT_EQ(plain.count(), 1);
}

TEST(Command, PlainStateHandlersRunBeforeThoseWithTheCommand)
{
    Command command("Test/State", nullptr, nullptr, nullptr);
    std::vector<int> order;
    QObject::connect(&command, qOverload<Command*, CommandState*>(&Command::state),
                     [&](Command* sender, CommandState* state) {
                         EXPECT_EQ(sender, &command);
                         order.push_back(2);
                         state->checked += 10;
                     });
    QObject::connect(&command, qOverload<CommandState*>(&Command::state), [&](CommandState* state) {
        order.push_back(1);
        state->enabled = true;
        state->checked = 1;
    });
    // The handler connected second, which takes only the state, runs first and sets checked to 1;
    // the other handler then adds 10, giving 11.
    const CommandState state = command.getState();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.checked, 11);
}

namespace {

// Test double that is both a slot target and an ActiveThing. active drives isActive; stateOf
// copies enable into the state with checked 1 and returns it; plainCalls and last record the
// calls.
class Receiver : public QObject, public ActiveThing {
public:
    bool isActive() const override { return active; }
    void plain() { ++plainCalls; }
    void withCommand(Command* command) { last = command; }
    bool stateOf(CommandState* state)
    {
        state->enabled = enable;
        state->checked = 1;
        return enable;
    }

    bool active = true;
    bool enable = true;
    int plainCalls = 0;
    Command* last = nullptr;
};

} // namespace

TEST(CommandProxy, ForwardsByTheSlotsSignature)
{
    Command command("Test/Proxy", nullptr, nullptr, nullptr);
    Receiver receiver;
    auto* const proxy = new CommandProxy(&receiver, &command);
    // The proxy picks the signal by the slot's parameters: withCommand receives the Command, and
    // plain receives nothing.
    proxy->connectCommand(&receiver, &Receiver::withCommand);
    proxy->connectCommand(&receiver, &Receiver::plain);
    proxy->connectState(&receiver, &Receiver::stateOf);

    command.doCommand();
    EXPECT_EQ(receiver.plainCalls, 1);
    EXPECT_EQ(receiver.last, &command);

    // stateOf now reports disabled, so the next doCommand reaches no slot.
    receiver.enable = false;
    command.doCommand();
    EXPECT_EQ(receiver.plainCalls, 1);
}

TEST(ActiveProxy, ReachesTheReceiverOnlyWhileTheOwnerIsActive)
{
    Command command("Test/Active", nullptr, nullptr, nullptr);
    Receiver receiver;
    // With no owner given, the receiver's own isActive decides, and both the enabled state and the
    // forwarded call follow it.
    new ActiveProxy(&command, &receiver, &Receiver::plain, &Receiver::stateOf);

    EXPECT_TRUE(command.getState().enabled);
    command.doCommand();
    EXPECT_EQ(receiver.plainCalls, 1);

    receiver.active = false;
    EXPECT_FALSE(command.getState().enabled);
    command.doCommand();
    EXPECT_EQ(receiver.plainCalls, 1);

    // Without a state slot the command is enabled while the owner is active.
    Command always("Test/Always", nullptr, nullptr, nullptr);
    Receiver owner;
    Receiver target;
    owner.active = false;
    // Here a separate owner decides. With a null state slot nothing sets checked, so it stays 0.
    new ActiveProxy(&always, &target, &Receiver::plain, nullptr, &owner);
    EXPECT_FALSE(always.getState().enabled);
    owner.active = true;
    const CommandState state = always.getState();
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.checked, 0);
}
