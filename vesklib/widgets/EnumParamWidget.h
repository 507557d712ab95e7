#pragma once

#include "vesklib/widgets/ParamWidget.h"
#include "vesklib/widgets/TreeCombo.h"

#include <vector>

class EnumLumParameter;

// A combo box for an enumeration. A value outside the choices shows as its own text
// in an extra last item, mixed values as "---".
class EnumParamWidget : public TreeCombo, public ParamWidget {
    Q_OBJECT
public:
    EnumParamWidget(QWidget* owner, EnumLumParameter* parameter, const Chunk* object);

    void load(const Chunk* object, bool merge) override;
    ParamValues values() const override;
    bool hasBlankItem() const { return m_blankItem; }

public slots:
    void changed(int index);

signals:
    void changed(ParamWidget* widget);

private:
    void removeBlankItem();

    std::vector<StringToken> m_items;
    bool m_blankItem = false;
};
