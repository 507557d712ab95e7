/*
 * Declares the strip widget used for both hue and grey; grey mode is fixed at construction.
 */
#pragma once

#include <QLabel>

// A vertical strip of hues (or of greys) with a marker at the chosen value.
class HuePicker : public QLabel {
    Q_OBJECT
public:
    HuePicker(QWidget* parent, bool grey);

    float value() const { return m_value; }
    bool isGrey() const { return m_grey; }
    QSize sizeHint() const override;

public slots:
    void set(float value);

signals:
    void changed(float value);
    void editing(bool active);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The grey strip is twice as wide as the hue strip.
    int stripWidth() const { return m_grey ? 44 : 22; }
    void buildStrip(int height);
    void endDrag();

    // Stays within 0..1 when set by dragging.
    float m_value = 0.0f;
    bool m_grey;
    // Pairs each editing(true) with exactly one editing(false).
    bool m_dragging = false;
};
