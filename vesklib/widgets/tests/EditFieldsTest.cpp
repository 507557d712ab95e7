/*
 * Tests NumberEdit's mouse-drag editing, typed input and reporting flags, and LazyLineEdit's
 * commit, revert and default-button handling, by sending mouse and key events to real widgets. A
 * drag is a press at a fixed global origin, moves measured from that origin, then a release. The
 * field turns vertical distance into value steps whose size depends on the range, the value and
 * the power-of-two mode. Lazy fields hold typed text until Return or focus loss, and meanwhile
 * take the default flag off a dialog's button. The DisableUndo cases check that undo and redo keys
 * go to the parent while copy stays in the field.
 */
#include "WidgetTestSupport.h"

#include "vesklib/widgets/DisableUndo.h"
#include "vesklib/widgets/LazyLineEdit.h"
#include "vesklib/widgets/NumberEdit.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

const QPoint origin(400, 300);

class EditFields : public ::testing::Test {
protected:
    void SetUp() override { testApplication(); }
};

// The other constructor arguments stay fixed at 64, 1.0f and 0.0f, so each test states only the
// range, digits, power-of-two mode, scale and flags.
NumberEdit* makeField(QWidget* parent, float min, float max, int digits, bool pow2, float scale, int flags) {
    return new NumberEdit(parent, 64, 1.0f, min, max, digits, pow2, scale, 0.0f, flags);
}

void press(NumberEdit* field) { sendMouse(field, QEvent::MouseButtonPress, origin, Qt::LeftButton, Qt::LeftButton); }
void release(NumberEdit* field) { sendMouse(field, QEvent::MouseButtonRelease, origin, Qt::LeftButton, Qt::NoButton); }
// Each move is measured from the drag origin, where the pointer is put back.
void moveUp(NumberEdit* field, int pixels) {
    sendMouse(field, QEvent::MouseMove, origin - QPoint(0, pixels), Qt::NoButton, Qt::LeftButton);
}

// Records what a widget's parent sees of the keys the field leaves alone.
class KeyWitness : public QWidget {
public:
    // Only keys that propagate past the focused field reach this handler, so the list shows which
    // keys the field ignored.
    std::vector<QKeyCombination> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->keyCombination()); }
};

}  // namespace

TEST_F(EditFields, DragAccumulatesUnroundedSteps) {
    QWidget parent;
    NumberEdit* field = makeField(&parent, 0.0f, 1.0f, 2, false, 1.0f, NumberEdit::Lazy);
    field->set(0.5f);
    QSignalSpy changed(field, qOverload<float>(&NumberEdit::changed));
    QSignalSpy editing(field, &NumberEdit::editing);

    press(field);
    moveUp(field, 10);
    // With range 1 each pixel moves 1/256. Ten pixels give 0.5 + 10/256 = 0.5390625, which is
    // shown and reported at two digits as 0.54.
    EXPECT_EQ(field->text(), "0.54");
    ASSERT_EQ(changed.size(), 1);
    EXPECT_FLOAT_EQ(changed[0][0].toFloat(), 0.54f);
    // 0.5390625 plus three steps of 1/256 is 0.55; from the rounded 0.54 it would stay 0.54.
    for (int i = 0; i < 3; ++i)
        moveUp(field, 1);
    EXPECT_EQ(field->text(), "0.55");
    release(field);
    ASSERT_EQ(editing.size(), 2);
    // editing is true when the drag starts at the press and false when it ends at the release.
    EXPECT_TRUE(editing[0][0].toBool());
    EXPECT_FALSE(editing[1][0].toBool());
}

TEST_F(EditFields, DragRateFollowsRangeAndMagnitude) {
    struct Case {
        float min, max, start;
        int pixels;
        const char* shown;
    };
    // Ranges up to 512 move by range/256 per pixel; from 1024 on in proportion to the value, at least 1.
    const Case cases[] = {
        {0.0f, 256.0f, 100.0f, 3, "103"},
        {0.0f, 10000.0f, 10.0f, 1, "11"},
        {0.0f, 10000.0f, 10.0f, 5, "15"},
        {0.0f, 10000.0f, 5000.0f, 1, "5018"},
        {0.0f, 10.0f, 9.9f, 100, "10"},
        {0.0f, 10.0f, 0.1f, -100, "0"},
    };
    // Worked cases: 0..256 moves 1 per pixel, so 100 + 3 = 103. For 0..10000 starting at 10 the
    // step is at least 1 per pixel, giving 11 and 15. At 5000 one pixel moves 18. A hundred pixels
    // of 10/256 overshoot the range and clamp to 10, or to 0 when going down.
    for (const Case& c : cases) {
        QWidget parent;
        NumberEdit* field = makeField(&parent, c.min, c.max, 0, false, 1.0f, 0);
        field->set(c.start);
        press(field);
        moveUp(field, c.pixels);
        release(field);
        EXPECT_EQ(field->text(), c.shown) << c.min << ".." << c.max << " from " << c.start << " by " << c.pixels;
    }
}

TEST_F(EditFields, PowerOfTwoDragNeeds47Pixels) {
    const std::vector<std::vector<int>> splits = {{47}, {46, 1}, {20, 20, 7}, std::vector<int>(47, 1)};
    for (const auto& split : splits) {
        QWidget parent;
        NumberEdit* field = makeField(&parent, 0.0f, 4096.0f, 0, true, 1.0f, 0);
        field->set(0.0f);
        press(field);
        // The field must read 0 until the 47th pixel and 1 after it however the distance is split.
        // Leftover distance therefore carries across move events.
        for (size_t i = 0; i < split.size(); ++i) {
            EXPECT_EQ(field->text(), "0") << "after " << i << " of " << split.size() << " events";
            moveUp(field, split[i]);
        }
        EXPECT_EQ(field->text(), "1") << split.size() << " events";
        release(field);
    }
}

TEST_F(EditFields, NearestPowerOfTwo) {
    const std::pair<float, float> cases[] = {{0.0f, 0.0f},   {0.49f, 0.0f},    {0.5f, 1.0f},       {1.5f, 1.0f},
                                             {3.0f, 2.0f},   {5000.0f, 4096.0f}, {1e9f, 32768.0f}, {-3.0f, 0.0f}};
    // Values below 0.5 give 0, and 0.5 already gives 1. The halfway values 1.5 and 3 give the
    // lower power. 5000 goes to 4096, nearer than 8192. Results stop at 32768, and negatives give
    // 0.
    for (const auto& [x, expected] : cases)
        EXPECT_EQ(NumberEdit::nearestPowerOfTwo(x), expected) << x;
}

TEST_F(EditFields, ReportOnReleaseReportsOnceAndOnlyAChange) {
    QWidget parent;
    NumberEdit* field = makeField(&parent, 0.0f, 1.0f, 2, false, 1.0f, NumberEdit::ReportOnRelease | NumberEdit::Lazy);
    field->set(0.5f);
    QSignalSpy changed(field, qOverload<NumberEdit*, float>(&NumberEdit::changed));

    press(field);
    moveUp(field, 10);
    moveUp(field, 10);
    // ReportOnRelease holds back every change while the button is down.
    EXPECT_EQ(changed.size(), 0);
    release(field);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<NumberEdit*>(), field);
    // Twenty pixels of 1/256 from 0.5 reach about 0.578. This is reported once, as 0.58, together
    // with the field itself.
    EXPECT_FLOAT_EQ(changed[0][1].toFloat(), 0.58f);

    // Up and back down to the starting value reports nothing.
    press(field);
    moveUp(field, 10);
    moveUp(field, -10);
    release(field);
    EXPECT_EQ(changed.size(), 1);
}

TEST_F(EditFields, LazyFieldCommitsOnReturnBeforeTheDialogsDefaultButton) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    NumberEdit* field = makeField(&dialog, 0.0f, 100.0f, 0, false, 1.0f, NumberEdit::Lazy);
    layout->addWidget(field);
    auto* ok = new QPushButton("OK", &dialog);
    layout->addWidget(ok);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    field->set(5.0f);
    dialog.show();
    field->setFocus();
    QSignalSpy changed(field, qOverload<float>(&NumberEdit::changed));
    QSignalSpy accepted(&dialog, &QDialog::accepted);

    field->selectAll();
    QTest::keyClicks(field, "12");
    EXPECT_EQ(changed.size(), 0);
    // Typing into a Lazy field takes the default flag off OK, so Return goes to the field first.
    EXPECT_FALSE(ok->isDefault());
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_FLOAT_EQ(changed[0][0].toFloat(), 12.0f);
    EXPECT_EQ(accepted.size(), 0);
    // The first Return commits 12 and gives the default back without accepting. The second Return,
    // with nothing pending, reaches OK and accepts without a further change.
    EXPECT_TRUE(ok->isDefault());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(accepted.size(), 1);
    EXPECT_EQ(changed.size(), 1);
}

TEST_F(EditFields, EscapeAndFocusLossOnPendingNumber) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    NumberEdit* field = makeField(&window, 0.0f, 100.0f, 1, false, 1.0f, NumberEdit::Lazy);
    auto* other = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(other);
    field->set(5.0f);
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    QSignalSpy changed(field, qOverload<float>(&NumberEdit::changed));

    field->selectAll();
    QTest::keyClicks(field, "34");
    QTest::keyClick(field, Qt::Key_Escape);
    // Escape restores the last committed value, printed with one digit as "5.0", and reports
    // nothing.
    EXPECT_EQ(field->text(), "5.0");
    EXPECT_FLOAT_EQ(field->value(), 5.0f);

    field->selectAll();
    QTest::keyClicks(field, "7");
    EXPECT_EQ(changed.size(), 0);
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    // A focus-out event sent straight to the field commits the pending "7".
    QApplication::sendEvent(field, &focusOut);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_FLOAT_EQ(changed[0][0].toFloat(), 7.0f);
}

TEST_F(EditFields, UnclampedTypingButClampedDragging) {
    QWidget parent;
    // Scale 255 shows the value times 255, so typing 300 stores 300/255, above 1, because
    // Unclamped lets typed values through. Without Lazy, each of the three keystrokes reports.
    NumberEdit* field = makeField(&parent, 0.0f, 255.0f, 0, false, 255.0f, NumberEdit::Unclamped);
    field->set(0.0f);
    QSignalSpy changed(field, qOverload<float>(&NumberEdit::changed));
    field->selectAll();
    QTest::keyClicks(field, "300");
    EXPECT_FLOAT_EQ(field->value(), 300.0f / 255.0f);
    EXPECT_EQ(changed.size(), 3);
    field->set(250.0f / 255.0f);
    press(field);
    // Dragging still clamps: a hundred pixels upward from 250 run past the top and stop at 255,
    // value 1.
    moveUp(field, 100);
    release(field);
    EXPECT_EQ(field->text(), "255");
    EXPECT_FLOAT_EQ(field->value(), 1.0f);
}

TEST_F(EditFields, LazyLineEditCommitsRevertsAndSuspendsDefaults) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new LazyLineEdit(&dialog);
    layout->addWidget(edit);
    auto* ok = new QPushButton("OK", &dialog);
    layout->addWidget(ok);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    edit->setText("old");
    dialog.show();
    QSignalSpy reported(edit, &LazyLineEdit::lazyChange);
    QSignalSpy accepted(&dialog, &QDialog::accepted);

    QTest::keyClicks(edit, "er");
    EXPECT_FALSE(ok->isDefault());
    // Escape puts back the committed text and restores OK as the default, without reporting.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), "old");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(reported.size(), 0);

    QTest::keyClicks(edit, "er");
    QTest::keyClick(edit, Qt::Key_Return);
    // Return reports the whole text once, and only the next Return accepts the dialog.
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0][0].toString(), "older");
    EXPECT_EQ(accepted.size(), 0);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(accepted.size(), 1);
}

TEST_F(EditFields, DefaultButtonDestroyedWhileSuspendedIsForgotten) {
    QDialog dialog;
    auto* edit = new LazyLineEdit(&dialog);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setDefault(true);
    QTest::keyClicks(edit, "x");
    EXPECT_FALSE(ok->isDefault());
    // OK is deleted while the edit still holds it as the button to restore on Escape.
    delete ok;
    QTest::keyClick(edit, Qt::Key_Escape);  // restores; must not touch the deleted button
    EXPECT_EQ(edit->text(), "");
}

TEST_F(EditFields, UndoKeysReachTheParentAndCopyStaysInTheField) {
    KeyWitness window;
    auto* layout = new QVBoxLayout(&window);
    NumberEdit* number = makeField(&window, 0.0f, 10.0f, 1, false, 1.0f, NumberEdit::Lazy);
    auto* text = new DisableUndo<LazyLineEdit>(&window);
    layout->addWidget(number);
    layout->addWidget(text);
    int undos = 0;
    int copies = 0;
    auto* undo = new QShortcut(QKeySequence::Undo, &window);
    QObject::connect(undo, &QShortcut::activated, [&] { ++undos; });
    auto* copy = new QShortcut(QKeySequence::Copy, &window);
    QObject::connect(copy, &QShortcut::activated, [&] { ++copies; });
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // The same key sequence runs on the number field and on the DisableUndo line edit.
    for (QLineEdit* field : std::initializer_list<QLineEdit*>{number, text}) {
        field->setFocus();
        field->setText("1.5");
        QTest::keyClicks(field, "2");
        // Ctrl+Z must fire the window's Undo shortcut, and Ctrl+Y must arrive at
        // KeyWitness::keyPressEvent. Neither may change the field's text.
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(field->text(), "1.52");  // the field's own undo did not run
        field->selectAll();
        // Ctrl+C is handled inside the field, so the window's Copy shortcut must not fire.
        QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    }
    EXPECT_EQ(undos, 2);
    EXPECT_EQ(copies, 0);
    const QKeyCombination redo(Qt::ControlModifier, Qt::Key_Y);
    // Two fields each pass one undo and one redo on to the window.
    EXPECT_EQ(std::count(window.keys.begin(), window.keys.end(), redo), 2);
}

TEST_F(EditFields, ContextMenuHasNoUndoOrRedo) {
    QWidget window;
    auto* field = new DisableUndo<LazyLineEdit>(&window);
    field->setText("text");
    window.show();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), field->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(field, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text();
    // The menu is closed before the assertions, so a failing ASSERT cannot leave the popup open.
    menu->close();
    ASSERT_FALSE(texts.isEmpty());
    // The menu is expected to begin with Cut, and no entry anywhere may mention Undo or Redo.
    EXPECT_TRUE(texts.front().contains("Cu", Qt::CaseInsensitive)) << texts.join('|').toStdString();
    for (const QString& text : texts) {
        EXPECT_FALSE(text.contains("Undo")) << text.toStdString();
        EXPECT_FALSE(text.contains("Redo")) << text.toStdString();
    }
}
