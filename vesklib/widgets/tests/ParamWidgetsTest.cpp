/*
 * Tests for the parameter editor widgets. Each test builds a LumParameter and some AttrChunks
 * through the fixture, then creates a widget parented to the shared page. It loads chunks with
 * load(chunk, merge), where false starts over and true combines with the chunks loaded before, so
 * differing values show as "---". It then checks the displayed text, values() and the changed and
 * editing signals. Modal colour dialogs are driven from callbacks registered with whenModalShows,
 * which run once the dialog is up.
 */
#include "WidgetTestSupport.h"

#include "vesklib/widgets/ArrayParamWidget.h"
#include "vesklib/widgets/BoolParamWidget.h"
#include "vesklib/widgets/ColorParamWidget.h"
#include "vesklib/widgets/ColorPicker.h"
#include "vesklib/widgets/ConstParamWidget.h"
#include "vesklib/widgets/EnumParamWidget.h"
#include "vesklib/widgets/NumParamWidget.h"
#include "vesklib/widgets/StringParamWidget.h"

#include "scene/base/RefCount.h"
#include "scene/lum/LumParameter.h"
#include "scene/model/AttrChunk.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace {

class ParamWidgets : public ::testing::Test {
protected:
    // Every widget needs a QApplication to exist before it is constructed, so the shared one is
    // set up first.
    void SetUp() override { testApplication(); }

    // A chunk holding the given string and number attributes.
    AttrChunk* chunk(std::initializer_list<std::pair<const char*, const char*>> strings,
                     std::initializer_list<std::pair<const char*, float>> numbers = {}) {
        // Each chunk is kept in m_chunks as well as returned, so the fixture holds a reference to
        // it for the whole test while the test body passes raw pointers around. The third argument
        // of each set call is passed as true throughout.
        auto* made = new AttrChunk;
        m_chunks.emplace_back(made);
        for (const auto& [name, value] : strings)
            made->setStringAttr(StringToken(name), StringToken(value), true);
        for (const auto& [name, value] : numbers)
            made->setNumberAttr(StringToken(name), value, true);
        return made;
    }

    // Built on first use, once per test, since gtest makes a new fixture for each test. Widgets
    // created with new and parented here are deleted along with the page through Qt's parent
    // ownership.
    QWidget* page() {
        if (!m_page)
            m_page = std::make_unique<QWidget>();
        return m_page.get();
    }

private:
    std::unique_ptr<QWidget> m_page;
    std::vector<RefCount<AttrChunk>> m_chunks;
};

// Converts tokens to plain strings in their original order, so EXPECT_EQ can compare the result
// against a Strings literal and print both sides on a mismatch.
std::vector<std::pair<std::string, std::string>> stringsOf(const ParamValues& values) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [name, value] : values.strings)
        out.emplace_back(name.text(), value);
    return out;
}

// Same conversion as stringsOf for the number attributes, keeping their order.
std::vector<std::pair<std::string, float>> numbersOf(const ParamValues& values) {
    std::vector<std::pair<std::string, float>> out;
    for (const auto& [name, value] : values.numbers)
        out.emplace_back(name.text(), value);
    return out;
}

using Strings = std::vector<std::pair<std::string, std::string>>;
using Numbers = std::vector<std::pair<std::string, float>>;

}  // namespace

TEST_F(ParamWidgets, BoolShowsMixedAsTheMiddleStateAndReportsTwoValuesOnly) {
    BoolLumParameter parameter("lit", tokEmpty, "");
    AttrChunk* on = chunk({{"lit", "true"}});
    AttrChunk* off = chunk({});
    auto* box = new BoolParamWidget(page(), &parameter, on);
    QSignalSpy changed(box, qOverload<ParamWidget*>(&BoolParamWidget::changed));

    // Loading without merge and then merging the same chunk agrees, so the box shows a definite
    // Checked state.
    box->load(on, false);
    box->load(on, true);
    EXPECT_EQ(box->checkState(), Qt::Checked);
    EXPECT_EQ(stringsOf(box->values()), (Strings{{"lit", "true"}}));

    // "off" has no "lit" attribute at all, yet merged with a true value it counts as a
    // disagreement.
    box->load(off, true);
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    box->load(off, true);
    box->load(on, true);
    // Once mixed, merging the agreeing chunk again does not clear the mixed state.
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    // A mixed box reports the empty string, the same value an unchecked box reports in the check
    // after the second click, so only "true" and "" ever reach values().
    EXPECT_EQ(stringsOf(box->values()), (Strings{{"lit", ""}}));

    // Clicking out of the middle state turns tristate off, lands on Checked and emits exactly one
    // changed signal, which carries the widget itself.
    box->click();
    EXPECT_FALSE(box->isTristate());
    EXPECT_EQ(box->checkState(), Qt::Checked);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<ParamWidget*>(), static_cast<ParamWidget*>(box));
    box->click();
    EXPECT_EQ(stringsOf(box->values()), (Strings{{"lit", ""}}));

    box->load(off, false);
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
    EXPECT_EQ(box->parameter(), &parameter);
}

// The parameter has range 0 to 10 and 2 digits, so 1.5 is shown as "1.50".
TEST_F(ParamWidgets, NumShowsMixedValuesAsDashes) {
    NumLumParameter parameter("size", 0.0f, 10.0f, 2, false, tokEmpty, "");
    AttrChunk* a = chunk({}, {{"size", 1.5f}});
    AttrChunk* b = chunk({}, {{"size", 2.0f}});
    auto* field = new NumParamWidget(page(), &parameter, a, false, false);
    QSignalSpy changed(field, qOverload<ParamWidget*>(&NumParamWidget::changed));

    field->load(a, false);
    field->load(a, true);
    EXPECT_EQ(field->text(), "1.50");
    field->load(b, true);
    EXPECT_EQ(field->text(), "---");
    field->load(a, true);
    EXPECT_EQ(field->text(), "---");
    // While the field shows "---", values() still reports the first chunk's 1.5 rather than the
    // dash text. Loading never emits changed.
    EXPECT_EQ(numbersOf(field->values()), (Numbers{{"size", 1.5f}}));
    EXPECT_EQ(changed.size(), 0);

    field->selectAll();
    // Typing alone commits nothing. Only Return turns the text into one changed signal with the
    // parsed 3.25.
    QTest::keyClicks(field, "3.25");
    EXPECT_EQ(changed.size(), 0);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(numbersOf(field->values()), (Numbers{{"size", 3.25f}}));
    EXPECT_EQ(field->flags(), NumberEdit::Lazy);

    // The flags depend on the two trailing constructor arguments: (false, false) gives Lazy alone,
    // while (true, true) adds ReportOnRelease.
    const NumParamWidget finalOnly(page(), &parameter, a, true, true);
    EXPECT_EQ(finalOnly.flags(), NumberEdit::Lazy | NumberEdit::ReportOnRelease);
}

TEST_F(ParamWidgets, EnumShowsForeignAndMixedValuesInAnExtraItem) {
    // The nullptr ends the choice list. "group/beta" becomes the item text "beta" with group
    // "group".
    const char* const choices[] = {"alpha", "group/beta", "gamma", nullptr};
    EnumLumParameter parameter("mode", choices, tokEmpty, "");
    AttrChunk* alpha = chunk({{"mode", "alpha"}});
    AttrChunk* beta = chunk({{"mode", "beta"}});
    AttrChunk* weird = chunk({{"mode", "weird"}});
    AttrChunk* unset = chunk({});
    auto* combo = new EnumParamWidget(page(), &parameter, alpha);
    QSignalSpy changed(combo, qOverload<ParamWidget*>(&EnumParamWidget::changed));
    EXPECT_EQ(combo->maxVisibleItems(), 23);
    EXPECT_EQ(combo->itemText(1), "beta");
    EXPECT_EQ(combo->groupOf("beta"), "group");

    // A chunk without "mode" shows the first choice, "alpha".
    combo->load(unset, false);
    EXPECT_EQ(combo->currentText(), "alpha");
    combo->load(beta, false);
    EXPECT_EQ(stringsOf(combo->values()), (Strings{{"mode", "beta"}}));

    // A value outside the choices gets an extra fourth item showing it, while values() reports the
    // empty string for it.
    combo->load(weird, false);
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->currentText(), "weird");
    EXPECT_EQ(stringsOf(combo->values()), (Strings{{"mode", ""}}));
    combo->load(weird, true);
    EXPECT_EQ(combo->currentText(), "weird");
    // Merging a differing value reuses the extra item to show "---".
    combo->load(alpha, true);
    EXPECT_EQ(combo->currentText(), "---");

    // Activating the extra item is ignored: no changed signal, and the item stays.
    emit combo->activated(3);  // the extra item itself
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(combo->count(), 4);
    // Picking a real choice emits changed and removes the extra item, bringing the count back to
    // three.
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_FALSE(combo->hasBlankItem());
    EXPECT_EQ(stringsOf(combo->values()), (Strings{{"mode", "beta"}}));

    combo->load(alpha, false);
    combo->load(beta, true);
    EXPECT_EQ(combo->currentText(), "---");
    // A plain load of a listed value shows it directly and adds no extra item, even after a mixed
    // display.
    combo->load(beta, false);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), "beta");
}

TEST_F(ParamWidgets, ColorMapsTheParameterRangeOntoTheButton) {
    // The range 0 to 2 is mapped onto the button's 0 to 1: red 1.0 becomes 0.5, green 2.0 becomes
    // 1.0, and the missing blue becomes 0.
    ColorLumParameter parameter("tint", 0.0f, 2.0f, tokEmpty, "");
    AttrChunk* object = chunk({}, {{"tint_red", 1.0f}, {"tint_green", 2.0f}});
    auto* button = new ColorParamWidget(page(), &parameter, object, false, false);
    button->load(object, false);
    EXPECT_FLOAT_EQ(button->heldColor().r, 0.5f);
    EXPECT_FLOAT_EQ(button->heldColor().g, 1.0f);
    EXPECT_FLOAT_EQ(button->heldColor().b, 0.0f);
    // values() always lists all three channel attributes, named with the suffixes _red, _green and
    // _blue.
    EXPECT_EQ(numbersOf(button->values()), (Numbers{{"tint_red", 1.0f}, {"tint_green", 2.0f}, {"tint_blue", 0.0f}}));
    EXPECT_EQ(button->sizeHint(), QSize(64, 24));

    AttrChunk* other = chunk({}, {{"tint_blue", 2.0f}});
    button->load(other, true);  // the last object loaded is shown
    // Channels missing from the last chunk come back as 0 instead of keeping the first chunk's
    // values.
    EXPECT_EQ(numbersOf(button->values()), (Numbers{{"tint_red", 0.0f}, {"tint_green", 0.0f}, {"tint_blue", 2.0f}}));
}

TEST_F(ParamWidgets, LiveColourDialogReportsMovesAndRestoresOnCancel) {
    ColorLumParameter parameter("tint", 0.0f, 1.0f, tokEmpty, "");
    AttrChunk* object = chunk({}, {{"tint_red", 1.0f}});
    // With the fourth constructor argument true, the dialog reports every change while it is open,
    // as the counts below show.
    auto* button = new ColorParamWidget(page(), &parameter, object, true, false);
    button->load(object, false);
    QSignalSpy changed(button, qOverload<ParamWidget*>(&ColorParamWidget::changed));
    QSignalSpy editing(button, &ColorParamWidget::editing);
    QString caption;
    std::vector<float> greensSeen;
    whenModalShows([&](QWidget* dialog) {
        caption = dialog->windowTitle();
        auto* picker = dialog->findChild<ColorPicker*>();
        ASSERT_NE(picker, nullptr);
        EXPECT_FLOAT_EQ(picker->currentColor().r, 1.0f);
        picker->greenField()->selectAll();
        // Typing "51" sends two live changes, after "5" and after "51". The button's held colour
        // follows at once, so green reads 51/255 inside the dialog.
        QTest::keyClicks(picker->greenField(), "51");
        greensSeen.push_back(button->heldColor().g);
        static_cast<QDialog*>(dialog)->reject();
    });
    button->click();

    // The parameter "tint" gives the dialog title "Tint".
    EXPECT_EQ(caption, "Tint");
    ASSERT_EQ(greensSeen.size(), 1u);
    EXPECT_FLOAT_EQ(greensSeen[0], 51.0f / 255.0f);
    EXPECT_EQ(changed.size(), 3);  // "5", "51", then the restored colour
    EXPECT_FLOAT_EQ(button->heldColor().g, 0.0f);
    // editing brackets the dialog: true when it opens and false when it closes.
    ASSERT_EQ(editing.size(), 2);
    EXPECT_TRUE(editing[0][0].toBool());
    EXPECT_FALSE(editing[1][0].toBool());
}

// The swatch's owner may delete it while its dialog runs: the gesture it
// opened is closed on the way out.
TEST_F(ParamWidgets, ColourWidgetDeletedUnderItsDialogClosesTheGesture) {
    ColorLumParameter parameter("tint", 0.0f, 1.0f, tokEmpty, "");
    // Built with no chunk, so the colour starts from defaults.
    auto* button = new ColorParamWidget(page(), &parameter, nullptr, false, false);
    int open = 0;
    // The lambda's context object is the page rather than the button, so it stays connected after
    // the button is deleted and can still see the closing editing(false). open counts +1 per true
    // and -1 per false, so it returns to 0 only if every opened gesture was closed.
    QObject::connect(button, &ColorParamWidget::editing, page(), [&open](bool on) { open += on ? 1 : -1; });
    bool shown = false;
    whenModalShows([&](QWidget*) {
        shown = true;
        delete button;
    });
    // Emits the clicked signal directly instead of simulating a press.
    button->clicked();
    EXPECT_TRUE(shown);
    EXPECT_EQ(open, 0);
}

TEST_F(ParamWidgets, FinalOnlyColourDialogReportsOnlyAnAcceptedColour) {
    ColorLumParameter parameter("tint", 0.0f, 1.0f, tokEmpty, "");
    // With the fifth constructor argument true, only an accepted dialog reports a colour.
    auto* button = new ColorParamWidget(page(), &parameter, nullptr, false, true);
    QSignalSpy changed(button, qOverload<ParamWidget*>(&ColorParamWidget::changed));
    // The same button runs reject first and then accept, so changed is cumulative: 0 after the
    // first run and 1 after the second. Typing "255" into blue gives 1.0.
    for (const bool accept : {false, true}) {
        whenModalShows([accept](QWidget* dialog) {
            auto* picker = dialog->findChild<ColorPicker*>();
            picker->blueField()->selectAll();
            QTest::keyClicks(picker->blueField(), "255");
            if (accept)
                static_cast<QDialog*>(dialog)->accept();
            else
                static_cast<QDialog*>(dialog)->reject();
        });
        button->click();
        EXPECT_EQ(changed.size(), accept ? 1 : 0);
        EXPECT_FLOAT_EQ(button->heldColor().b, accept ? 1.0f : 0.0f);
    }
}

TEST_F(ParamWidgets, StringReportsEditsButNotAVisit) {
    const char* const extensions[] = {"lum", nullptr};
    FilenameLumParameter parameter("scene_file", extensions, tokEmpty, "");
    AttrChunk* a = chunk({{"scene_file", "a.lum"}});
    AttrChunk* b = chunk({{"scene_file", "b.lum"}});
    // The widget is given the parameter's extensions, with the two flags set to true and false.
    auto* field = new StringParamWidget(page(), &parameter, a, parameter.extensions, "", true, false);
    QSignalSpy changed(field, qOverload<ParamWidget*>(&StringParamWidget::changed));
    field->load(a, false);
    field->load(a, true);
    EXPECT_EQ(field->text(), "a.lum");
    field->load(b, true);
    EXPECT_EQ(field->text(), "---");

    // Leaving the field and pressing Return without typing is a visit and commits nothing. The
    // mixed display is then reported by values() as the literal "---".
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field->edit(), &focusOut);
    QTest::keyClick(field->edit(), Qt::Key_Return);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(stringsOf(field->values()), (Strings{{"scene_file", "---"}}));

    field->edit()->selectAll();
    QTest::keyClicks(field->edit(), "c.lum");
    EXPECT_EQ(changed.size(), 0);
    QTest::keyClick(field->edit(), Qt::Key_Return);
    ASSERT_EQ(changed.size(), 1);
    // A focus-out after Return has already committed the same text emits nothing more.
    QApplication::sendEvent(field->edit(), &focusOut);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(stringsOf(field->values()), (Strings{{"scene_file", "c.lum"}}));

    // New typing followed by focus-out commits, raising the count to 2, so focus-out reports edits
    // that Return did not.
    QTest::keyClicks(field->edit(), "x");
    QApplication::sendEvent(field->edit(), &focusOut);
    EXPECT_EQ(changed.size(), 2);

    StringLumParameter plain("comment", tokEmpty, "");
    // With no extensions and the flags set to false and true, the browse button is hidden and
    // drops are refused.
    StringParamWidget fixed(page(), &plain, a, {}, "", false, true);
    EXPECT_TRUE(fixed.browseButton()->isHidden());
    EXPECT_FALSE(fixed.acceptDrops());
}

TEST_F(ParamWidgets, ArrayGridHeadsColumnsAndMergesCellByCell) {
    const float min[] = {-10, -10, -10};
    const float max[] = {10, 10, 10};
    const int digits[] = {1, 1, 1};
    // "offset" is declared with 0 and "points" with 2 as the third argument, and both use 3
    // columns with range -10 to 10 and 1 digit.
    ArrayLumParameter vector("offset", 0, 3, min, max, digits, nullptr, tokEmpty, "");
    ArrayLumParameter array("points", 2, 3, min, max, digits, nullptr, tokEmpty, "");
    // Both shapes must get the column headers X, Y, Z, and one row of cells per parameter->rows().
    for (ArrayLumParameter* parameter : {&vector, &array}) {
        ArrayParamWidget grid(page(), parameter, nullptr, false, false);
        QStringList headers;
        for (const QLabel* label : grid.findChildren<QLabel*>())
            headers << label->text();
        EXPECT_EQ(headers, (QStringList{"X", "Y", "Z"})) << parameter->name.text();
        EXPECT_EQ(grid.cells().size(), static_cast<size_t>(parameter->rows()));
    }

    // Attribute names follow name_row_axis. Loading a and then merging b leaves points_0_x equal,
    // points_1_z differing, and everything else unset.
    AttrChunk* a = chunk({}, {{"points_0_x", 1.0f}, {"points_1_z", 2.0f}});
    AttrChunk* b = chunk({}, {{"points_0_x", 1.0f}, {"points_1_z", 3.0f}});
    auto* grid = new ArrayParamWidget(page(), &array, a, true, false);
    QSignalSpy changed(grid, qOverload<ParamWidget*>(&ArrayParamWidget::changed));
    QSignalSpy editing(grid, &ArrayParamWidget::editing);
    grid->load(a, false);
    grid->load(b, true);
    // The merge is cell by cell: equal cells keep their value, the differing cell shows "---", and
    // unset cells show 0 with one digit, "0.0".
    EXPECT_EQ(grid->cells()[0][0]->text(), "1.0");
    EXPECT_EQ(grid->cells()[1][2]->text(), "---");
    EXPECT_EQ(grid->cells()[1][1]->text(), "0.0");
    // values() lists every cell row by row, x y z. The mixed cell reports the first chunk's 2.0.
    EXPECT_EQ(numbersOf(grid->values()), (Numbers{{"points_0_x", 1.0f},
                                                  {"points_0_y", 0.0f},
                                                  {"points_0_z", 0.0f},
                                                  {"points_1_x", 0.0f},
                                                  {"points_1_y", 0.0f},
                                                  {"points_1_z", 2.0f}}));

    NumberEdit* cell = grid->cells()[1][0];
    cell->selectAll();
    QTest::keyClicks(cell, "4");
    QTest::keyClick(cell, Qt::Key_Return);
    ASSERT_EQ(changed.size(), 1);
    // numbers[3] is points_1_x in the row-by-row order shown above, which is the edited cell
    // [1][0].
    EXPECT_FLOAT_EQ(grid->values().numbers[3].second, 4.0f);
    // A press and release on a cell emits editing twice, for the start and end of the gesture.
    sendMouse(cell, QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton, Qt::LeftButton);
    sendMouse(cell, QEvent::MouseButtonRelease, QPoint(50, 50), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(editing.size(), 2);
}

TEST_F(ParamWidgets, ConstHoldsItsValues) {
    ParamValues values;
    values.strings.emplace_back(StringToken("name"), "cube");
    values.numbers.emplace_back(StringToken("weight"), 2.5f);
    // The widget keeps the values it was given and ignores load. It has no parent and no
    // parameter.
    ConstParamWidget fixed(nullptr, values);
    fixed.load(chunk({{"name", "other"}}), false);
    EXPECT_EQ(stringsOf(fixed.values()), (Strings{{"name", "cube"}}));
    EXPECT_EQ(numbersOf(fixed.values()), (Numbers{{"weight", 2.5f}}));
    EXPECT_EQ(fixed.parameter(), nullptr);
}

TEST_F(ParamWidgets, DeletingTheWidgetWhileItsColourDialogRunsIsSafe) {
    ColorLumParameter parameter("tint", 0.0f, 1.0f, tokEmpty, "");
    // The QPointer becomes null when the widget is deleted, which lets the test check the deletion
    // after click() returns.
    QPointer<ColorParamWidget> button = new ColorParamWidget(page(), &parameter, nullptr, false, false);
    whenModalShows([&](QWidget*) { delete button.data(); });
    button->click();
    EXPECT_TRUE(button.isNull());
    // After the widget is deleted mid-dialog, no modal widget may be left active.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
