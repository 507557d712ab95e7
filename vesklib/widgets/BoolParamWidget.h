#pragma once

#include "vesklib/widgets/ParamWidget.h"

#include <QCheckBox>

class BoolLumParameter;

// A check box for a boolean; mixed values show the middle state.
class BoolParamWidget : public QCheckBox, public ParamWidget {
    Q_OBJECT
public:
    BoolParamWidget(QWidget* owner, BoolLumParameter* parameter, const Chunk* object);

    void load(const Chunk* object, bool merge) override;
    ParamValues values() const override;

public slots:
    void changed();

signals:
    void changed(ParamWidget* widget);
};
