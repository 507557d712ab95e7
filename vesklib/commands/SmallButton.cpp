/*
 * Gives a push button a size hint fitted to its label, for toolbar commands that have no icon.
 */
#include "vesklib/commands/SmallButton.h"

#include <QFontMetrics>

SmallButton::SmallButton(const QString& label, QWidget* parent) : QPushButton(label, parent) {}

QSize SmallButton::sizeHint() const
{
    // TextShowMnemonic keeps a '&' mark from adding width; text 40 pixels wide gives 56, and a
    // default height of 30 gives 25.
    const int width = fontMetrics().size(Qt::TextShowMnemonic, text()).width() + 16;
    return QSize(width, QPushButton::sizeHint().height() * 5 / 6);
}
