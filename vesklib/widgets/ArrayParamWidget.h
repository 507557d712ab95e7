#pragma once

#include "vesklib/widgets/ParamWidget.h"

#include <QWidget>

#include <vector>

class ArrayLumParameter;
class NumberEdit;

// A grid of number fields for an array or vector, one column per element.
class ArrayParamWidget : public QWidget, public ParamWidget {
    Q_OBJECT
public:
    ArrayParamWidget(QWidget* owner, ArrayLumParameter* parameter, const Chunk* object, bool compact, bool finalOnly);

    void load(const Chunk* object, bool merge) override;
    ParamValues values() const override;
    const std::vector<std::vector<NumberEdit*>>& cells() const { return m_cells; }

public slots:
    void changed();

signals:
    void changed(ParamWidget* widget);
    void editing(bool active);

private:
    std::vector<std::vector<NumberEdit*>> m_cells;
};
