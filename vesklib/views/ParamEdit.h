#pragma once

#include "scene/base/StringToken.h"

#include <QWidget>

#include <map>
#include <string>
#include <utility>
#include <vector>

class Chunk;
class LumParameter;
class ParamListView;
class ParamWidget;
class QGridLayout;
class QLabel;
class QTreeWidgetItem;

// A page of parameter widgets in a grid, filled row by row by its owner, with
// an optional list of one chunk's other attributes below. The page writes
// nothing: every change leaves as change(ParamWidget*) and the owner applies it.
class ParamEdit : public QWidget {
    Q_OBJECT
public:
    using Pair = std::pair<LumParameter*, const Chunk*>;

    ParamEdit(QWidget* parent, bool compact, const std::string& baseFilename);
    ~ParamEdit() override;

    // One grid row holding a widget per pair; false when a parameter is of no
    // known kind (the row is then left out).
    bool addRow(const std::vector<Pair>& pairs, bool finalOnly);
    // Reloads every widget from object, or from its own object when none.
    void load(const Chunk* object, bool merge);
    void showAttributes(const Chunk* chunk);
    void setTitle(const QString& text);

    const std::vector<ParamWidget*>& editors() const { return m_editors; }
    QGridLayout* grid() const { return m_grid; }
    QLabel* titleLabel() const { return m_titleLabel; }
    ParamListView* list() const { return m_list; }
    QWidget* listBox() const { return m_listBox; }
    QWidget* deleteButton() const { return m_deleteButton; }
    const Chunk* attributeObject() const { return m_attributeObject; }
    const std::string& baseFilename() const { return m_baseFilename; }

public slots:
    void addString();
    void addNumber();
    void delAttrib();
    void editAttrib(QTreeWidgetItem* item);
    void selChanged(QTreeWidgetItem* item);
    void setBaseFilename(const std::string& name);

signals:
    void change(ParamWidget* widget);
    void editing(bool active);
    void changedBaseFilename(const std::string& name);

private:
    QWidget* makeWidget(const Pair& pair, bool finalOnly, QWidget** label);
    void emitPair(ParamWidget* values);
    bool isAttributeRow(QTreeWidgetItem* item) const;
    void syncTable(QTreeWidgetItem*& root, std::map<int32_t, QTreeWidgetItem*>& items, const char* caption,
                   int index, const std::vector<std::pair<StringToken, QString>>& entries);

    std::vector<ParamWidget*> m_editors;
    QGridLayout* m_grid;
    QLabel* m_titleLabel;
    bool m_compact;
    std::string m_baseFilename;
    const Chunk* m_attributeObject = nullptr;
    QWidget* m_listBox;
    QWidget* m_filler;
    ParamListView* m_list;
    QWidget* m_deleteButton;
    QTreeWidgetItem* m_stringsRoot = nullptr;
    QTreeWidgetItem* m_numbersRoot = nullptr;
    std::map<int32_t, QTreeWidgetItem*> m_stringItems; // by token id
    std::map<int32_t, QTreeWidgetItem*> m_numberItems;
};
