#pragma once

#include "vesklib/widgets/ParamWidget.h"

// Fixed values reported through the same path as an edit (the attribute list editor
// uses it for added, edited or deleted attributes).
class ConstParamWidget : public ParamWidget {
public:
    ConstParamWidget(const Chunk* object, ParamValues values);

    void load(const Chunk* object, bool merge) override;
    ParamValues values() const override { return m_values; }
    LumParameter* parameter() const override { return nullptr; }

private:
    ParamValues m_values;
};
