/*
 * Tests the colour widgets through real Qt events and signals: ColorButton clicks, drags and drop
 * checks; ColorPicker channel typing, stored colours and mono mode; and the pictures that the
 * SatValPicker square and HuePicker strip paint. Drags are simulated by sending a drag-enter event
 * and, only if the widget accepted it, a drop event with the same mime data. Colours travel as
 * TypedDrag payloads of cVector3, stamped with the current process header. Each test first makes
 * sure the shared test application exists, and registers cColor3 before spying on any signal that
 * carries one.
 */
#include "WidgetTestSupport.h"

#include "vesklib/widgets/ColorButton.h"
#include "vesklib/widgets/ColorPicker.h"
#include "vesklib/widgets/HuePicker.h"
#include "vesklib/widgets/NumberEdit.h"
#include "vesklib/widgets/SatValPicker.h"
#include "vesklib/widgets/TypedDrag.h"

#include "Tallix/Vector/Vector3.h"
#include "scene/base/RefCount.h"
#include "scene/model/AttrChunk.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Declaring cColor3 lets QVariant hold it, so spied signal arguments can be read back with
// value<cColor3>().
Q_DECLARE_METATYPE(cColor3)

namespace {

class ColorWidgets : public ::testing::Test {
protected:
    // A QApplication must exist before any widget is built.
    void SetUp() override { testApplication(); }
};

// Offers the data to the widget as a drag; true when it accepts, then drops it.
bool dragAndDrop(QWidget* target, const QMimeData* data) {
    const QPoint centre = target->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // The event is cleared first, so the result reflects only whether the widget's drag-enter
    // handler accepted it.
    enter.setAccepted(false);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    // The drop goes out only after an accepted enter, as in a real drag, so refused data never
    // reaches the drop handler.
    QDropEvent drop(QPointF(centre), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return true;
}

std::unique_ptr<QMimeData> colourData(float r, float g, float b) {
    const Tallix::cVector3 colour(r, g, b);
    // This is a one-element payload stamped with this process's header, the form a plain colour
    // button accepts.
    return std::make_unique<TypedDrag<Tallix::cVector3>>(&colour, &colour + 1, TypedDragHeader::current());
}

void expectColour(const cColor3& actual, float r, float g, float b) {
    EXPECT_FLOAT_EQ(actual.r, r);
    EXPECT_FLOAT_EQ(actual.g, g);
    EXPECT_FLOAT_EQ(actual.b, b);
}

}  // namespace

TEST_F(ColorWidgets, MonoButtonShowsAndHandsOutGrey) {
    ColorButton button(nullptr, 40, 20, 3, cColor3{1.0f, 0.0f, 0.0f});
    button.setMono(true);
    button.resize(40, 20);
    // grab() renders the widget off screen, so the painted swatch can be checked without showing
    // it.
    const QImage shown = button.grab().toImage();
    const QColor centre = shown.pixelColor(shown.rect().center());
    // Mono mode turns red (1, 0, 0) into a grey of 0.3. Since 0.3 of 255 is 76.5, the centre pixel
    // is expected to read 76.
    EXPECT_EQ(centre.red(), 76);
    EXPECT_EQ(centre.green(), 76);
    EXPECT_EQ(centre.blue(), 76);

    qRegisterMetaType<cColor3>();
    QSignalSpy clicked(&button, qOverload<int, const cColor3&>(&ColorButton::clicked));
    button.click();
    ASSERT_EQ(clicked.size(), 1);
    // The first argument is the index the button was built with (3); the second is the colour as
    // handed out, already grey.
    EXPECT_EQ(clicked[0][0].toInt(), 3);
    expectColour(clicked[0][1].value<cColor3>(), 0.3f, 0.3f, 0.3f);

    const std::unique_ptr<QMimeData> data(button.colorDragData());
    Tallix::cVector3 dragged;
    // The drag payload carries the same grey as the click.
    ASSERT_TRUE(decodeSingle(data.get(), dragged, TypedDragHeader::current()));
    EXPECT_FLOAT_EQ(dragged.x, 0.3f);
    EXPECT_FLOAT_EQ(dragged.z, 0.3f);
}

TEST_F(ColorWidgets, DragBetweenButtonsCarriesTheColour) {
    ColorButton source(nullptr, 40, 20, 0, cColor3{0.2f, 0.4f, 0.8f});
    ColorButton target(nullptr, 40, 20, 5, cColor3{});
    qRegisterMetaType<cColor3>();
    QSignalSpy dropped(&target, qOverload<int, const cColor3&>(&ColorButton::dropped));
    const std::unique_ptr<QMimeData> data(source.colorDragData());
    ASSERT_TRUE(dragAndDrop(&target, data.get()));
    // The drop replaces the target's held colour and emits dropped with the target's own index 5.
    // The button must not be left looking pressed.
    expectColour(target.heldColor(), 0.2f, 0.4f, 0.8f);
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped[0][0].toInt(), 5);
    EXPECT_FALSE(target.isDown());
}

TEST_F(ColorWidgets, DropsAreCheckedBeforeTheyAreTaken) {
    ColorButton mono(nullptr, 40, 20, 0, cColor3{});
    mono.setMono(true);
    // A mono button refuses a colour whose channels differ, and takes one whose three channels are
    // equal.
    EXPECT_FALSE(dragAndDrop(&mono, colourData(0.2f, 0.5f, 0.2f).get()));
    EXPECT_TRUE(dragAndDrop(&mono, colourData(0.4f, 0.4f, 0.4f).get()));
    expectColour(mono.color(), 0.4f, 0.4f, 0.4f);

    ColorButton plain(nullptr, 40, 20, 0, cColor3{});
    const Tallix::cVector3 two[] = {{1, 0, 0}, {0, 1, 0}};
    TypedDrag<Tallix::cVector3> pair(std::begin(two), std::end(two), TypedDragHeader::current());
    // A payload of two colours is refused, even though each colour on its own would be acceptable.
    EXPECT_FALSE(dragAndDrop(&plain, &pair));
    const Tallix::cVector3 red(1, 0, 0);
    // A header carrying another process id marks the data as foreign, and the drop is refused.
    TypedDrag<Tallix::cVector3> foreign(&red, &red + 1, TypedDragHeader{TypedDragHeader::current().processId + 1});
    EXPECT_FALSE(dragAndDrop(&plain, &foreign));
    QMimeData text;
    text.setText("1 0 0");
    // Plain text is refused even when it reads like a colour. After all three refusals the held
    // colour is still the default black.
    EXPECT_FALSE(dragAndDrop(&plain, &text));
    expectColour(plain.heldColor(), 0.0f, 0.0f, 0.0f);
}

TEST_F(ColorWidgets, TypingIntoAChannelReportsEveryKeystroke) {
    ColorPicker picker(nullptr, nullptr, 16, 0);
    picker.setColor(cColor3{1.0f, 0.0f, 0.0f});
    qRegisterMetaType<cColor3>();
    QSignalSpy changed(&picker, &ColorPicker::colorChanged);
    NumberEdit* green = picker.greenField();
    green->selectAll();
    // Without the Lazy flag every keystroke emits colorChanged. Green therefore passes through 1,
    // 12 and 128, each divided by 255.
    QTest::keyClicks(green, "128");
    ASSERT_EQ(changed.size(), 3);
    const float expected[] = {1.0f, 12.0f, 128.0f};
    for (int i = 0; i < 3; ++i)
        expectColour(changed[i][0].value<cColor3>(), 1.0f, expected[i] / 255.0f, 0.0f);
    expectColour(picker.currentColor(), 1.0f, 128.0f / 255.0f, 0.0f);
    EXPECT_EQ(picker.redField()->text(), "255");
    EXPECT_EQ(picker.blueField()->text(), "0");
    // With red 255 and blue 0 the largest channel is 255 and the smallest is 0. Saturation
    // therefore stays (255 − 0) / 255 = 1 whatever green becomes.
    EXPECT_FLOAT_EQ(picker.satValPicker()->sat(), 1.0f);
}

TEST_F(ColorWidgets, SquareDragClampsToTheCorner) {
    ColorPicker picker(nullptr, nullptr, 0, 0);
    SatValPicker* square = picker.satValPicker();
    square->resize(101, 101);
    qRegisterMetaType<cColor3>();
    QSignalSpy editing(&picker, &ColorPicker::editing);
    QSignalSpy changed(&picker, &ColorPicker::colorChanged);
    // This point lies far to the right of and above the 101 by 101 square.
    const QPoint beyond = square->mapToGlobal(QPoint(300, -50));
    sendMouse(square, QEvent::MouseButtonPress, square->mapToGlobal(QPoint(50, 50)), Qt::LeftButton, Qt::LeftButton);
    sendMouse(square, QEvent::MouseMove, beyond, Qt::NoButton, Qt::LeftButton);
    sendMouse(square, QEvent::MouseButtonRelease, beyond, Qt::LeftButton, Qt::NoButton);
    // Both coordinates clamp to 1 at the top-right corner rather than following the pointer out of
    // the square.
    EXPECT_FLOAT_EQ(square->sat(), 1.0f);
    EXPECT_FLOAT_EQ(square->val(), 1.0f);
    // The press, move and release together must give exactly two editing signals and two colour
    // changes; the last change is the clamped colour.
    ASSERT_EQ(editing.size(), 2);
    ASSERT_EQ(changed.size(), 2);
    expectColour(changed[1][0].value<cColor3>(), 1.0f, 0.0f, 0.0f);  // hue 0 at full saturation and value
}

TEST_F(ColorWidgets, SquarePictureMatchesHsvAndIsBuiltOncePerHue) {
    SatValPicker square(nullptr);
    square.resize(65, 65);
    square.setHue(1.0f / 3.0f);  // green
    square.set(0.0f, 0.0f);
    const QImage first = square.grab().toImage();
    // pictureBuilds counts renders of the square's background. Moving the marker must reuse the
    // picture; only a new hue rebuilds it.
    const int builds = square.pictureBuilds();
    square.set(0.5f, 0.5f);
    square.grab();
    EXPECT_EQ(square.pictureBuilds(), builds);
    square.setHue(2.0f / 3.0f);
    square.grab();
    EXPECT_EQ(square.pictureBuilds(), builds + 1);

    // Top right is full saturation and value, the left edge is grey, the bottom black.
    EXPECT_EQ(first.pixelColor(64, 0), QColor(0, 255, 0));
    // On a 65-pixel square, value runs from 1 at row 0 to 0 at row 64. Row 20 therefore has value
    // 1 − 20/64 = 0.6875, and 0.6875 × 255 ≈ 175 on the grey left edge.
    EXPECT_EQ(first.pixelColor(0, 20), QColor(175, 175, 175));
    EXPECT_EQ(first.pixelColor(40, 64).value(), 0);
}

TEST_F(ColorWidgets, MonoPickerShowsGreyStripSwatchAndRed) {
    ColorPicker picker(nullptr, nullptr, 0, 0);
    picker.setColor(cColor3{1.0f, 0.0f, 0.0f});
    picker.show();
    // Mono is switched on after show(), so the visibility checks see what the switch itself hides
    // and shows.
    picker.setMono(true);
    EXPECT_TRUE(picker.greyPicker()->isVisible());
    EXPECT_TRUE(picker.redField()->isVisible());
    EXPECT_TRUE(picker.currentButton()->isVisible());
    EXPECT_FALSE(picker.huePicker()->isVisible());
    EXPECT_FALSE(picker.satValPicker()->isVisible());
    EXPECT_FALSE(picker.greenField()->isVisible());
    EXPECT_FALSE(picker.blueField()->isVisible());
    expectColour(picker.currentColor(), 0.3f, 0.3f, 0.3f);
    EXPECT_EQ(picker.redField()->text(), "77");  // 0.3 x 255 printed with no decimals

    qRegisterMetaType<cColor3>();
    QSignalSpy changed(&picker, &ColorPicker::colorChanged);
    picker.redField()->selectAll();
    // Red is the only channel field left, and 51/255 = 0.2 becomes the grey on all three channels.
    QTest::keyClicks(picker.redField(), "51");
    ASSERT_FALSE(changed.isEmpty());
    expectColour(changed.back()[0].value<cColor3>(), 0.2f, 0.2f, 0.2f);
}

TEST_F(ColorWidgets, StoredColoursLiveInTheSettingsChunk) {
    // Without a settings chunk the picker builds no stored buttons, even when asked for 16.
    ColorPicker without(nullptr, nullptr, 16, 0);
    EXPECT_TRUE(without.storedButtons().empty());
    for (int index : {-1, 0, 15, 16})
        without.setStoredColor(index, cColor3{1, 1, 1});  // ignored, nothing to write into

    RefCount<AttrChunk> settings(new AttrChunk);
    // Attribute names carry the button index unchanged, so RecentColor1_green seeds the green of
    // storedButtons()[1]. That button's red and blue are expected to read 0.
    settings->setNumberAttr(StringToken("RecentColor1_green"), 0.5f, true);
    ColorPicker picker(nullptr, settings.get(), 4, 0);
    ASSERT_EQ(picker.storedButtons().size(), 4u);
    expectColour(picker.storedButtons()[1]->heldColor(), 0.0f, 0.5f, 0.0f);

    picker.setStoredColor(3, cColor3{0.25f, 0.5f, 0.75f});
    // Index 4 is past the four buttons (0 to 3), so RecentColor4_red is expected still to read 0.
    picker.setStoredColor(4, cColor3{1, 1, 1});
    EXPECT_FLOAT_EQ(settings->getNumberAttr(StringToken("RecentColor3_red")), 0.25f);
    EXPECT_FLOAT_EQ(settings->getNumberAttr(StringToken("RecentColor3_blue")), 0.75f);
    EXPECT_FLOAT_EQ(settings->getNumberAttr(StringToken("RecentColor4_red")), 0.0f);

    // A stored button hands its colour to the picker when clicked.
    qRegisterMetaType<cColor3>();
    QSignalSpy changed(&picker, &ColorPicker::colorChanged);
    picker.storedButtons()[3]->click();
    ASSERT_EQ(changed.size(), 1);
    expectColour(picker.currentColor(), 0.25f, 0.5f, 0.75f);
}

TEST_F(ColorWidgets, HueStripRunsFromRedThroughTheHuesAndGreyFromWhite) {
    HuePicker hue(nullptr, false);
    HuePicker grey(nullptr, true);
    // On a 61-row strip the hue at row y is 1 − y/60. Row 0 is hue 1, which is red again; row 20
    // is 2/3; row 30 is 0.5; and row 40 is 1/3.
    hue.resize(22, 61);
    grey.resize(44, 61);
    hue.set(0.5f);  // the markers sit on row 30
    grey.set(0.5f);
    const QImage hues = hue.grab().toImage();
    const QImage greys = grey.grab().toImage();
    EXPECT_EQ(hues.pixelColor(10, 0), QColor(255, 0, 0));
    EXPECT_EQ(hues.pixelColor(10, 20), QColor(0, 0, 255));  // hue 2/3
    EXPECT_EQ(hues.pixelColor(10, 40), QColor(0, 255, 0));  // hue 1/3
    // The marker is white drawn by exclusive-or over the cyan of hue 0.5.
    EXPECT_EQ(qRgb(qRed(hues.pixel(10, 30)), qGreen(hues.pixel(10, 30)), qBlue(hues.pixel(10, 30))), qRgb(255, 0, 0));
    EXPECT_EQ(greys.pixelColor(40, 0), QColor(255, 255, 255));
    EXPECT_EQ(greys.pixelColor(40, 60), QColor(0, 0, 0));
    // The hints are 256 rows tall regardless of the 61 rows set here; their widths match the 22
    // and 44 pixels used.
    EXPECT_EQ(hue.sizeHint(), QSize(22, 256));
    EXPECT_EQ(grey.sizeHint(), QSize(44, 256));
}

TEST_F(ColorWidgets, ColourDroppedOnTheSwatchBecomesThePickersColour) {
    ColorPicker picker(nullptr, nullptr, 0, 0);
    qRegisterMetaType<cColor3>();
    QSignalSpy changed(&picker, &ColorPicker::colorChanged);
    ASSERT_TRUE(dragAndDrop(picker.currentButton(), colourData(0.0f, 0.0f, 1.0f).get()));
    ASSERT_EQ(changed.size(), 1);
    expectColour(picker.currentColor(), 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(picker.blueField()->text(), "255");
    // Pure blue sets the blue field to 255 and moves the hue strip to 2/3. A swatch drop therefore
    // updates the fields and the strip, not only the colour.
    EXPECT_FLOAT_EQ(picker.huePicker()->value(), 2.0f / 3.0f);
}
