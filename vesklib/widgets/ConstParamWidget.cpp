/*
 * Holds fixed parameter values; load does nothing, so values never change.
 */
#include "vesklib/widgets/ConstParamWidget.h"

ConstParamWidget::ConstParamWidget(const Chunk* object, ParamValues values)
    : ParamWidget(nullptr, object, nullptr), m_values(std::move(values)) {}

void ConstParamWidget::load(const Chunk*, bool) {}
