/*
 * A combo box editor for an enumeration parameter. Each choice's full text goes into the tree,
 * while m_items keeps only the part after the last slash, indexed like the combo's items, to
 * compare with stored values. load selects the matching item or shows a trailing blank item
 * carrying the value's text or the mixed marker, and values reports the selected item's text under
 * the parameter name.
 */
#include "vesklib/widgets/EnumParamWidget.h"

#include "scene/lum/LumParameter.h"

EnumParamWidget::EnumParamWidget(QWidget* owner, EnumLumParameter* parameter, const Chunk* object)
    : TreeCombo(owner), ParamWidget(owner, object, parameter) {
    setMaxVisibleItems(23);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (const StringToken choice : parameter->choices) {
        const std::string& text = choice.text();
        insertTreeItem(QString::fromStdString(text));
        const size_t slash = text.rfind('/');
        // A choice such as a/b/c is stored as c.
        m_items.emplace_back(slash == std::string::npos ? text : text.substr(slash + 1));
    }
    connect(this, &QComboBox::activated, this, qOverload<int>(&EnumParamWidget::changed));
}

void EnumParamWidget::removeBlankItem() {
    if (!m_blankItem)
        return;
    removeItem(count() - 1);
    m_blankItem = false;
}

void EnumParamWidget::load(const Chunk* object, bool merge) {
    StringToken value = static_cast<EnumLumParameter*>(m_parameter)->valueOf(object);
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i] != value)
            continue;
        // When merging, a match that differs from the item already selected means the objects
        // disagree, so the mixed marker is shown.
        if (merge && static_cast<int>(i) != currentIndex()) {
            value = StringToken(mixedValueText);
            break;
        }
        setCurrentIndex(static_cast<int>(i));
        removeBlankItem();
        return;
    }
    if (!m_blankItem) {
        addItem(QString());
        m_blankItem = true;
    }
    const int blank = count() - 1;
    setCurrentIndex(blank);
    const QString text = QString::fromStdString(value.text());
    // When merging, text that differs from what the blank item already shows also becomes the
    // mixed marker.
    setItemText(blank, merge && text != itemText(blank) ? QString::fromLatin1(mixedValueText) : text);
}

void EnumParamWidget::changed(int index) {
    // Picking the blank item is not an edit and emits nothing.
    if (m_blankItem && index >= count() - 1)
        return;
    removeBlankItem();
    emit changed(this);
}

ParamValues EnumParamWidget::values() const {
    const int current = currentIndex();
    const bool known = current >= 0 && current < static_cast<int>(m_items.size());
    ParamValues values;
    values.strings.emplace_back(m_parameter->name,
                                known ? m_items[static_cast<size_t>(current)].text() : std::string());
    return values;
}
