/*
 * Tests TreeCombo, a combo box whose "group/name" items appear as checked submenus of a
 * TreePopupMenu when any group exists, and also tests TreePopupMenu directly. The fixture installs
 * a fake clock read from s_now, so tests decide how much time passes between a popup closing and
 * the next click; TearDown removes the fake clock by passing nullptr. Popups are inspected and
 * closed from whenModalShows callbacks, which run while the popup is shown.
 */
#include "WidgetTestSupport.h"

#include "vesklib/widgets/TreeCombo.h"
#include "vesklib/widgets/TreePopupMenu.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Fake time returned to TreeCombo. Tests advance it by hand, and it never moves on its own.
int64_t s_now = 10000;
int64_t testClock() { return s_now; }

class TreeComboTest : public ::testing::Test {
protected:
    void SetUp() override {
        testApplication();
        TreeCombo::setClock(testClock);
    }
    void TearDown() override { TreeCombo::setClock(nullptr); }
};

struct Entry {
    QString text;
    bool checked;
    bool submenu;
};

// Captures each action's text, its check state and whether it opens a submenu, for comparison
// after the popup has closed.
std::vector<Entry> entriesOf(const QMenu* menu) {
    std::vector<Entry> entries;
    for (const QAction* action : menu->actions())
        entries.push_back({action->text(), action->isChecked(), action->menu() != nullptr});
    return entries;
}

// A full press and release at a point inside the combo, in global coordinates.
void clickCombo(TreeCombo& combo) {
    sendMouse(&combo, QEvent::MouseButtonPress, combo.mapToGlobal(QPoint(5, 5)), Qt::LeftButton, Qt::LeftButton);
    sendMouse(&combo, QEvent::MouseButtonRelease, combo.mapToGlobal(QPoint(5, 5)), Qt::LeftButton, Qt::NoButton);
}

QAction* actionNamed(const QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

}  // namespace

TEST_F(TreeComboTest, GroupedItemsShowAsSubmenusCheckedAlongTheCurrentItem) {
    TreeCombo combo;
    combo.insertTreeItem("b");
    // The second argument is the insert position, so the items end up in the order x, y, b, and
    // itemText shows only the leaf name.
    combo.insertTreeItem("a/x", 0);
    combo.insertTreeItem("a/y", 1);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), "x");
    EXPECT_EQ(combo.groupOf("y"), "a");
    EXPECT_TRUE(combo.hasGroups());
    combo.setCurrentIndex(0);
    combo.show();

    std::vector<Entry> top;
    std::vector<Entry> sub;
    whenModalShows([&](QWidget* shown) {
        auto* menu = qobject_cast<QMenu*>(shown);
        ASSERT_NE(menu, nullptr);
        top = entriesOf(menu);
        sub = entriesOf(menu->actions().front()->menu());
        menu->close();
    });
    QSignalSpy activated(&combo, &QComboBox::activated);
    clickCombo(combo);

    // The menu shows group "a" as a submenu ahead of "b". Both the group and "x" are checked
    // because the current item, index 0, is "x".
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].text, "a");
    EXPECT_TRUE(top[0].submenu);
    EXPECT_TRUE(top[0].checked);
    EXPECT_EQ(top[1].text, "b");
    EXPECT_FALSE(top[1].checked);
    ASSERT_EQ(sub.size(), 2u);
    EXPECT_EQ(sub[0].text, "x");
    EXPECT_TRUE(sub[0].checked);
    EXPECT_EQ(sub[1].text, "y");
    EXPECT_FALSE(sub[1].checked);
    // Closing the menu without choosing anything must not activate.
    EXPECT_EQ(activated.size(), 0);
}

TEST_F(TreeComboTest, ChoosingAnotherItemActivatesItAndTheCurrentOneDoesNothing) {
    TreeCombo combo;
    for (const char* text : {"a/x", "a/y", "b"})
        combo.insertTreeItem(text);
    combo.setCurrentIndex(0);
    combo.show();
    QSignalSpy activated(&combo, &QComboBox::activated);

    // For a grouped path, the group is highlighted and Right opens its submenu, then Return picks
    // the leaf. Advancing the clock by 1000 before each popup keeps the reopen guard after the
    // previous close out of the way.
    const auto choose = [&](const QString& path) {
        whenModalShows([path](QWidget* shown) {
            auto* menu = qobject_cast<QMenu*>(shown);
            ASSERT_NE(menu, nullptr);
            QMenu* target = menu;
            QString name = path;
            if (path.contains('/')) {
                QAction* group = actionNamed(menu, path.section('/', 0, 0));
                ASSERT_NE(group, nullptr);
                menu->setActiveAction(group);
                QTest::keyClick(menu, Qt::Key_Right);
                target = group->menu();
                name = path.section('/', 1);
            }
            target->setActiveAction(actionNamed(target, name));
            QTest::keyClick(target, Qt::Key_Return);
        });
        s_now += 1000;
        combo.showPopup();
    };

    choose("b");
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0][0].toInt(), 2);
    EXPECT_EQ(combo.currentIndex(), 2);
    // Choosing the item that is already current emits no activated signal.
    choose("b");
    EXPECT_EQ(activated.size(), 1);
    choose("a/y");
    // "a/y" was inserted second, so it is activated as index 1.
    ASSERT_EQ(activated.size(), 2);
    EXPECT_EQ(activated[1][0].toInt(), 1);
    EXPECT_EQ(combo.currentText(), "y");
}

TEST_F(TreeComboTest, TheClickThatClosesThePopupDoesNotReopenIt) {
    TreeCombo combo;
    combo.insertTreeItem("a/x");
    combo.show();
    // Closes every popup that opens, counting them.
    int opened = 0;
    // Polls every 5 ms and closes whatever popup is open, since each click would otherwise block
    // inside the popup.
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            ++opened;
            popup->close();
        }
    });
    closer.start();

    clickCombo(combo);
    EXPECT_EQ(opened, 1);
    s_now += 100;
    clickCombo(combo);  // within 124 ms of the close: the click that closed it
    EXPECT_EQ(opened, 1);
    s_now += 25;
    // 125 ms after the close, the guard window has passed, so this click opens the popup again.
    clickCombo(combo);
    EXPECT_EQ(opened, 2);
}

TEST_F(TreeComboTest, WithoutGroupsItIsAPlainComboBox) {
    TreeCombo combo;
    combo.insertTreeItem("one");
    combo.insertTreeItem("two");
    EXPECT_FALSE(combo.hasGroups());
    combo.show();
    // With no groups, the popup is the ordinary item view and no QMenu is shown.
    combo.showPopup();
    EXPECT_TRUE(combo.view()->isVisible());
    EXPECT_EQ(qobject_cast<QMenu*>(QApplication::activePopupWidget()), nullptr);
    combo.hidePopup();
}

TEST_F(TreeComboTest, MenuOrdersByNameAndCollapsesEqualNames) {
    QWidget parent;
    auto* menu = new TreePopupMenu(&parent);
    // The arguments are path, id and checked. Only "g/h/deep" is checked, which marks its group
    // "g" as checked as well.
    menu->addPath("z", 0, false);
    menu->addPath("g/h/deep", 1, true);
    menu->addPath("a", 2, false);
    menu->addPath("a", 3, false);
    menu->addPath("B", 4, false);
    EXPECT_TRUE(menu->build());
    const auto top = entriesOf(menu);
    ASSERT_EQ(top.size(), 4u);
    // Here the group "g" is listed ahead of the leaves B, a and z.
    EXPECT_EQ(top[0].text, "g");
    EXPECT_TRUE(top[0].checked);
    EXPECT_EQ(top[1].text, "B");  // capitals sort before small letters
    EXPECT_EQ(top[2].text, "a");
    // The two "a" entries collapse into one, which carries the id of the later add, 3.
    EXPECT_EQ(TreePopupMenu::idOf(menu->actions()[2]), 3);
    EXPECT_EQ(top[3].text, "z");
    const QMenu* h = menu->actions()[0]->menu()->actions()[0]->menu();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(TreePopupMenu::idOf(h->actions()[0]), 1);
    // Group actions carry no id and report -1.
    EXPECT_EQ(TreePopupMenu::idOf(menu->actions()[0]), -1);
}

TEST_F(TreeComboTest, DeletingTheComboWhileItsPopupRunsIsSafe) {
    QPointer<TreeCombo> combo = new TreeCombo;
    combo->insertTreeItem("a/x");
    combo->show();
    // The combo is deleted from inside its own popup, and showPopup must return without touching
    // it afterwards.
    whenModalShows([&](QWidget*) { delete combo.data(); });
    combo->showPopup();
    EXPECT_TRUE(combo.isNull());
}
