#pragma once

#include "vesklib/output/OKDialog.h"
#include "vesklib/widgets/DisableUndo.h"

#include <QLineEdit>

#include <string>

// Asks for an attribute's name and value. An existing attribute (a name given)
// only offers its value. The dialog stays open, with focus on the field at
// fault, while the name or value is empty or a number value does not parse.
class AttribDialog : public OKDialog {
    Q_OBJECT
public:
    AttribDialog(QWidget* parent, const QString& caption, const std::string& name, const std::string& value,
                 bool number);

    void accept() override;

    QLineEdit* nameField() const { return m_nameField; }
    QLineEdit* valueField() const { return m_valueField; }

    std::string name;
    std::string value;
    float numberValue = 0.0f;

private:
    DisableUndo<QLineEdit>* m_nameField;
    DisableUndo<QLineEdit>* m_valueField;
    bool m_number;
};
