#pragma once

#include "vesklib/widgets/Color3.h"

#include <QPushButton>

class QMimeData;

// A flat button painted in a colour. It can be clicked, dragged onto another colour
// button and take a dropped colour; in mono mode it shows and hands out the grey of
// its colour.
class ColorButton : public QPushButton {
    Q_OBJECT
public:
    ColorButton(QWidget* parent, int w, int h, int index, const cColor3& initial);

    // The colour handed out: the grey of the colour in mono mode, else the colour.
    cColor3 color() const;
    const cColor3& heldColor() const { return m_colour; }
    int index() const { return m_index; }
    bool isMono() const { return m_mono; }

    // Drag data carrying color() for this process.
    QMimeData* colorDragData() const;

    QSize sizeHint() const override;

public slots:
    virtual void clicked();
    virtual void dropped();
    virtual void set(const cColor3& colour);
    void setMono(bool mono);

signals:
    void clicked(const cColor3& colour);
    void clicked(int index, const cColor3& colour);
    void dropped(const cColor3& colour);
    void dropped(int index, const cColor3& colour);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    cColor3 m_colour;
    int m_w;
    int m_h;
    int m_index;
    bool m_mono = false;
};
