#pragma once

#include "vesklib/docs/LumDoc.h"
#include "vesklib/docs/VeskView.h"

#include "scene/base/LayerId.h"
#include "scene/base/StringToken.h"

#include <QTreeWidget>

#include <cstdint>
#include <map>
#include <vector>

class QMimeData;

// A layer, or one channel of it, as the layers pane drags it.
struct LayerRef {
    int32_t group = 0;
    int32_t index = 0;
    int32_t channel = 0; // StringToken id; 0 = the whole layer
};

// A tree list that starts a drag on the first move after a plain left press.
class DragListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit DragListView(QWidget* parent);

    bool armed() const { return m_armed; }
    // The data to drag, or null for no drag.
    virtual QMimeData* dragObject() { return nullptr; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool m_armed = false;
};

// The "Layers" pane: the layer groups of a scene document with their layers,
// each showing the shader the selected faces wear on it and that shader's
// channels. Choosing, hiding and showing layers are document edits with an
// UndoLayers snapshot.
class LayersView : public TypedVeskView<LumDoc, DragListView> {
    Q_OBJECT
public:
    class Group;
    class Layer;

    LayersView(QWidget* parent, ActiveThing* owner, LumDoc* document);
    ~LayersView() override;

    void update(const EditType& edit, void* sender) override;
    // Called when a layer or channel is dropped on another; does nothing here.
    virtual void moveLayer(const LayerId& from, StringToken fromChannel, const LayerId& to, StringToken toChannel);

    void rebuildItems();
    // The layer under a viewport point (null for none or a group) and the
    // column under it.
    Layer* itemAndColumnAt(const QPoint& point, int* column) const;
    Group* groupItem(int group) const;
    Layer* layerItem(const LayerId& id) const;
    QTreeWidgetItem* itemOf(const QModelIndex& index) const { return itemFromIndex(index); }
    QMimeData* dragObject() override;
    // Whether a cell draws without the selection colours.
    bool unselectedLook(const Layer* layer, int column) const;

    // The text shown for a layer the selected faces disagree on.
    static StringToken mixedMarker();
    static const QPixmap& hiddenMark();

public slots:
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void pressLayer(QMouseEvent* event);
    void toggleHidden(Layer* layer, QMouseEvent* event);
    bool acceptsDrop(const QMimeData* data) const;
    LayerState& state() const;

    std::map<int, Group*> m_groups;
    std::vector<int> m_widths;
    bool m_syncing = false; // the view itself is changing the item selection
};

class LayersView::Group : public QTreeWidgetItem {
public:
    Group(LayersView* view, int group);

    bool operator<(const QTreeWidgetItem& other) const override;

    int group;
    std::vector<Layer*> layers; // position = layer index
};

class LayersView::Layer : public QTreeWidgetItem {
public:
    Layer(LayersView* view, Group* parent, int index);

    bool operator<(const QTreeWidgetItem& other) const override;
    LayerId id() const { return {group, index}; }
    // Shows the shader and the hidden state; widths takes this layer's need.
    void refresh(StringToken shader, std::vector<int>& widths);

    LayersView* view;
    int group;
    int index;
    std::vector<StringToken> channels; // at most 16
    std::vector<int> widths;
    StringToken shownShader;
    bool shownHidden = false;

private:
    bool m_refreshed = false;
};

// The group's name, with " - " and its shortcut when asked; "%d" without a name.
QString layerGroupLabel(int group, bool withShortcut);
