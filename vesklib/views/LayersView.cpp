/*
 * Shows the layer groups and layers worn by a scene document's visible face groups as a tree, with
 * one row per layer and one column per vertex input of its shader. It keeps the document's layer
 * state (hidden layers, and selected layers with their channels) in step with the items. Document
 * edits reach update, which rebuilds the items through collectLayers and Layer::refresh. Clicks,
 * double clicks and item selection changes write back into the layer state inside undoable
 * display-state edits. m_syncing is set while the view changes item selection itself, so
 * selectionChanged does not turn those changes into edits. Drags carry one LayerRef from
 * dragObject, and drops pass source and target to moveLayer.
 */
#include "vesklib/views/LayersView.h"

#include "vesklib/docs/VeskDoc.h"
#include "vesklib/widgets/WidgetServices.h"
#include "vesklib/widgets/TypedDrag.h"

#include "scene/base/TokenSet.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/model/ChunkTag.h"
#include "scene/model/FilteredIterator.h"
#include "scene/model/RootChunk.h"

#include "ossarium/oss_factory.h"

#include "veskrender/shader/Shader.h"
#include "veskrender/shader/ShaderRegistry.h"

#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// At most this many shader vertex inputs get a column; columnSlots adds column 0 for the layer's
// label, so column c >= 1 shows channel c-1.
constexpr int maxChannels = 16;
constexpr int columnSlots = maxChannels + 1;

const StringToken selToken("sel");
const StringToken shaderToken("shader");

// One layer as worn by the selected face groups: shader is their common material shader or the
// mixed marker, and count is how many of their layout entries name the layer.
struct LayerEntry {
    StringToken shader;
    int count = 0;
};
using LayerCollection = std::map<int, std::map<int, LayerEntry>>;

// Adds the layers the shown face groups of the node and its nodes wear.
void collectLayers(const NodeChunk& node, bool selectable, LayerCollection& collection, int& selectedGroups)
{
    // Every visible face group adds a slot for each layer its layout names, so layers worn only by
    // unselected groups are still listed, with an empty shader and count 0.
    for (FilteredGroupIterator<FaceChunk> faces(node.faces(), visibleCondition); faces; ++faces) {
        // A group counts as selected only when the document is in a selectable mode and its set's
        // table maps the sel token to itself.
        const bool selected = selectable && faces.key().set && faces.key().set->table.get(selToken.id()) == selToken.id();
        if (const FaceLayout* layout = faces.key().layout) {
            for (int i = 0; i < layout->count; ++i) {
                const FaceLayoutEntry& garb = layout->entries[i];
                LayerEntry& entry = collection[garb.layerGroup][garb.layerIndex];
                if (!selected)
                    continue;
                const StringToken shader = garb.material ? garb.material->getStringAttr(shaderToken) : StringToken();
                // The first selected entry sets the shader; any later one that differs turns it
                // into the mixed marker, which then stays because count is above zero.
                if (shader != entry.shader)
                    entry.shader = entry.count > 0 ? LayersView::mixedMarker() : shader;
                ++entry.count;
            }
        }
        if (selected)
            ++selectedGroups;
    }
    // Recurses into visible child nodes with the same collection and counter, so the tally spans
    // the whole visible tree.
    for (FilteredIterator<NodeChunk> kid(node.nodes().main(), visibleCondition); kid; ++kid)
        collectLayers(*kid.get(), selectable, collection, selectedGroups);
}

QPixmap loadHiddenMark()
{
    // The hidden-layer icon, used by Layer::refresh for hidden layers.
    QPixmap mark(QString::fromLocal8Bit(ossNativePath("vesklib|icons/hidden.bmp")));
    if (mark.isNull()) {
        // Without the icon file a drawn cross still marks the layer.
        mark = QPixmap(12, 12);
        mark.fill(Qt::white);
        QPainter painter(&mark);
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(2, 2, 9, 9);
        painter.drawLine(9, 2, 2, 9);
    }
    // Pixels matching the corner colour become transparent, so the white fill of the drawn cross
    // drops out as well.
    mark.setMask(mark.createHeuristicMask(true));
    return mark;
}

// Draws the cells of layers that are not chosen without the selection colours.
class LayerDelegate : public QStyledItemDelegate {
public:
    explicit LayerDelegate(LayersView* view) : QStyledItemDelegate(view), m_view(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell(option);
        const auto* layer = dynamic_cast<const LayersView::Layer*>(m_view->itemOf(index));
        if (layer && m_view->unselectedLook(layer, index.column()))
            cell.state &= ~QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, cell, index);
    }

private:
    LayersView* m_view;
};

} // namespace

// Group 3 with no declared name gives "3"; a named group with a shortcut gives the name, " - ",
// then the key sequence as Qt renders it.
QString layerGroupLabel(int group, bool withShortcut)
{
    const LayerGroupInfo& info = layerGroupInfo(group);
    if (info.name.empty())
        return QString::asprintf("%d", group);
    QString label = QString::fromStdString(info.name);
    if (withShortcut && !info.shortcut.empty())
        label += " - " + QKeySequence(QString::fromStdString(info.shortcut)).toString();
    return label;
}

DragListView::DragListView(QWidget* parent) : QTreeWidget(parent) {}

void DragListView::mousePressEvent(QMouseEvent* event)
{
    // Only a plain left press arms a drag, so shift and control clicks keep the tree's extended
    // selection.
    m_armed = event->button() == Qt::LeftButton && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    QTreeWidget::mousePressEvent(event);
}

void DragListView::mouseReleaseEvent(QMouseEvent* event)
{
    m_armed = false;
    QTreeWidget::mouseReleaseEvent(event);
}

// The first move after an armed press starts the drag at once, with no distance threshold, and
// disarms, so one press yields at most one drag.
void DragListView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_armed) {
        QTreeWidget::mouseMoveEvent(event);
        return;
    }
    m_armed = false;
    QMimeData* data = dragObject();
    // With no drag data (see LayersView::dragObject) the move is not passed to the tree either.
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}

LayersView::Group::Group(LayersView* view, int number) : QTreeWidgetItem(view), group(number)
{
    setFlags(Qt::ItemIsEnabled);
    setText(0, layerGroupLabel(number, true));
    setExpanded(true);
}

// Groups order by number rather than label text; against any other item the default text
// comparison applies.
bool LayersView::Group::operator<(const QTreeWidgetItem& other) const
{
    const auto* group2 = dynamic_cast<const Group*>(&other);
    return group2 ? group < group2->group : QTreeWidgetItem::operator<(other);
}

LayersView::Layer::Layer(LayersView* owner, Group* parent, int layerIndex)
    : QTreeWidgetItem(parent), view(owner), group(parent->group), index(layerIndex)
{
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
}

// Layers order by index within their group, so "10" sorts after "9".
bool LayersView::Layer::operator<(const QTreeWidgetItem& other) const
{
    const auto* layer = dynamic_cast<const Layer*>(&other);
    return layer ? index < layer->index : QTreeWidgetItem::operator<(other);
}

// Rebuilds text, icon and channel columns only when the shader, the hidden state or the column
// count has changed since the last call. Its cached widths are always merged into viewWidths, and
// its selection is always reset from the layer state.
void LayersView::Layer::refresh(StringToken shader, std::vector<int>& viewWidths)
{
    const LayerState& layers = view->state();
    const bool hidden = layers.hidden.count(id()) != 0;
    if (!m_refreshed || shader != shownShader || hidden != shownHidden || widths.size() != viewWidths.size()) {
        m_refreshed = true;
        widths.assign(viewWidths.size(), 1);
        setIcon(0, hidden ? QIcon(LayersView::hiddenMark()) : QIcon());
        setDisabled(hidden);
        // Index 2 with shader "metal" reads "2 - metal"; mixed reads "2" followed by the marker;
        // an empty token reads just "2"; a hidden layer gets a leading space.
        QString text = QString::asprintf("%d", index);
        if (shader == LayersView::mixedMarker())
            text += " " + QString::fromStdString(shader.text());
        else if (shader.id() != 0)
            text += " - " + QString::fromStdString(shader.text());
        if (hidden)
            text.prepend(' ');
        setText(0, text);
        const QFontMetrics metrics(view->font());
        const int iconWidth = hidden ? view->iconSize().width() + 4 : 0;
        // The label width also covers the icon plus padding when hidden, and two indentation steps
        // for the depth under the group item.
        widths[0] = metrics.horizontalAdvance(text) + iconWidth + 8 + 2 * view->indentation();
        channels.clear();
        // The mixed marker is not looked up as a shader, so a mixed layer shows no channel
        // columns.
        const Shader* const known = shader != LayersView::mixedMarker() ? findShader(shader.id()) : nullptr;
        if (known) {
            for (const VertexInput& vertexInput : known->vertexInputs) {
                if (channels.size() >= maxChannels)
                    break;
                const StringToken input = StringToken::fromId(vertexInput.name);
                channels.push_back(input);
                const int column = static_cast<int>(channels.size());
                const QString name = QString::fromStdString(input.text());
                setText(column, name);
                setTextAlignment(column, Qt::AlignCenter);
                widths[static_cast<size_t>(column)] = metrics.horizontalAdvance(name) + 12;
            }
        }
        // Blanks columns left over from a previous shader with more inputs.
        for (int column = static_cast<int>(channels.size()) + 1; column < columnSlots; ++column)
            setText(column, QString());
        shownShader = shader;
        shownHidden = hidden;
    }
    for (size_t i = 0; i < viewWidths.size() && i < widths.size(); ++i)
        viewWidths[i] = std::max(viewWidths[i], widths[i]);
    // Runs under m_syncing from rebuildItems, so this does not feed back into the layer state.
    setSelected(layers.selection.count(id()) != 0);
}

StringToken LayersView::mixedMarker()
{
    // Stands in place of a shader name wherever the selected groups disagree; compared by token in
    // collectLayers, rebuildItems, refresh and unselectedLook.
    static const StringToken marker("----------------");
    return marker;
}

const QPixmap& LayersView::hiddenMark()
{
    // Allocated once and never deleted, so the reference stays valid for the whole process.
    static const QPixmap* mark = new QPixmap(loadHiddenMark()); // kept for the process
    return *mark;
}

LayersView::LayersView(QWidget* parent, ActiveThing* owner, LumDoc* document)
    : TypedVeskView<LumDoc, DragListView>(parent, owner, document)
{
    // Loads the icon when the first view is made rather than on the first hidden layer.
    hiddenMark();
    setFrameStyle(QFrame::NoFrame);
    setRootIsDecorated(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Built-in dragging stays off; DragListView starts drags with dragObject.
    setDragEnabled(false); // drags start in DragListView
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    header()->hide();
    header()->setStretchLastSection(false);
    setItemDelegate(new LayerDelegate(this));
    QPalette colours = palette();
    // Inactive highlight colours copy the active ones, so the selection looks the same when the
    // pane loses focus.
    colours.setBrush(QPalette::Inactive, QPalette::Highlight, colours.brush(QPalette::Active, QPalette::Highlight));
    colours.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     colours.brush(QPalette::Active, QPalette::HighlightedText));
    setPalette(colours);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &LayersView::selectionChanged);
}

LayersView::~LayersView()
{
    // The list deletes its items after this part is gone.
    m_syncing = true;
    disconnect(this, &QTreeWidget::itemSelectionChanged, this, &LayersView::selectionChanged);
}

LayerState& LayersView::state() const { return doc()->layers(); }

void LayersView::update(const EditType& edit, void* /*sender*/)
{
    // Which flag bits of the edit trigger a rebuild depends on the edit's type; types not listed
    // use the narrowest mask.
    int mask = 0x03;
    switch (edit.type) {
    case 0:
    case ChunkTag::FACE:
    case ChunkTag::NODE: mask = 0x37; break;
    case ChunkTag::GARB: mask = 0x73; break;
    case ChunkTag::MAT: mask = 0x83; break;
    default: break;
    }
    if (edit.flags & mask)
        rebuildItems();
}

// Does nothing in this view; dropEvent calls it with the source layer and channel and the target
// layer and channel.
void LayersView::moveLayer(const LayerId&, StringToken, const LayerId&, StringToken) {}

void LayersView::rebuildItems()
{
    LumDoc* document = doc();
    if (!document)
        return;
    // Saves and restores rather than clears, so a rebuild inside a syncing step leaves the flag as
    // it found it.
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    LayerCollection collection;
    int selectedGroups = 0;
    if (RootChunk* root = document->root()) {
        for (FilteredIterator<NodeChunk> node(root->nodes().main(), visibleCondition); node; ++node)
            collectLayers(*node.get(), document->mode() != 0, collection, selectedGroups);
    }
    // Declared groups, hidden layers and selected layers are listed even when no visible face
    // group wears them.
    for (const auto& [group, info] : declaredLayerGroups())
        for (int index = 0; index < info.layerCount; ++index)
            collection[group].try_emplace(index);
    const LayerState& layers = state();
    for (const LayerId& id : layers.hidden)
        collection[id.group].try_emplace(id.index);
    for (const auto& [id, channels] : layers.selection)
        collection[id.group].try_emplace(id.index);

    m_widths.assign(columnSlots, 1);
    for (const auto& [number, entries] : collection) {
        Group*& group = m_groups[number];
        if (!group)
            group = new Group(this, number);
        m_widths[0] = std::max(m_widths[0], QFontMetrics(font()).horizontalAdvance(group->text(0)) + 8 + indentation());
        size_t position = 0;
        // Walks positions from 0 and advances next only when the position reaches its key. With
        // entries at 0 and 3, positions 1 and 2 get blank layers, so group->layers[i] is always
        // the item for index i, which layerItem relies on.
        for (auto next = entries.begin(); next != entries.end(); ++position) {
            if (group->layers.size() < position + 1)
                group->layers.push_back(new Layer(this, group, static_cast<int>(position)));
            Layer* layer = group->layers[position];
            if (static_cast<int>(position) < next->first) {
                layer->refresh(StringToken(), m_widths);
                continue;
            }
            const LayerEntry& entry = next->second;
            // With three selected groups and a layer named by two of their entries, count 2
            // differs from 3 and the layer shows the mixed marker.
            const bool agree = entry.count == 0 || entry.count == selectedGroups;
            layer->refresh(agree ? entry.shader : mixedMarker(), m_widths);
            ++next;
        }
        // Drops items past the highest index still in use.
        while (group->layers.size() > position) {
            delete group->layers.back();
            group->layers.pop_back();
        }
        group->sortChildren(0, Qt::AscendingOrder);
    }
    // Groups that no longer appear in the collection lose their item.
    for (auto it = m_groups.begin(); it != m_groups.end();) {
        if (collection.count(it->first)) {
            ++it;
            continue;
        }
        delete it->second;
        it = m_groups.erase(it);
    }
    // Columns are added when any layer needs them but never removed; a width of 1 marks a column
    // nobody used.
    for (int column = 0; column < columnSlots; ++column) {
        if (m_widths[static_cast<size_t>(column)] > 1 && columnCount() <= column)
            setColumnCount(column + 1);
    }
    for (int column = 0; column < columnCount(); ++column)
        setColumnWidth(column, m_widths[static_cast<size_t>(column)]);
    sortItems(0, Qt::AscendingOrder);
    viewport()->update();
    m_syncing = wasSyncing;
}

LayersView::Group* LayersView::groupItem(int group) const
{
    const auto found = m_groups.find(group);
    return found == m_groups.end() ? nullptr : found->second;
}

LayersView::Layer* LayersView::layerItem(const LayerId& id) const
{
    const Group* group = groupItem(id.group);
    if (!group || id.index < 0 || static_cast<size_t>(id.index) >= group->layers.size())
        return nullptr;
    return group->layers[static_cast<size_t>(id.index)];
}

LayersView::Layer* LayersView::itemAndColumnAt(const QPoint& point, int* column) const
{
    if (column)
        *column = header()->logicalIndexAt(point.x());
    return dynamic_cast<Layer*>(itemAt(point));
}

// True when the cell is drawn as unselected. A layer not in the selection always is, and one
// chosen with no channels is chosen whole. If channels {pos, uv} exist and only uv is chosen,
// column 2 looks selected while columns 0 and 1 do not.
bool LayersView::unselectedLook(const Layer* layer, int column) const
{
    const auto found = state().selection.find(layer->id());
    if (found == state().selection.end())
        return true;
    const std::set<int32_t>& chosen = found->second;
    if (chosen.empty())
        return false;
    if (column == 0) {
        for (const StringToken channel : layer->channels)
            if (!chosen.count(channel.id()))
                return true;
        return false;
    }
    if (column < 1 || static_cast<size_t>(column) > layer->channels.size())
        return true;
    return !chosen.count(layer->channels[static_cast<size_t>(column - 1)].id());
}

void LayersView::paintEvent(QPaintEvent* event)
{
    flushUpdate();
    DragListView::paintEvent(event);
}

void LayersView::showEvent(QShowEvent* event)
{
    flushUpdate();
    DragListView::showEvent(event);
}

// A plain left press on an enabled layer makes it the only selection, as one undoable edit.
// Pressing on a channel column selects just that channel; pressing elsewhere selects the layer
// whole.
void LayersView::pressLayer(QMouseEvent* event)
{
    int column = -1;
    Layer* layer = itemAndColumnAt(event->position().toPoint(), &column);
    const Qt::KeyboardModifiers held = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (event->button() != Qt::LeftButton || (event->modifiers() & held) || !layer || layer->isDisabled())
        return;
    const int32_t channel = column >= 1 && static_cast<size_t>(column) <= layer->channels.size()
                                ? layer->channels[static_cast<size_t>(column - 1)].id()
                                : 0;
    LayerState& layers = state();
    const auto only = layers.selection.find(layer->id());
    // Nothing changes when the selection already holds exactly this layer with exactly this
    // channel choice.
    const bool matches = layers.selection.size() == 1 && only != layers.selection.end() &&
                         (only->second.empty() ? channel == 0
                                               : only->second.size() == 1 && *only->second.begin() == channel);
    if (matches)
        return;
    VeskDoc* document = doc();
    document->beginEdit(EditType(EditType::displayState, 0, nullptr));
    document->addUndo(new UndoLayers(&layers));
    layers.selection.clear();
    std::set<int32_t>& channels = layers.selection[layer->id()];
    if (channel != 0)
        channels.insert(channel);
    // The item selection is set to match under m_syncing, so selectionChanged sees no difference
    // and opens no second edit.
    m_syncing = true;
    clearSelection();
    layer->setSelected(true);
    m_syncing = false;
    document->endEdit(this);
}

void LayersView::mousePressEvent(QMouseEvent* event)
{
    // Runs before the tree's own handling; by then the item selection already agrees with the
    // layer state, so the base press adds no edit for a plain click.
    pressLayer(event);
    DragListView::mousePressEvent(event);
}

void LayersView::toggleHidden(Layer* layer, QMouseEvent* event)
{
    VeskDoc* document = doc();
    LayerState& layers = state();
    document->beginEdit(EditType(EditType::displayState, 0, nullptr));
    document->addUndo(new UndoLayers(&layers));
    const bool wasHidden = layers.hidden.count(layer->id()) != 0;
    if (wasHidden) {
        layers.hidden.erase(layer->id());
    } else {
        // Before hiding, the group's hidden layers as they stood are recorded under the group.
        layers.remembered[layer->group] = layers.hiddenInGroup(layer->group);
        layers.hidden.insert(layer->id());
    }
    layers.selection.clear();
    layer->setDisabled(!wasHidden);
    // The layer state is already updated, so a layer just hidden is disabled and pressLayer
    // ignores it; one just shown is enabled and becomes the only selection.
    pressLayer(event);
    document->endEdit(this);
}

void LayersView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        DragListView::mouseDoubleClickEvent(event);
        return;
    }
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    if (auto* group = dynamic_cast<Group*>(item)) {
        state().toggleGroup(*doc(), doc()->root(), group->group);
        return;
    }
    if (auto* layer = dynamic_cast<Layer*>(item)) {
        toggleHidden(layer, event);
        return;
    }
    DragListView::mouseDoubleClickEvent(event);
}

// Copies the item selection into the layer state, opening one undoable edit at the first layer
// that differs. Newly selected layers are chosen whole, with no channels.
void LayersView::selectionChanged()
{
    if (m_syncing)
        return;
    LayerState& layers = state();
    VeskDoc* document = doc();
    bool opened = false;
    for (const auto& [number, group] : m_groups) {
        for (Layer* layer : group->layers) {
            const bool chosen = layers.selection.count(layer->id()) != 0;
            if (layer->isSelected() == chosen)
                continue;
            if (!opened) {
                document->beginEdit(EditType(EditType::displayState, 0, nullptr));
                document->addUndo(new UndoLayers(&layers));
                opened = true;
            }
            if (layer->isSelected())
                layers.selection[layer->id()];
            else
                layers.selection.erase(layer->id());
        }
    }
    if (opened)
        document->endEdit(this);
}

QMimeData* LayersView::dragObject()
{
    const LayerState& layers = state();
    // Only one selected layer carrying at most one channel can be dragged; channel 0 in the
    // LayerRef means the whole layer.
    if (layers.selection.size() != 1)
        return nullptr;
    const auto& [id, channels] = *layers.selection.begin();
    if (channels.size() > 1)
        return nullptr;
    const LayerRef ref{id.group, id.index, channels.empty() ? 0 : *channels.begin()};
    return new TypedDrag<LayerRef>(&ref, &ref + 1, TypedDragHeader::current());
}

bool LayersView::acceptsDrop(const QMimeData* data) const
{
    LayerRef ref;
    // A drop needs a widget that accepts input and data holding exactly one LayerRef of the
    // current header.
    return WidgetServices::acceptsInput(this) && decodeSingle(data, ref, TypedDragHeader::current());
}

void LayersView::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptsDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void LayersView::dragMoveEvent(QDragMoveEvent* event)
{
    // Hovering over a group or empty space refuses the drop, since only Layer items are returned.
    if (itemAndColumnAt(event->position().toPoint(), nullptr) && acceptsDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void LayersView::dropEvent(QDropEvent* event)
{
    int column = -1;
    Layer* target = itemAndColumnAt(event->position().toPoint(), &column);
    LayerRef from;
    if (!target || !WidgetServices::acceptsInput(this) || !decodeSingle(event->mimeData(), from, TypedDragHeader::current())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // A whole-layer drag stays whole. A channel dropped on a channel column takes that column's
    // channel; dropped elsewhere, it keeps its own channel.
    int32_t toChannel = from.channel;
    if (from.channel == 0)
        toChannel = 0;
    else if (column >= 1 && static_cast<size_t>(column) <= target->channels.size() &&
             target->channels[static_cast<size_t>(column - 1)].id() != 0)
        toChannel = target->channels[static_cast<size_t>(column - 1)].id();
    const LayerId fromId{from.group, from.index};
    // Dropping a layer or channel back onto itself is ignored.
    if (fromId == target->id() && toChannel == from.channel)
        return;
    moveLayer(fromId, StringToken::fromId(from.channel), target->id(), StringToken::fromId(toChannel));
}
