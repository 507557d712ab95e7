/*
 * Connects a FilenameEdit to a string parameter. load shows the value on an object, or the mixed
 * mark when merging a different value. Focus loss, Return and browsing all lead to checkChanged,
 * which emits changed(this) only when the inner edit is marked modified and then clears the mark.
 * A field that is not browsable hides its browse button and refuses drops.
 */
#include "vesklib/widgets/StringParamWidget.h"

#include "scene/lum/LumParameter.h"

#include <QPushButton>

StringParamWidget::StringParamWidget(QWidget* owner, StringLumParameter* parameter, const Chunk* object,
                                     const std::vector<std::string>& extensions, const std::string& baseFilename,
                                     bool browsable, bool compact)
    : FilenameEdit(owner, QString::fromStdString(displayName(*parameter)), extensions, baseFilename,
                   compact ? 0 : 384, parameter->knownValues),
      ParamWidget(owner, object, parameter), m_browsable(browsable) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &FilenameEdit::lostFocus, this, &StringParamWidget::checkChanged);
    connect(this, &FilenameEdit::returnPressed, this, &StringParamWidget::checkChanged);
    connect(this, &FilenameEdit::browsed, this, &StringParamWidget::checkChanged);
    if (!browsable) {
        browseButton()->hide();
        // Together with dragEnterEvent, this keeps drops from changing a field that is not
        // browsable.
        setAcceptDrops(false);
    }
}

void StringParamWidget::load(const Chunk* object, bool merge) {
    QString value = QString::fromStdString(static_cast<StringLumParameter*>(m_parameter)->valueOf(object).text());
    // The new value is compared with the text already shown, so once "---" is shown, any later
    // value other than "---" keeps it mixed.
    if (merge && value != text())
        value = QString::fromLatin1(mixedValueText);
    setText(value);
}

void StringParamWidget::checkChanged() {
    // Clearing the modified mark makes Return followed by focus loss report only once.
    if (!edit()->isModified())
        return;
    edit()->setModified(false);
    emit changed(this);
}

ParamValues StringParamWidget::values() const {
    ParamValues values;
    values.strings.emplace_back(m_parameter->name, text().toStdString());
    return values;
}

void StringParamWidget::dragEnterEvent(QDragEnterEvent* event) {
    // Drags are passed on only when browsing is allowed, so other drags are never accepted.
    if (m_browsable)
        FilenameEdit::dragEnterEvent(event);
}
