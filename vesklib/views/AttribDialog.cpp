/*
 * Edits one attribute as a pair of line edits, a name and a value. When a name is passed in, its
 * field is disabled and the value field takes focus. accept() trims both texts into the public
 * name and value fields and keeps the dialog open while either is empty. For a number dialog it
 * also parses the value in the C locale into numberValue and refuses text that does not parse or
 * is not finite as a float.
 */
#include "vesklib/views/AttribDialog.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>

#include <cmath>

AttribDialog::AttribDialog(QWidget* parent, const QString& caption, const std::string& name,
                           const std::string& value, bool number)
    : OKDialog(parent, caption, WithCancel), m_number(number)
{
    m_nameField = new DisableUndo<QLineEdit>(QString::fromStdString(name), this);
    m_valueField = new DisableUndo<QLineEdit>(QString::fromStdString(value), this);
    if (!name.empty())
        m_nameField->setEnabled(false);
    if (number) {
        auto* validator = new QDoubleValidator(m_valueField);
        // The C locale makes the validator, and the parse in accept, take a dot as the decimal
        // point whatever the user's locale is.
        validator->setLocale(QLocale::c());
        m_valueField->setValidator(validator);
    }
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 1);
    grid->addWidget(new QLabel(tr("Attribute:"), this), 0, 0);
    grid->addWidget(m_nameField, 0, 1);
    grid->addWidget(new QLabel(tr("Value:"), this), 1, 0);
    grid->addWidget(m_valueField, 1, 1);
    addLayout(grid);
    if (!name.empty())
        m_valueField->setFocus();
}

void AttribDialog::accept()
{
    name = m_nameField->text().trimmed().toStdString();
    value = m_valueField->text().trimmed().toStdString();
    if (name.empty()) {
        m_nameField->setFocus();
        return;
    }
    if (value.empty()) {
        m_valueField->setFocus();
        return;
    }
    if (m_number) {
        // A value that does not parse would read as 0 and remove the attribute.
        bool ok = false;
        const double parsed = QLocale::c().toDouble(QString::fromStdString(value), &ok);
        // Finiteness is tested after the float cast. A value such as 1e300 parses as a double but
        // becomes infinity as a float, so it is refused and selected for retyping.
        if (!ok || !std::isfinite(static_cast<float>(parsed))) {
            m_valueField->setFocus();
            m_valueField->selectAll();
            return;
        }
        numberValue = static_cast<float>(parsed);
    }
    OKDialog::accept();
}
