#pragma once

#include "vesklib/widgets/ColorButton.h"
#include "vesklib/widgets/ParamWidget.h"

class ColorLumParameter;

// A colour swatch for a colour; clicking it opens a colour picker in a dialog.
class ColorParamWidget : public ColorButton, public ParamWidget {
    Q_OBJECT
public:
    ColorParamWidget(QWidget* owner, ColorLumParameter* parameter, const Chunk* object, bool compact, bool finalOnly);
    // Closes the gesture of a colour dialog that is still open.
    ~ColorParamWidget() override;

    void load(const Chunk* object, bool merge) override;
    ParamValues values() const override;

    void clicked() override;
    void dropped() override;

public slots:
    void setter(const cColor3& colour);

signals:
    void changed(ParamWidget* widget);
    void editing(bool active);

private:
    bool m_finalOnly;
    bool m_editing = false;
};
