#pragma once

#include "vesklib/widgets/LazyDefaultButtons.h"

#include <QLineEdit>

// A line edit that reports its text only when the user commits it (Return, Enter or
// leaving the field) and reverts on Escape.
class LazyLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit LazyLineEdit(QWidget* parent = nullptr, const char* name = nullptr);

    const QString& committedText() const { return m_committedText; }

public slots:
    // Shows the text as committed.
    void setText(const QString& text);
    void checkChanged();
    void checkLazy();

signals:
    void lazyChange(const QString& text);
    void lostFocus();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString m_committedText;
    LazyDefaultButtons m_buttons;
};
