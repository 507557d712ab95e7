// The parameter page's attribute list and its dialog.
#include "vesklib/views/AttribDialog.h"
#include "vesklib/views/ParamEdit.h"
#include "vesklib/views/ParamListView.h"
#include "vesklib/widgets/ConstParamWidget.h"

#include "scene/base/RefCount.h"
#include "scene/chunks/FaceChunk.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// Runs fill on the next modal dialog that opens, then accepts it.
void onNextDialog(std::function<void(QWidget*)> fill)
{
    // A zero-delay timer fires only once an event loop runs, such as the one a modal dialog runs
    // while open, so the dialog is the active modal widget by then.
    QTimer::singleShot(0, [fill] {
        QWidget* modal = QApplication::activeModalWidget();
        // If no dialog opened, fill is never called.
        if (!modal)
            return;
        // fill must close the dialog itself; each use below ends by calling accept.
        fill(modal);
    });
}

struct Captured {
    ParamValues values;
    int count = 0;
};

// Each change signal replaces values with the emitting widget's values and adds one to count, so
// tests see the latest edit and how many there were.
void capture(ParamEdit& page, Captured& out)
{
    QObject::connect(&page, &ParamEdit::change, [&out](ParamWidget* widget) {
        out.values = widget->values();
        ++out.count;
    });
}

TEST(ParamEdit, ListHidesReservedNamesAndFormatsNumbers)
{
    RefCount<FaceChunk> face(new FaceChunk);
    // "sel" and "hidden" are set in both the string and number tables, so both tables hold only
    // reserved names.
    face->setStringAttr(StringToken("sel"), StringToken("sel"), false);
    face->setStringAttr(StringToken("hidden"), StringToken("true"), false);
    face->setNumberAttr(StringToken("sel"), 1.0f, false);
    face->setNumberAttr(StringToken("hidden"), 1.0f, false);
    ParamEdit page(nullptr, false, std::string());
    page.showAttributes(face);
    ParamListView* list = page.list();
    // Reserved names alone make no top item in either table.
    EXPECT_EQ(list->topLevelItemCount(), 0);

    face->setNumberAttr(StringToken("weight"), 1.5f, false);
    page.showAttributes(face);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "numbers:");
    ASSERT_EQ(list->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->child(0)->text(0), "weight");
    // Numbers are listed with six decimals: 1.5 becomes "1.500000".
    EXPECT_EQ(list->topLevelItem(0)->child(0)->text(2), "1.500000");

    face->setStringAttr(StringToken("note"), StringToken("hi"), false);
    page.showAttributes(face);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // With a string present, the strings table comes first and numbers move to item 1.
    EXPECT_EQ(list->topLevelItem(0)->text(0), "strings:");

    for (int i = 0; i < 40; ++i)
        face->setNumberAttr(StringToken("n" + std::to_string(i)), 1.0f, false);
    page.showAttributes(face);
    // 40 new numbers plus weight give 41 rows; the reserved names are still left out.
    EXPECT_EQ(list->topLevelItem(1)->childCount(), 41);
    // 43 is 41 rows plus the two table headings, so the hint grows to at least half a line per
    // row.
    EXPECT_GE(list->sizeHint().height(), 43 * list->fontMetrics().height() / 2);
    // Showing no chunk hides the whole list box.
    page.showAttributes(nullptr);
    EXPECT_TRUE(page.listBox()->isHidden());
}

TEST(ParamEdit, AddDeleteAndReservedNames)
{
    RefCount<FaceChunk> face(new FaceChunk);
    face->setStringAttr(StringToken("colour"), StringToken("red"), false);
    face->setNumberAttr(StringToken("weight"), 2.0f, false);
    ParamEdit page(nullptr, false, std::string());
    page.showAttributes(face);
    Captured got;
    capture(page, got);

    // A reserved name is refused with a message box, nothing is emitted.
    onNextDialog([](QWidget* modal) {
        // Cast unchecked: the modal widget here is the dialog addString opened.
        auto* dialog = static_cast<AttribDialog*>(modal);
        dialog->nameField()->setText("sel");
        dialog->valueField()->setText("x");
        // Queued again so it runs while the message box opened from accept is the active modal
        // widget.
        QTimer::singleShot(0, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                EXPECT_EQ(box->text(), "String attribute 'sel' is reserved for internal use");
                box->accept();
            }
        });
        dialog->accept();
    });
    page.addString();
    EXPECT_EQ(got.count, 0);

    // A number may share a string attribute's name.
    onNextDialog([](QWidget* modal) {
        auto* dialog = static_cast<AttribDialog*>(modal);
        // Already a string attribute's name; a number of the same name is accepted.
        dialog->nameField()->setText("colour");
        dialog->valueField()->setText("0.25");
        dialog->accept();
    });
    page.addNumber();
    ASSERT_EQ(got.count, 1);
    ASSERT_EQ(got.values.numbers.size(), 1u);
    EXPECT_EQ(got.values.numbers[0].first, StringToken("colour"));
    EXPECT_EQ(got.values.numbers[0].second, 0.25f);

    // Deleting the number row reports 0 for it.
    QTreeWidgetItem* numbers = page.list()->topLevelItem(1);
    page.list()->setCurrentItem(numbers->child(0));
    EXPECT_TRUE(page.deleteButton()->isEnabled());
    page.delAttrib();
    ASSERT_EQ(got.count, 2);
    ASSERT_EQ(got.values.numbers.size(), 1u);
    // Deleting is reported as the same name with value 0.
    EXPECT_EQ(got.values.numbers[0].second, 0.0f);
}

// Answers every edit dialog that opens with a new value, and counts them.
struct EditDialogAnswer {
    QStringList captions;
    QTimer timer;

    EditDialogAnswer()
    {
        // Answers each time an edit dialog is the active modal widget and records its title, so a
        // dialog opened twice shows two captions.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* const dialog = qobject_cast<AttribDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            captions << dialog->windowTitle();
            dialog->valueField()->setText("changed");
            dialog->accept();
        });
        // Polls every 5 ms; the timer stops when the answer object is destroyed at the end of each
        // gesture.
        timer.start(5);
    }
};

// Return, Space and a double click on a row each open its edit dialog once.
TEST(ParamEdit, ReturnSpaceAndDoubleClickEditTheRow)
{
    RefCount<FaceChunk> face(new FaceChunk);
    face->setStringAttr(StringToken("note"), StringToken("hi"), false);
    ParamEdit page(nullptr, false, std::string());
    page.showAttributes(face);
    page.resize(300, 200);
    page.show();
    ParamListView* const list = page.list();
    QTreeWidgetItem* const row = list->topLevelItem(0)->child(0);
    const std::vector<std::pair<const char*, std::function<void()>>> gestures = {
        {"Return", [&] { QTest::keyClick(list, Qt::Key_Return); }},
        {"Space", [&] { QTest::keyClick(list, Qt::Key_Space); }},
        {"double click", // a real one comes after a click
         [&] {
             const QPoint centre = list->visualItemRect(row).center();
             // A single click comes first, as it would before a real double click.
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
             QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
         }},
    };
    Captured got;
    capture(page, got);
    for (const auto& [gesture, run] : gestures) {
        // Each gesture acts on the current row, so it is set again before each one.
        list->setCurrentItem(row);
        // Clears count and values so each gesture is checked on its own.
        got = Captured();
        EditDialogAnswer answer;
        run();
        EXPECT_EQ(answer.captions, QStringList{"Edit String Attribute"}) << gesture;
        EXPECT_EQ(got.count, 1) << gesture;
        ASSERT_EQ(got.values.strings.size(), 1u) << gesture;
        EXPECT_EQ(got.values.strings[0].first, StringToken("note")) << gesture;
        EXPECT_EQ(got.values.strings[0].second, "changed") << gesture;
    }
}

// The dialog stays open until the value parses as a number; a value that
// does not parse never turns into 0 (which would remove the attribute).
TEST(AttribDialog, NumberMustParse)
{
    AttribDialog dialog(nullptr, "Edit Number Attribute", "weight", "1.500000", true);
    // A dialog built this way edits only the value; the name cannot change.
    EXPECT_FALSE(dialog.nameField()->isEnabled());
    dialog.valueField()->setText("abc");
    // A value that is not a number keeps the dialog from closing as accepted.
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    dialog.valueField()->setText("");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    dialog.valueField()->setText("2.5");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The parsed value is left in numberValue for the caller.
    EXPECT_EQ(dialog.numberValue, 2.5f);
}

} // namespace
