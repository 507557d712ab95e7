#pragma once

#include <QPushButton>

// A push button with a compact size hint, for commands without an icon.
class SmallButton : public QPushButton {
    Q_OBJECT
public:
    SmallButton(const QString& label, QWidget* parent);

    // The label's width plus 16; five sixths of a push button's height.
    QSize sizeHint() const override;
};
