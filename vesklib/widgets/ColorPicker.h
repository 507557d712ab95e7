#pragma once

#include "vesklib/widgets/Color3.h"

#include <QWidget>

#include <vector>

class Chunk;
class ColorButton;
class HuePicker;
class NumberEdit;
class SatValPicker;

// A colour chooser: a saturation/value square, a hue strip, a grey strip (mono mode),
// red, green and blue fields, a swatch of the current colour and, with a settings
// chunk, a grid of stored colours kept in that chunk's number attributes.
class ColorPicker : public QWidget {
    Q_OBJECT
public:
    ColorPicker(QWidget* parent, Chunk* settings, int storedCount, int margin);

    cColor3 currentColor() const;
    bool isMono() const { return m_mono; }

    ColorButton* currentButton() const { return m_current; }
    const std::vector<ColorButton*>& storedButtons() const { return m_stored; }
    HuePicker* huePicker() const { return m_hue; }
    HuePicker* greyPicker() const { return m_grey; }
    SatValPicker* satValPicker() const { return m_satVal; }
    NumberEdit* redField() const { return m_red; }
    NumberEdit* greenField() const { return m_green; }
    NumberEdit* blueField() const { return m_blue; }

public slots:
    virtual void setColor(const cColor3& colour);
    virtual void setStoredColor(int index, const cColor3& colour);
    virtual void setMono(bool mono);
    virtual void hueChanged(float hue);
    virtual void greyChanged(float grey);
    virtual void satValChanged(float sat, float val);
    virtual void rgbChanged(NumberEdit* field, float value);

signals:
    void colorChanged(const cColor3& colour);
    void storedColorChanged(int index, const cColor3& colour);
    void editing(bool active);

private:
    void showHsv(const cColor3& colour);
    void showChannels(const cColor3& colour, const NumberEdit* except);

    ColorButton* m_current;
    std::vector<ColorButton*> m_stored;
    Chunk* m_settings;
    HuePicker* m_hue;
    SatValPicker* m_satVal;
    NumberEdit* m_red;
    NumberEdit* m_green;
    NumberEdit* m_blue;
    HuePicker* m_grey;
    bool m_mono = false;
};
