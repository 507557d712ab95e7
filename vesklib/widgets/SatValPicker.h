#pragma once

#include <QLabel>

// A square of saturation (growing to the right) and value (growing upward) for one
// hue, with a marker at the chosen pair.
class SatValPicker : public QLabel {
    Q_OBJECT
public:
    explicit SatValPicker(QWidget* parent);

    float hue() const { return m_hue; }
    float sat() const { return m_sat; }
    float val() const { return m_val; }
    // Times the picture was computed (it changes only with the hue or the size).
    int pictureBuilds() const { return m_builds; }
    QSize sizeHint() const override;

public slots:
    void set(float sat, float val);
    void setHue(float hue);

signals:
    void changed(float sat, float val);
    void editing(bool active);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildPicture();
    void endDrag();

    float m_hue = 0.0f;
    float m_sat = 0.0f;
    float m_val = 0.0f;
    bool m_regenerate = true;
    bool m_dragging = false;
    int m_builds = 0;
};
