/*
 * A parameter editor that shows a colour parameter as a swatch and edits it through a modal picker
 * dialog. load maps each stored channel from the parameter's min..max range into 0..1 for the
 * swatch, and values maps the swatch back into three numbers under the parameter's red, green and
 * blue tokens. Unless finalOnly, picker changes are applied live through setter, framed by
 * editing(true) and editing(false), and a cancelled dialog restores the colour held before it
 * opened. With finalOnly, only an accepted dialog changes the value.
 */
#include "vesklib/widgets/ColorParamWidget.h"

#include "vesklib/widgets/ColorPicker.h"

#include "scene/lum/LumParameter.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QVBoxLayout>

ColorParamWidget::ColorParamWidget(QWidget* owner, ColorLumParameter* parameter, const Chunk* object, bool compact,
                                   bool finalOnly)
    : ColorButton(owner, 64, compact ? 20 : 24, 0, cColor3{}), ParamWidget(owner, object, parameter),
      m_finalOnly(finalOnly) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

ColorParamWidget::~ColorParamWidget() {
    if (m_editing)
        emit editing(false);
}

void ColorParamWidget::load(const Chunk* object, bool) {
    const auto* parameter = static_cast<ColorLumParameter*>(m_parameter);
    const LumColor colour = parameter->valueOf(object);
    const float span = parameter->max - parameter->min;
    // A zero span (min equal to max) maps every channel to 0 instead of dividing by zero. With min
    // 0 and max 2, a red of 1.5 becomes 0.75.
    const auto unit = [&](float channel) { return span != 0.0f ? (channel - parameter->min) / span : 0.0f; };
    set(cColor3{unit(colour.red), unit(colour.green), unit(colour.blue)});
}

ParamValues ColorParamWidget::values() const {
    const auto* parameter = static_cast<ColorLumParameter*>(m_parameter);
    const cColor3 k = color();
    const float span = parameter->max - parameter->min;
    ParamValues values;
    // This is the inverse of load: with min 0 and max 2, a k.r of 0.75 is stored as 1.5.
    values.numbers.emplace_back(parameter->redToken, parameter->min + span * k.r);
    values.numbers.emplace_back(parameter->greenToken, parameter->min + span * k.g);
    values.numbers.emplace_back(parameter->blueToken, parameter->min + span * k.b);
    return values;
}

void ColorParamWidget::clicked() {
    // The dialog is owned by this widget, which its owner may delete while the dialog runs.
    const QPointer<ColorParamWidget> self(this);
    // The QPointer becomes null if the dialog is deleted during exec, which the read of the chosen
    // colour below relies on.
    const QPointer<QDialog> dialog = new QDialog(this);
    dialog->setWindowTitle(QString::fromStdString(displayName(*m_parameter)));
    auto* layout = new QVBoxLayout(dialog);
    auto* picker = new ColorPicker(dialog, nullptr, 16, 0);
    layout->addWidget(picker);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    picker->setColor(color());

    const cColor3 before = heldColor();
    if (!m_finalOnly) {
        connect(picker, &ColorPicker::colorChanged, this, &ColorParamWidget::setter);
        m_editing = true;
        emit editing(true);
    }
    const int result = dialog->exec();
    // If this widget was deleted during exec, its members are gone; the destructor has already
    // emitted editing(false) if a live edit was open.
    if (!self)
        return;
    // If the dialog, and the picker it owns, was destroyed, the colour from before the dialog is
    // used.
    const cColor3 chosen = dialog ? picker->currentColor() : before;
    delete dialog;
    if (m_finalOnly) {
        if (result != QDialog::Accepted)
            return;
        set(chosen);
        emit changed(this);
        return;
    }
    // Live edits were already applied through setter, so a cancel must put back the earlier colour
    // and report it.
    if (result != QDialog::Accepted) {
        set(before);
        emit changed(this);
    }
    m_editing = false;
    emit editing(false);
}

void ColorParamWidget::setter(const cColor3& colour) {
    set(colour);
    emit changed(this);
}

// Only reports the change; values reads whatever colour the swatch holds now.
void ColorParamWidget::dropped() { emit changed(this); }
