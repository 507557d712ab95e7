/*
 * Connects a NumberEdit to a numeric parameter. load shows the parameter's value on an object
 * through loadNumberField. values reports the field's current value under the parameter's name.
 * The field's changed(float) is re-emitted as changed(this).
 */
#include "vesklib/widgets/NumParamWidget.h"

#include "scene/lum/LumParameter.h"

void loadNumberField(NumberEdit* field, float value, bool merge) {
    if (merge) {
        // NumberEdit::setText only replaces the text; the field's value keeps the first object's
        // number.
        if (value != field->value())
            field->setText(QString::fromLatin1(mixedValueText));
        // A field that is already mixed stays mixed for later objects. For example, the field
        // holds 2 and a merged 3 shows "---", and a later 2 still finds "---" and returns.
        if (value != field->value() || field->text() == QLatin1String(mixedValueText))
            return;
    }
    field->set(value);
}

int numberFieldFlags(bool finalOnly) {
    // Both cases are Lazy; finalOnly also makes a drag report once, at the release.
    return finalOnly ? NumberEdit::ReportOnRelease | NumberEdit::Lazy : NumberEdit::Lazy;
}

NumParamWidget::NumParamWidget(QWidget* owner, NumLumParameter* parameter, const Chunk* object, bool compact,
                               bool finalOnly)
    : NumberEdit(owner, 64, compact ? 1.0f : 1.25f, parameter->min, parameter->max, parameter->digits,
                 parameter->pow2, 1.0f, 0.0f, numberFieldFlags(finalOnly)),
      ParamWidget(owner, object, parameter) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, qOverload<float>(&NumberEdit::changed), this, qOverload<>(&NumParamWidget::changed));
}

void NumParamWidget::load(const Chunk* object, bool merge) {
    loadNumberField(this, static_cast<NumLumParameter*>(m_parameter)->valueOf(object), merge);
}

ParamValues NumParamWidget::values() const {
    ParamValues values;
    values.numbers.emplace_back(m_parameter->name, value());
    return values;
}

void NumParamWidget::changed() { emit changed(this); }
