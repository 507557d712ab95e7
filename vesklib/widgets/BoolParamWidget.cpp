/*
 * Edits a boolean parameter with a check box that shows the middle state when the objects loaded
 * with merge disagree, and reports the value as the string "true" or an empty string.
 */
#include "vesklib/widgets/BoolParamWidget.h"

#include "scene/lum/LumParameter.h"

BoolParamWidget::BoolParamWidget(QWidget* owner, BoolLumParameter* parameter, const Chunk* object)
    : QCheckBox(owner), ParamWidget(owner, object, parameter) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, qOverload<>(&BoolParamWidget::changed));
}

void BoolParamWidget::load(const Chunk* object, bool merge) {
    const bool value = static_cast<BoolLumParameter*>(m_parameter)->valueOf(object);
    // Once mixed, further merged loads leave it mixed.
    if (merge && checkState() == Qt::PartiallyChecked)
        return;
    if (merge && value != (checkState() == Qt::Checked)) {
        setTristate(true);
        setCheckState(Qt::PartiallyChecked);
        return;
    }
    setTristate(false);
    setChecked(value);
}

ParamValues BoolParamWidget::values() const {
    ParamValues values;
    values.strings.emplace_back(m_parameter->name, checkState() == Qt::Checked ? std::string("true") : std::string());
    return values;
}

void BoolParamWidget::changed() {
    // A click leaves the tristate mode, so the box holds a definite value again.
    setTristate(false);
    emit changed(this);
}
