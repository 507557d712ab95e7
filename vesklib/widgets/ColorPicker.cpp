/*
 * A colour chooser that keeps a saturation/value square, a hue strip, a grey strip and three
 * channel fields in step around one current swatch. Each editor's change handler computes the new
 * colour, writes it to the swatch, refreshes the other editors and emits colorChanged, while
 * setColor refreshes everything without emitting. Stored swatches read their colours from a
 * settings chunk's number attributes at construction and write them back when a colour is dropped
 * on one. Mono mode hides the hue strip, the square and the green and blue fields, and shows the
 * grey strip instead.
 */
#include "vesklib/widgets/ColorPicker.h"

#include "vesklib/widgets/ColorButton.h"
#include "vesklib/widgets/HuePicker.h"
#include "vesklib/widgets/NumberEdit.h"
#include "vesklib/widgets/SatValPicker.h"

#include "pixelgrove/colour.h"
#include "scene/model/Chunk.h"

#include <QBoxLayout>
#include <QGridLayout>

#include <array>
#include <cstdio>

namespace {

// Builds the three attribute names for one stored colour; index 3 gives RecentColor3_red,
// RecentColor3_green and RecentColor3_blue.
std::array<StringToken, 3> storedTokens(int index) {
    static const char* const formats[] = {"RecentColor%d_red", "RecentColor%d_green", "RecentColor%d_blue"};
    std::array<StringToken, 3> tokens;
    for (int c = 0; c < 3; ++c) {
        char name[64];
        std::snprintf(name, sizeof name, formats[c], index);
        tokens[static_cast<size_t>(c)] = StringToken(name);
    }
    return tokens;
}

NumberEdit* channelField(QWidget* parent) {
    return new NumberEdit(parent, 40, 1.25f, 0.0f, 255.0f, 0, false, 255.0f, 0.0f, NumberEdit::Unclamped);
}

// Converts hue, saturation and value to RGB through HSVColor::toRGB.
cColor3 fromHsv(float h, float s, float v) {
    cColor3 colour;
    HSVColor{h, s, v}.toRGB(colour.r, colour.g, colour.b);
    return colour;
}

}  // namespace

ColorPicker::ColorPicker(QWidget* parent, Chunk* settings, int storedCount, int margin)
    : QWidget(parent), m_settings(settings) {
    m_red = channelField(this);
    m_green = channelField(this);
    m_blue = channelField(this);
    m_hue = new HuePicker(this, false);
    m_satVal = new SatValPicker(this);
    m_grey = new HuePicker(this, true);
    m_current = new ColorButton(this, 100, 48, -1, cColor3{});
    // Without a settings chunk, no stored swatches are created, whatever storedCount says.
    for (int i = 0; m_settings && i < storedCount; ++i) {
        const auto tokens = storedTokens(i);
        const cColor3 colour{m_settings->getNumberAttr(tokens[0]), m_settings->getNumberAttr(tokens[1]),
                             m_settings->getNumberAttr(tokens[2])};
        m_stored.push_back(new ColorButton(this, 50, 1, i, colour));
    }
    // The picker starts in colour mode, so the grey strip starts hidden; setMono swaps the strips.
    m_grey->hide();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(margin, margin, margin, margin);
    outer->setSpacing(6);
    outer->addStretch();
    auto* row = new QHBoxLayout;
    outer->addLayout(row);
    outer->addStretch();
    row->addStretch();
    row->addWidget(m_satVal);
    row->addWidget(m_hue);
    row->addWidget(m_grey);
    row->addSpacing(6);
    auto* column = new QVBoxLayout;
    row->addLayout(column);
    row->addStretch();
    column->addWidget(m_current, 1);
    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    // Stored swatches fill a two-column grid row by row, so index 5 lands in row 2, column 1.
    for (size_t i = 0; i < m_stored.size(); ++i)
        grid->addWidget(m_stored[i], static_cast<int>(i / 2), static_cast<int>(i % 2));
    column->addLayout(grid, 3);
    auto* fields = new QHBoxLayout;
    fields->setSpacing(2);
    fields->addWidget(m_red);
    fields->addWidget(m_green);
    fields->addWidget(m_blue);
    column->addLayout(fields);

    connect(m_hue, &HuePicker::changed, this, &ColorPicker::hueChanged);
    connect(m_satVal, &SatValPicker::changed, this, &ColorPicker::satValChanged);
    connect(m_grey, &HuePicker::changed, this, &ColorPicker::greyChanged);
    for (NumberEdit* field : {m_red, m_green, m_blue})
        connect(field, qOverload<NumberEdit*, float>(&NumberEdit::changed), this, &ColorPicker::rgbChanged);
    // A colour dropped on the current swatch refreshes every editor and is also reported as a user
    // change.
    const auto droppedColour = qOverload<const cColor3&>(&ColorButton::dropped);
    connect(m_current, droppedColour, this, &ColorPicker::setColor);
    connect(m_current, droppedColour, this, &ColorPicker::colorChanged);
    for (ColorButton* button : m_stored) {
        const auto clickedColour = qOverload<const cColor3&>(&ColorButton::clicked);
        connect(button, clickedColour, this, &ColorPicker::setColor);
        connect(button, clickedColour, this, &ColorPicker::colorChanged);
        const auto droppedStored = qOverload<int, const cColor3&>(&ColorButton::dropped);
        connect(button, droppedStored, this, &ColorPicker::setStoredColor);
        connect(button, droppedStored, this, &ColorPicker::storedColorChanged);
    }
    for (NumberEdit* field : {m_red, m_green, m_blue})
        connect(field, &NumberEdit::editing, this, &ColorPicker::editing);
    connect(m_hue, &HuePicker::editing, this, &ColorPicker::editing);
    connect(m_satVal, &SatValPicker::editing, this, &ColorPicker::editing);
    connect(m_grey, &HuePicker::editing, this, &ColorPicker::editing);

    // Initialises every editor from one colour, so the swatch, the strips and the fields agree
    // from the start.
    setColor(cColor3{});
}

cColor3 ColorPicker::currentColor() const { return m_current->color(); }

// The hue strip and the square's tint both take the same hue, and the grey strip takes the
// colour's luminance.
void ColorPicker::showHsv(const cColor3& colour) {
    HSVColor hsv{};
    hsv.fromRGB(colour.r, colour.g, colour.b);
    m_hue->set(hsv.h);
    m_grey->set(luminance(colour));
    m_satVal->set(hsv.s, hsv.v);
    m_satVal->setHue(hsv.h);
}

// The field being typed in is passed as except, so its text is not rewritten under the cursor.
void ColorPicker::showChannels(const cColor3& colour, const NumberEdit* except) {
    if (m_red != except)
        m_red->set(colour.r);
    if (m_green != except)
        m_green->set(colour.g);
    if (m_blue != except)
        m_blue->set(colour.b);
}

void ColorPicker::setColor(const cColor3& colour) {
    m_current->set(colour);
    showHsv(colour);
    showChannels(colour, nullptr);
}

// The new hue is combined with the square's current saturation and value, and the square is
// retinted to match.
void ColorPicker::hueChanged(float hue) {
    const cColor3 colour = fromHsv(hue, m_satVal->sat(), m_satVal->val());
    m_current->set(colour);
    m_satVal->setHue(hue);
    showChannels(colour, nullptr);
    emit colorChanged(colour);
}

// The hue is read from the strip rather than recomputed from the result, so a grey or black colour
// keeps the hue the user chose.
void ColorPicker::satValChanged(float sat, float val) {
    const cColor3 colour = fromHsv(m_hue->value(), sat, val);
    m_current->set(colour);
    m_grey->set(luminance(colour));
    showChannels(colour, nullptr);
    emit colorChanged(colour);
}

// A grey value sets all three channels equally; showHsv then derives the strip and square
// positions from that grey.
void ColorPicker::greyChanged(float grey) {
    const cColor3 colour{grey, grey, grey};
    m_current->set(colour);
    showHsv(colour);
    showChannels(colour, nullptr);
    emit colorChanged(colour);
}

// In mono mode only the red field is visible, and its value sets all three channels.
void ColorPicker::rgbChanged(NumberEdit* field, float value) {
    cColor3 colour = currentColor();
    if (m_mono)
        colour = cColor3{value, value, value};
    else if (field == m_red)
        colour.r = value;
    else if (field == m_green)
        colour.g = value;
    else if (field == m_blue)
        colour.b = value;
    m_current->set(colour);
    showHsv(colour);
    showChannels(colour, field);
    emit colorChanged(colour);
}

// A repeated call is a no-op. The closing setColor refreshes every editor from the current colour
// under the new visibility.
void ColorPicker::setMono(bool mono) {
    if (mono == m_mono)
        return;
    m_current->setMono(mono);
    for (ColorButton* button : m_stored)
        button->setMono(mono);
    m_hue->setVisible(!mono);
    m_satVal->setVisible(!mono);
    m_green->setVisible(!mono);
    m_blue->setVisible(!mono);
    m_grey->setVisible(mono);
    m_mono = mono;
    setColor(currentColor());
}

// Out-of-range indices are ignored. An index in range means stored swatches exist, which happens
// only when a settings chunk was given at construction, so m_settings is non-null here.
void ColorPicker::setStoredColor(int index, const cColor3& colour) {
    if (index < 0 || index >= static_cast<int>(m_stored.size()))
        return;
    m_stored[static_cast<size_t>(index)]->set(colour);
    const auto tokens = storedTokens(index);
    m_settings->setNumberAttr(tokens[0], colour.r, true);
    m_settings->setNumberAttr(tokens[1], colour.g, true);
    m_settings->setNumberAttr(tokens[2], colour.b, true);
}
