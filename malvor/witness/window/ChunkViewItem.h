#pragma once

#include "malvor/Variable.h"
#include "scene/base/MessageOutput.h"
#include "scene/model/AttrChunk.h"

#include <QTreeWidgetItem>

#include <vector>

class Chunk;
class QTextEdit;

// What every row of one tree window shares.
struct TreeViewOptions {
    QTextEdit* text = nullptr;
    const stringListVariable* columns = nullptr;
    bool showHidden = false;
    bool tess = false;
    int tangentMode = 0;  // 0 to 3
    bool topology = false;
};

// One row of the tree window: a chunk, its attributes, or the tessellation
// data of a face or of a mesh channel. Child rows are made when the row
// opens and dropped when it closes.
class ChunkViewItem : public QTreeWidgetItem {
public:
    enum Kind {
        chunkRow = 0,
        attributeRow = 1,
        tessellationRow = 2,
        topologyRow = 4,
        channelRow = 8,
        tangentRow = 16,
    };

    // Collects a dump as text.
    class MessageHolder : public StringMessageOutput {};

    // The root row; a null chunk makes an empty row.
    ChunkViewItem(QTreeWidget* view, Chunk* chunk, const TreeViewOptions& options);
    ChunkViewItem(ChunkViewItem* parent, Chunk* object, int kind, const TreeViewOptions& options);
    ~ChunkViewItem() override;

    QVariant data(int column, int role) const override;
    // Opening counts the children again and makes their rows; closing
    // deletes them.
    void setOpen(bool open);
    // Shows the dump of the row's object in the text pane.
    void setSelected();

    Chunk* object() const { return m_object; }
    int kind() const { return m_kind; }
    int childCount() const { return m_childCount; }

private:
    void countChildren();
    void countChunkChildren();
    std::vector<Chunk*> keptKids() const;
    QString columnText(int column) const;
    void dump(MessageOutput& out);

    Chunk* m_object;
    const TreeViewOptions& m_options;
    int m_kind;
    int m_flags = 0;
    int m_childCount = 0;
    // A copy of the chunk's attributes, shown by the attribute row.
    StringAttribTable m_strings;
    NumberAttribTable m_numbers;
    AttrChunk m_attributes{&m_strings, &m_numbers};
};
