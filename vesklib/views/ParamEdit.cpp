/*
 * Builds an editing page for parameter lists and for the free string and number attributes of one
 * chunk. addRow turns each parameter into a typed ParamWidget through makeWidget, places it in the
 * grid, relays its changed signal as change and records it in m_editors, which load then fills.
 * showAttributes keeps the two-section attribute list in step with a chunk through syncTable and
 * remembers that chunk in m_attributeObject. The add, edit and delete actions that follow use that
 * chunk and report their result as a change carrying a ConstParamWidget with a single value.
 */
#include "vesklib/views/ParamEdit.h"

#include "vesklib/commands/SmallButton.h"
#include "vesklib/views/AttribDialog.h"
#include "vesklib/views/ParamListView.h"
#include "vesklib/widgets/ArrayParamWidget.h"
#include "vesklib/widgets/BoolParamWidget.h"
#include "vesklib/widgets/ColorParamWidget.h"
#include "vesklib/widgets/ConstParamWidget.h"
#include "vesklib/widgets/EnumParamWidget.h"
#include "vesklib/widgets/NumParamWidget.h"
#include "vesklib/widgets/StringParamWidget.h"

#include "scene/lum/LumParameter.h"
#include "scene/model/Chunk.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// showAttributes hides these two names in both tables, and addString refuses them.
bool isReserved(StringToken name) { return name == StringToken("sel") || name == StringToken("hidden"); }

QString numberText(float value)
{
    char buffer[64];
    // The %#f format always prints a decimal point and six decimals, so 2.5 shows as "2.500000"
    // and 3 as "3.000000".
    std::snprintf(buffer, sizeof buffer, "%#f", static_cast<double>(value));
    return QString::fromUtf8(buffer);
}

QLabel* plainLabel(QWidget* parent, const LumParameter& parameter)
{
    // The fixed size policy keeps the label from widening its grid column.
    auto* label = new QLabel(QString::fromStdString(displayName(parameter)) + ":", parent);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

} // namespace

// The attribute box starts hidden, and the filler takes the spare height until showAttributes is
// given a chunk; only one of the two is shown at a time.
ParamEdit::ParamEdit(QWidget* parent, bool compact, const std::string& baseFilename)
    : QWidget(parent), m_compact(compact), m_baseFilename(baseFilename)
{
    setAcceptDrops(true);

    m_listBox = new QWidget(this);
    m_listBox->hide();
    m_list = new ParamListView(m_listBox);
    auto* buttons = new QHBoxLayout;
    buttons->addSpacing(3);
    auto* addStringButton = new SmallButton(tr("Add String"), m_listBox);
    auto* addNumberButton = new SmallButton(tr("Add Number"), m_listBox);
    auto* deleteButton = new SmallButton(tr("Delete"), m_listBox);
    m_deleteButton = deleteButton;
    // Delete stays disabled until selChanged sees a real attribute row as the current item.
    m_deleteButton->setEnabled(false);
    buttons->addWidget(addStringButton);
    buttons->addWidget(addNumberButton);
    buttons->addWidget(deleteButton);
    buttons->addStretch();
    auto* boxLayout = new QVBoxLayout(m_listBox);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(3);
    boxLayout->addWidget(m_list);
    boxLayout->addLayout(buttons);

    connect(addStringButton, &QAbstractButton::clicked, this, &ParamEdit::addString);
    connect(addNumberButton, &QAbstractButton::clicked, this, &ParamEdit::addNumber);
    connect(deleteButton, &QAbstractButton::clicked, this, &ParamEdit::delAttrib);
    // These lambdas drop the extra column or previous-item arguments so the signals fit the
    // single-item slots.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { editAttrib(item); });
    connect(m_list, &ParamListView::returnPressed, this, &ParamEdit::editAttrib);
    connect(m_list, &ParamListView::spacePressed, this, &ParamEdit::editAttrib);
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { selChanged(item); });

    m_filler = new QWidget(this);
    m_grid = new QGridLayout;
    // Column 0 holds labels, 1 and 4 hold editors, 3 holds a second label, 2 is a narrow gap and 5
    // takes the spare width; row 0 is kept for the title.
    m_grid->setSpacing(compact ? 10 : 12);
    m_grid->setContentsMargins(compact ? 8 : 0, compact ? 8 : 0, compact ? 8 : 0, compact ? 8 : 0);
    m_grid->setColumnMinimumWidth(2, 2);
    m_grid->setColumnStretch(5, 1);
    m_titleLabel = new QLabel(this);
    m_titleLabel->hide();
    m_grid->addWidget(m_titleLabel, 0, 0, 1, 6);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_grid);
    layout->addWidget(m_listBox, 1);
    layout->addWidget(m_filler, 1);
}

// The first cast that matches picks the widget, so the filename case is tried before the plain
// string case. An unknown parameter type returns null and leaves *label and m_editors untouched.
// Otherwise *label must be null on entry to get the plain name label; the array case supplies its
// own box instead.
QWidget* ParamEdit::makeWidget(const Pair& pair, bool finalOnly, QWidget** label)
{
    LumParameter* parameter = pair.first;
    const Chunk* object = pair.second;
    QWidget* widget = nullptr;
    ParamWidget* editor = nullptr;
    // Only the number, colour and array editors have their editing signal passed on.
    auto forwardEditing = [this](auto* w) {
        connect(w, &std::remove_pointer_t<decltype(w)>::editing, this, &ParamEdit::editing);
    };
    if (auto* file = dynamic_cast<FilenameLumParameter*>(parameter)) {
        auto* w = new StringParamWidget(this, file, object, file->extensions, m_baseFilename, true, m_compact);
        widget = w;
        editor = w;
        connect(w, &StringParamWidget::changed, this, &ParamEdit::change);
        // The filename editor follows later setBaseFilename calls through this connection.
        connect(this, &ParamEdit::changedBaseFilename, w, &StringParamWidget::setBaseFilename);
    } else if (auto* text = dynamic_cast<StringLumParameter*>(parameter)) {
        auto* w = new StringParamWidget(this, text, object, {}, std::string(), false, m_compact);
        widget = w;
        editor = w;
        connect(w, &StringParamWidget::changed, this, &ParamEdit::change);
    } else if (auto* choice = dynamic_cast<EnumLumParameter*>(parameter)) {
        auto* w = new EnumParamWidget(this, choice, object);
        widget = w;
        editor = w;
        connect(w, qOverload<ParamWidget*>(&EnumParamWidget::changed), this, &ParamEdit::change);
    } else if (auto* flag = dynamic_cast<BoolLumParameter*>(parameter)) {
        auto* w = new BoolParamWidget(this, flag, object);
        widget = w;
        editor = w;
        connect(w, qOverload<ParamWidget*>(&BoolParamWidget::changed), this, &ParamEdit::change);
    } else if (auto* number = dynamic_cast<NumLumParameter*>(parameter)) {
        auto* w = new NumParamWidget(this, number, object, m_compact, finalOnly);
        widget = w;
        editor = w;
        connect(w, qOverload<ParamWidget*>(&NumParamWidget::changed), this, &ParamEdit::change);
        forwardEditing(w);
    } else if (auto* colour = dynamic_cast<ColorLumParameter*>(parameter)) {
        auto* w = new ColorParamWidget(this, colour, object, m_compact, finalOnly);
        widget = w;
        editor = w;
        connect(w, &ColorParamWidget::changed, this, &ParamEdit::change);
        forwardEditing(w);
    } else if (auto* array = dynamic_cast<ArrayLumParameter*>(parameter)) {
        auto* w = new ArrayParamWidget(this, array, object, m_compact, finalOnly);
        widget = w;
        editor = w;
        connect(w, qOverload<ParamWidget*>(&ArrayParamWidget::changed), this, &ParamEdit::change);
        forwardEditing(w);
        // The name stands level with the first row of number fields.
        auto* box = new QWidget(this);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        // This empty label takes the height above the name so the name moves down to the first row
        // of fields.
        auto* top = new QLabel(box);
        top->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto* name = new QLabel(QString::fromStdString(displayName(*parameter)) + ":", box);
        name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
        column->addWidget(top);
        column->addWidget(name);
        *label = box;
    } else {
        return nullptr;
    }
    if (!*label)
        *label = plainLabel(this, *parameter);
    // load reaches an editor only through this list.
    m_editors.push_back(editor);
    return widget;
}

ParamEdit::~ParamEdit()
{
    // The editors go while this page is whole, so an editor in the middle of
    // a gesture can still close it through editing(false).
    const std::vector<ParamWidget*> editors = std::move(m_editors);
    // After the move m_editors is surely empty, so anything reached through editing(false) during
    // the deletes finds no editors to walk.
    m_editors.clear();
    for (ParamWidget* const editor : editors)
        delete dynamic_cast<QWidget*>(editor);
}

// Either every pair gets a widget or none is placed: on the first failure the widgets already made
// are hidden and false is returned. An empty list adds no row and still returns true.
bool ParamEdit::addRow(const std::vector<Pair>& pairs, bool finalOnly)
{
    std::vector<std::pair<QWidget*, QWidget*>> made; // label, widget
    for (const Pair& pair : pairs) {
        QWidget* label = nullptr;
        QWidget* widget = makeWidget(pair, finalOnly, &label);
        if (!widget) {
            for (auto& [l, w] : made) {
                l->hide();
                w->hide();
            }
            return false;
        }
        made.emplace_back(label, widget);
    }
    if (made.empty())
        return true;
    // rowCount is the next free row; with the title in row 0 the first parameter row is 1.
    const int row = m_grid->rowCount();
    if (made.size() == 1) {
        m_grid->addWidget(made[0].first, row, 0);
        // A single editor spans columns 1 to 5 and takes the stretch column with it.
        m_grid->addWidget(made[0].second, row, 1, 1, 5);
    } else if (made.size() == 2) {
        m_grid->addWidget(made[0].first, row, 0);
        m_grid->addWidget(made[0].second, row, 1);
        m_grid->addWidget(made[1].first, row, 3);
        m_grid->addWidget(made[1].second, row, 4);
    } else {
        m_grid->addWidget(made[0].first, row, 0);
        // With three or more pairs, say A, B and C, A's label goes in column 0 and this line holds
        // A's editor, a 12-pixel gap, B's label and editor, another gap, C's label and editor,
        // then a stretch.
        auto* line = new QHBoxLayout;
        line->addWidget(made[0].second);
        for (size_t i = 1; i < made.size(); ++i) {
            line->addSpacing(12);
            line->addWidget(made[i].first);
            line->addWidget(made[i].second);
        }
        line->addStretch();
        m_grid->addLayout(line, row, 1, 1, 4);
    }
    return true;
}

// A null object makes each editor reload from its own object, and editors with neither are
// skipped; merge is passed to every editor unchanged.
void ParamEdit::load(const Chunk* object, bool merge)
{
    for (ParamWidget* editor : m_editors) {
        const Chunk* target = object ? object : editor->object();
        if (target)
            editor->load(target, merge);
    }
}

void ParamEdit::setTitle(const QString& text)
{
    if (text.isEmpty()) {
        m_titleLabel->hide();
        return;
    }
    m_titleLabel->setText(text);
    m_titleLabel->show();
    // Row 0 changes height when the title appears, so the grid must recompute its layout.
    m_grid->invalidate();
}

// Rows are matched by token id, so a name that stays keeps its item and any selection on it, new
// names get new rows and vanished names are deleted. Empty entries remove the whole section;
// deleting the root also deletes its children, which is why the map is cleared.
void ParamEdit::syncTable(QTreeWidgetItem*& root, std::map<int32_t, QTreeWidgetItem*>& items, const char* caption,
                          int index, const std::vector<std::pair<StringToken, QString>>& entries)
{
    if (entries.empty()) {
        delete root;
        root = nullptr;
        items.clear();
        return;
    }
    if (!root) {
        root = new QTreeWidgetItem(QStringList{QString::fromLatin1(caption)});
        // The section root is enabled but not selectable, so isAttributeRow never treats it as an
        // attribute.
        root->setFlags(Qt::ItemIsEnabled);
        // The index is clamped to the current top-level count so that inserting into an empty list
        // stays in range.
        m_list->insertTopLevelItem(std::min(index, m_list->topLevelItemCount()), root);
        root->setExpanded(true);
    }
    std::map<int32_t, QTreeWidgetItem*> kept;
    for (const auto& [name, valueText] : entries) {
        auto found = items.find(name.id());
        QTreeWidgetItem* item;
        if (found == items.end()) {
            item = new QTreeWidgetItem(root, QStringList{QString::fromStdString(name.text()), "=", valueText});
        } else {
            item = found->second;
            item->setText(2, valueText);
            // Taking matched ids out of items leaves only the names the chunk no longer has.
            items.erase(found);
        }
        kept[name.id()] = item;
    }
    for (auto& [id, item] : items)
        delete item;
    items = std::move(kept);
    // Children are sorted by the name column after every sync, so row order does not depend on
    // table order.
    root->sortChildren(0, Qt::AscendingOrder);
}

void ParamEdit::showAttributes(const Chunk* chunk)
{
    m_attributeObject = chunk;
    if (!chunk) {
        // m_list->clear deletes every item, so the roots and both id maps are emptied as well to
        // keep them from holding deleted items.
        m_filler->show();
        m_listBox->hide();
        m_stringsRoot = nullptr;
        m_numbersRoot = nullptr;
        m_stringItems.clear();
        m_numberItems.clear();
        m_list->clear();
        return;
    }
    std::vector<std::pair<StringToken, QString>> strings;
    if (const StringAttribTable* table = chunk->stringAttributes())
        for (const auto& [id, value] : *table) {
            const StringToken name = StringToken::fromId(id);
            if (!isReserved(name))
                strings.emplace_back(name, QString::fromStdString(StringToken::textOf(value)));
        }
    std::vector<std::pair<StringToken, QString>> numbers;
    if (const NumberAttribTable* table = chunk->numberAttributes())
        for (const auto& [id, value] : *table) {
            const StringToken name = StringToken::fromId(id);
            if (!isReserved(name))
                numbers.emplace_back(name, numberText(value));
        }
    syncTable(m_stringsRoot, m_stringItems, "strings:", 0, strings);
    // Numbers go at index 1 only when a strings section exists, which keeps strings above numbers.
    syncTable(m_numbersRoot, m_numberItems, "numbers:", m_stringsRoot ? 1 : 0, numbers);
    m_list->contentsChanged();
    // The current row may have just been deleted, so the Delete button is checked again.
    selChanged(m_list->currentItem());
    m_listBox->show();
    m_filler->hide();
}

bool ParamEdit::isAttributeRow(QTreeWidgetItem* item) const
{
    return item && item != m_stringsRoot && item != m_numbersRoot && (item->flags() & Qt::ItemIsSelectable) &&
           (item->flags() & Qt::ItemIsEnabled);
}

void ParamEdit::emitPair(ParamWidget* values)
{
    // The ConstParamWidget passed here lives on the caller's stack, so receivers can use it only
    // while the signal is delivered.
    emit change(values);
}

// The duplicate test looks only at the names shown in the list, so it depends on showAttributes
// having run for m_attributeObject.
void ParamEdit::addString()
{
    AttribDialog dialog(this, tr("New String Attribute"), std::string(), std::string(), false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const StringToken name(dialog.name);
    const QString quoted = QString::fromStdString(dialog.name);
    if (isReserved(name)) {
        QMessageBox::critical(this, tr("Error"), "String attribute '" + quoted + "' is reserved for internal use");
        return;
    }
    if (m_stringItems.count(name.id())) {
        QMessageBox::critical(this, tr("Error"), "String attribute '" + quoted + "' already exists");
        return;
    }
    ParamValues values;
    values.strings.emplace_back(name, dialog.value);
    ConstParamWidget widget(m_attributeObject, values);
    emitPair(&widget);
}

void ParamEdit::addNumber()
{
    AttribDialog dialog(this, tr("New Number Attribute"), std::string(), std::string(), true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const StringToken name(dialog.name);
    // Only names already among the number rows are refused here.
    if (m_numberItems.count(name.id())) {
        QMessageBox::critical(this, tr("Error"),
                              "Number attribute '" + QString::fromStdString(dialog.name) + "' already exists");
        return;
    }
    ParamValues values;
    values.numbers.emplace_back(name, dialog.numberValue);
    ConstParamWidget widget(m_attributeObject, values);
    emitPair(&widget);
}

void ParamEdit::delAttrib()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!isAttributeRow(item))
        return;
    // The name is rebuilt as a token from the text of column 0.
    const StringToken name(item->text(0).toStdString());
    ParamValues values;
    // Deletion is sent as a value: a known number row sends its name with 0, and any other row
    // sends its name with an empty string.
    if (item->parent() == m_numbersRoot && m_numberItems.count(name.id()))
        values.numbers.emplace_back(name, 0.0f);
    else
        values.strings.emplace_back(name, std::string());
    ConstParamWidget widget(m_attributeObject, values);
    emitPair(&widget);
}

void ParamEdit::editAttrib(QTreeWidgetItem* item)
{
    if (!isAttributeRow(item))
        return;
    // The kind comes from the section the row is under, and the dialog opens filled with the row's
    // name and its shown value from column 2.
    const bool number = item->parent() == m_numbersRoot;
    const std::string nameText = item->text(0).toStdString();
    AttribDialog dialog(this, QString("Edit ") + (number ? "Number" : "String") + " Attribute", nameText,
                        item->text(2).toStdString(), number);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ParamValues values;
    if (number)
        values.numbers.emplace_back(StringToken(nameText), dialog.numberValue);
    else
        values.strings.emplace_back(StringToken(nameText), dialog.value);
    ConstParamWidget widget(m_attributeObject, values);
    emitPair(&widget);
}

void ParamEdit::selChanged(QTreeWidgetItem* item)
{
    m_deleteButton->setEnabled(isAttributeRow(item));
}

void ParamEdit::setBaseFilename(const std::string& name)
{
    m_baseFilename = name;
    // The stored name serves editors made later, and the signal updates the filename editors
    // already connected to it.
    emit changedBaseFilename(name);
}
