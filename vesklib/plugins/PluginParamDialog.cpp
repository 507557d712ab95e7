#include "vesklib/plugins/PluginParamDialog.h"

#include "scene/lum/LumParameter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

PluginParamDialog::PluginParamDialog(const QString& caption,
                                     const std::vector<std::unique_ptr<LumParameter>>& parameters,
                                     const std::map<int32_t, std::string>& strings,
                                     const std::map<int32_t, float>& numbers, bool edit)
    : OKDialog(nullptr, caption, OKDialog::WithCancel)
{
    auto* const form = new QFormLayout;
    for (const std::unique_ptr<LumParameter>& parameter : parameters) {
        const int32_t token = parameter->name.id();
        const QString label = QString::fromStdString(displayName(*parameter));
        const auto rememberedString = strings.find(token);
        const std::string text = rememberedString == strings.end() ? std::string() : rememberedString->second;
        if (dynamic_cast<const BoolLumParameter*>(parameter.get())) {
            auto* const box = new QCheckBox;
            box->setObjectName(QString::fromStdString(parameter->name.text()));
            box->setChecked(!text.empty());
            form->addRow(label, box);
            m_readers.push_back([this, box, token] { m_strings[token] = box->isChecked() ? "true" : ""; });
        } else if (const auto* const number = dynamic_cast<const NumLumParameter*>(parameter.get())) {
            auto* const spin = new QDoubleSpinBox;
            spin->setObjectName(QString::fromStdString(parameter->name.text()));
            spin->setDecimals(std::max(0, number->digits));
            spin->setRange(number->min, number->max);
            const auto remembered = numbers.find(token);
            spin->setValue(remembered == numbers.end() ? number->min : remembered->second);
            form->addRow(label, spin);
            m_readers.push_back([this, spin, token] { m_numbers[token] = static_cast<float>(spin->value()); });
        } else if (const auto* const choice = dynamic_cast<const EnumLumParameter*>(parameter.get())) {
            auto* const combo = new QComboBox;
            combo->setObjectName(QString::fromStdString(parameter->name.text()));
            for (const StringToken option : choice->choices)
                combo->addItem(QString::fromStdString(option.text()));
            if (!text.empty())
                combo->setCurrentText(QString::fromStdString(text));
            form->addRow(label, combo);
            m_readers.push_back([this, combo, token] { m_strings[token] = combo->currentText().toStdString(); });
        } else {
            auto* const line = new QLineEdit(QString::fromStdString(text));
            line->setObjectName(QString::fromStdString(parameter->name.text()));
            form->addRow(label, line);
            m_readers.push_back([this, line, token] { m_strings[token] = line->text().toStdString(); });
        }
    }

    auto* const row = new QHBoxLayout;
    row->addStretch();
    if (edit) {
        auto* const column = new QVBoxLayout;
        column->addWidget(new QLabel(QStringLiteral("Warning: this operation cannot be undone.\nBetter save your work first!")));
        if (!parameters.empty()) {
            column->addSpacing(24);
            column->addLayout(form);
        } else {
            delete form;
        }
        row->addLayout(column);
    } else {
        row->addLayout(form);
    }
    row->addStretch();
    addLayout(row);
    connect(this, &QDialog::accepted, this, &PluginParamDialog::collect);
}

void PluginParamDialog::collect()
{
    for (const std::function<void()>& read : m_readers)
        read();
}
