/*
 * Declares the numeric line edit, whose float settings are also Qt properties in integer form.
 * Scale and offset map the internal value to the displayed one; min, max and the drag work in
 * displayed units.
 */
#pragma once

#include "vesklib/widgets/DisableUndo.h"
#include "vesklib/widgets/LazyDefaultButtons.h"

#include <QLineEdit>
#include <QPoint>

// A numeric line edit that shows its value with fixed decimals, takes typed numbers
// and lets the user drag the value up and down with the mouse.
class NumberEdit : public DisableUndo<QLineEdit> {
    Q_OBJECT
    Q_PROPERTY(int w READ widthHint WRITE setWidthHint)
    Q_PROPERTY(int heightScaleTimes100 READ heightScaleTimes100 WRITE setHeightScaleTimes100)
    Q_PROPERTY(int min READ minimumInt WRITE setMinimumInt)
    Q_PROPERTY(int max READ maximumInt WRITE setMaximumInt)
    Q_PROPERTY(int digits READ digits WRITE setDigits)
    Q_PROPERTY(bool pow2 READ pow2 WRITE setPow2)
    Q_PROPERTY(int scaleTimes100 READ scaleTimes100 WRITE setScaleTimes100)
    Q_PROPERTY(int offsetTimes100 READ offsetTimes100 WRITE setOffsetTimes100)
    Q_PROPERTY(int flags READ flags WRITE setFlags)
public:
    // The flags combine bitwise in m_flags.
    enum Flag {
        Unclamped = 1,       // typed values are not clamped (dragging always clamps)
        ReportOnRelease = 2, // a drag reports once, at the release
        Lazy = 4,            // typed changes report on Return, Enter or focus loss
    };

    // w is the width hint in pixels. heightScale multiplies the base height hint. digits is the
    // number of decimals shown. pow2 snaps dragged values to powers of two.
    NumberEdit(QWidget* parent, int w, float heightScale, float min, float max, int digits, bool pow2, float scale,
               float offset, int flags);

    float value() const { return m_value; }
    float committedValue() const { return m_committed; }
    bool isDragging() const { return m_dragging; }

    int widthHint() const { return m_w; }
    void setWidthHint(int w) { m_w = w; }
    // Stored as hundredths and truncated; setHeightScaleTimes100(125) gives 1.25, read back as
    // 125.
    int heightScaleTimes100() const { return static_cast<int>(m_heightScale * 100.0f); }
    void setHeightScaleTimes100(int v) { m_heightScale = static_cast<float>(v) * 0.01f; }
    // These truncate toward zero, so a minimum of -2.5 reads back as -2.
    int minimumInt() const { return static_cast<int>(m_min); }
    void setMinimumInt(int v) { m_min = static_cast<float>(v); }
    int maximumInt() const { return static_cast<int>(m_max); }
    void setMaximumInt(int v) { m_max = static_cast<float>(v); }
    int digits() const { return m_digits; }
    void setDigits(int v) { m_digits = v; }
    bool pow2() const { return m_pow2; }
    void setPow2(bool v) { m_pow2 = v; }
    // A zero scale is taken as 1 when displayed numbers are converted back.
    int scaleTimes100() const { return static_cast<int>(m_scale * 100.0f); }
    void setScaleTimes100(int v) { m_scale = static_cast<float>(v) * 0.01f; }
    int offsetTimes100() const { return static_cast<int>(m_offset * 100.0f); }
    void setOffsetTimes100(int v) { m_offset = static_cast<float>(v) * 0.01f; }
    int flags() const { return m_flags; }
    void setFlags(int v) { m_flags = v; }

    QSize sizeHint() const override;

    // 0 below 0.5, else the nearest of 1, 2, 4 ... 32768 (the smaller on a tie).
    static float nearestPowerOfTwo(float x);

public slots:
    // Sets both the value and the committed value and rewrites the text.
    void set(float value);
    void setText(const QString& text);
    void textChanged(const QString& text);
    void checkChanged();

signals:
    void changed(float value);
    void changed(NumberEdit* edit, float value);
    void editing(bool active);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // True while a typed or dragged value has not been reported yet.
    bool isPending() const { return m_value != m_committed; }
    float clamped(float displayed) const;
    float dragTarget(float displayed, int dy) const;
    void endDrag();

    int m_w;
    float m_heightScale;
    // The value in internal units, before scale and offset.
    float m_value = 0.0f;
    // The last text seen or set; textChanged ignores text equal to it.
    QString m_lastText;
    float m_min;
    float m_max;
    int m_digits;
    bool m_pow2;
    float m_scale;
    float m_offset;
    int m_flags;
    // Suspended while a Lazy typed change is pending.
    LazyDefaultButtons m_buttons;
    bool m_dragging = false;
    // The global press point, where the cursor is put back after each drag move.
    QPoint m_dragOrigin;
    // The unrounded internal value of the drag, so steps smaller than a shown digit still add up.
    float m_dragBase = 0.0f;
    // The last value reported through the changed signals, or set through set().
    float m_committed = 0.0f;
};
