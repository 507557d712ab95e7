/*
 * A Qt tree row showing a scene Chunk, or one derived view of it: its attribute copy, a
 * FaceChunk's tessellation and topology, or a GarbChunk's channels and tangent space. Rows are
 * built lazily. The constructors only count children through countChildren so Qt can draw an
 * expander, and setOpen creates child rows on open and deletes them on close. The shared
 * TreeViewOptions decide which extra rows exist. Selecting a row dumps its view into the options'
 * text widget.
 */
#include "malvor/witness/window/ChunkViewItem.h"

#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/mesh/TessCache.h"
#include "scene/mesh/TessFactory.h"
#include "scene/model/ChunkTag.h"

#include <QTextEdit>

#include <bit>

namespace {

const StringToken hiddenName("hidden");

// The extra rows in the order they are shown, above the attributes and kids.
constexpr int extraRowKinds[] = {ChunkViewItem::tessellationRow, ChunkViewItem::topologyRow,
                                 ChunkViewItem::channelRow, ChunkViewItem::tangentRow};
// Mask of all extra rows, used to leave them out of the count in column 1.
constexpr int extraRowFlags = ChunkViewItem::tessellationRow | ChunkViewItem::topologyRow |
                              ChunkViewItem::channelRow | ChunkViewItem::tangentRow;

bool hasAttributes(const Chunk& chunk) {
    const StringAttribTable* const strings = chunk.stringAttributes();
    const NumberAttribTable* const numbers = chunk.numberAttributes();
    return (strings && !strings->empty()) || (numbers && !numbers->empty());
}

}  // namespace

ChunkViewItem::ChunkViewItem(QTreeWidget* view, Chunk* chunk, const TreeViewOptions& options)
    : QTreeWidgetItem(view), m_object(chunk), m_options(options), m_kind(chunkRow) {
    countChildren();
}

ChunkViewItem::ChunkViewItem(ChunkViewItem* parent, Chunk* object, int kind, const TreeViewOptions& options)
    : QTreeWidgetItem(parent), m_object(object), m_options(options), m_kind(kind) {
    countChildren();
}

// The child rows go first: they may point at this row's attribute copy.
ChunkViewItem::~ChunkViewItem() { qDeleteAll(takeChildren()); }

// Only chunk rows have kid rows. A kid with a non-empty "hidden" string attribute is skipped
// unless showHidden is set.
std::vector<Chunk*> ChunkViewItem::keptKids() const {
    std::vector<Chunk*> kept;
    if (!m_object || m_kind != chunkRow)
        return kept;
    ChunkVector kids;
    m_object->getKids(kids);
    for (Chunk* const kid : kids) {
        if (kid && (m_options.showHidden || kid->getStringAttr(hiddenName).empty()))
            kept.push_back(kid);
    }
    return kept;
}

// A derived row has at most one child. A tessellation row gets a topology row when topology is on.
// A channel row gets a tangent row when tangentMode is 2 or more, or 1 with a current mapping.
void ChunkViewItem::countChildren() {
    m_flags = 0;
    m_childCount = 0;
    const int tangentMode = m_options.tangentMode;
    if (m_kind == chunkRow) {
        countChunkChildren();
    } else if (m_kind == tessellationRow && m_options.topology) {
        m_flags = topologyRow;
        m_childCount = 1;
    } else if (m_kind == channelRow) {
        auto* const garb = dynamic_cast<GarbChunk*>(m_object);
        if (garb && (tangentMode >= 2 || (tangentMode == 1 && garb->hasCurrentMapping()))) {
            m_flags = tangentRow;
            m_childCount = 1;
        }
    }
    setChildIndicatorPolicy(m_childCount > 0 ? ShowIndicator : DontShowIndicator);
}

void ChunkViewItem::countChunkChildren() {
    m_strings.clear();
    m_numbers.clear();
    if (!m_object)
        return;
    m_childCount = static_cast<int>(keptKids().size());
    // The attribute tables are copied so the extra columns can show their values from this row.
    if (hasAttributes(*m_object)) {
        m_flags |= attributeRow;
        ++m_childCount;
        if (const StringAttribTable* const strings = m_object->stringAttributes())
            m_strings = *strings;
        if (const NumberAttribTable* const numbers = m_object->numberAttributes())
            m_numbers = *numbers;
    }
    if ((m_options.tess || m_options.topology) && dynamic_cast<FaceChunk*>(m_object)) {
        m_flags |= tessellationRow;
        ++m_childCount;
    }
    const int tangentMode = m_options.tangentMode;
    auto* const garb = dynamic_cast<GarbChunk*>(m_object);
    // A channel row needs a GarbChunk with at least one channel, and either tess on, tangentMode 2
    // or more, or tangentMode 1 with a current mapping.
    if (!(m_options.tess || tangentMode != 0) || !garb || garb->channels().entries().empty())
        return;
    if (m_options.tess || tangentMode >= 2 || (tangentMode == 1 && garb->hasCurrentMapping())) {
        m_flags |= channelRow;
        ++m_childCount;
    }
}

void ChunkViewItem::setOpen(bool open) {
    // Old children are always dropped and the counts are redone, so a reopened row reflects the
    // chunk as it is now.
    qDeleteAll(takeChildren());
    if (!open)
        return;
    countChildren();
    for (const int kind : extraRowKinds) {
        if (m_flags & kind)
            new ChunkViewItem(this, m_object, kind, m_options);
    }
    if (m_flags & attributeRow)
        new ChunkViewItem(this, &m_attributes, attributeRow, m_options);
    for (Chunk* const kid : keptKids())
        new ChunkViewItem(this, kid, chunkRow, m_options);
}

QVariant ChunkViewItem::data(int column, int role) const {
    if (role != Qt::DisplayRole)
        return QTreeWidgetItem::data(column, role);
    return columnText(column);
}

QString ChunkViewItem::columnText(int column) const {
    if (column == 0) {
        switch (m_kind) {
        case chunkRow:
        case attributeRow:
            return m_object ? QString::fromStdString(chunkTagName(m_object->tag())) : QString();
        case tessellationRow:
        case channelRow:
            return QStringLiteral("tesselation");
        case topologyRow:
            return QStringLiteral("topology");
        case tangentRow:
            return QStringLiteral("tangent space");
        default:
            return QStringLiteral("what the???");
        }
    }
    if (column == 1) {
        // Counts the kids plus the attribute row. A FaceChunk with 2 kids, attributes and tess on
        // has m_childCount 4 and one extra flag, so column 1 shows 3. A count of zero shows blank.
        const int shown = m_childCount - std::popcount(static_cast<unsigned>(m_flags & extraRowFlags));
        return shown == 0 ? QString() : QString::number(shown);
    }
    const int index = column - 2;
    // Columns from 2 on show the string attribute named by options.columns, and only on chunk rows
    // that have attributes.
    if (m_kind != chunkRow || !(m_flags & attributeRow) || !m_options.columns || index < 0 ||
        index >= m_options.columns->size())
        return QString();
    const StringToken name(m_options.columns->items[static_cast<size_t>(index)].value);
    return QString::fromStdString(StringToken::textOf(m_strings.get(name)));
}

// Without a text widget in the options, the dump is built and discarded.
void ChunkViewItem::setSelected() {
    MessageHolder holder;
    dump(holder);
    if (m_options.text)
        m_options.text->setPlainText(QString::fromStdString(holder.text()));
}

void ChunkViewItem::dump(MessageOutput& out) {
    if (!m_object)
        return;
    if (m_kind == chunkRow || m_kind == attributeRow) {
        m_object->dump(out);
        return;
    }
    if (m_kind == tessellationRow || m_kind == topologyRow) {
        auto* const face = dynamic_cast<FaceChunk*>(m_object);
        if (!face)
            return;
        ++tessGeneration;
        TessCache& cache = face->tessCache();
        cache.update(*face);
        if (m_kind == tessellationRow) {
            cache.dump(out);
            return;
        }
        // The topology is built from the updated cache only when it does not exist yet.
        if (!cache.topology)
            cache.buildTopology();
        cache.topology->dump(out);
        return;
    }
    auto* const garb = dynamic_cast<GarbChunk*>(m_object);
    if (!garb)
        return;
    // Tangent rows pass tangentMode >= 2 and tangentMode >= 3 as the two dumpMapping flags.
    if (m_kind == channelRow)
        garb->dumpChannels(out);
    else if (m_kind == tangentRow)
        garb->dumpMapping(out, m_options.tangentMode >= 2, m_options.tangentMode >= 3);
}
