#pragma once

#include "vesklib/widgets/NumberEdit.h"
#include "vesklib/widgets/ParamWidget.h"

class NumLumParameter;

// A number field for a number; mixed values show "---".
class NumParamWidget : public NumberEdit, public ParamWidget {
    Q_OBJECT
public:
    NumParamWidget(QWidget* owner, NumLumParameter* parameter, const Chunk* object, bool compact, bool finalOnly);

    void load(const Chunk* object, bool merge) override;
    ParamValues values() const override;

public slots:
    void changed();

signals:
    void changed(ParamWidget* widget);
};

// Loads a number into a field; with merge a different number shows as mixed.
void loadNumberField(NumberEdit* field, float value, bool merge);
// The flags a parameter's number field gets.
int numberFieldFlags(bool finalOnly);
