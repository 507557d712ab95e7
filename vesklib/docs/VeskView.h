#pragma once

#include "vesklib/docs/ActiveThing.h"
#include "vesklib/docs/EditType.h"

#include <QPoint>
#include <QWidget>

class VeskDoc;

// A view of a document. It registers with the document when constructed
// and leaves when destroyed. Notices that arrive while the view is hidden or
// waiting for its first full reload are merged and delivered by flushUpdate.
class VeskView : public ActiveThing {
public:
    VeskView(ActiveThing* owner, VeskDoc* document);
    ~VeskView() override;
    VeskView(const VeskView&) = delete;
    VeskView& operator=(const VeskView&) = delete;

    // Shown, and the owner is active.
    bool isActive() const override;
    virtual QPoint mapToGlobal() const = 0;
    virtual void restoreSettings(int index);
    virtual void storeSettings(int index);
    virtual bool isShown() const = 0;
    virtual void update(const EditType& edit, void* sender) = 0;

    // What the document calls for each notice.
    void documentChanged(const EditType& edit, void* sender);
    // A view calls it before it shows or paints itself; false while deferred.
    bool flushUpdate();

    VeskDoc* document() const { return m_document; }
    ActiveThing* owner() const { return m_owner; }
    const EditType& pending() const { return m_pending; }
    bool isDeferred() const { return m_deferred; }

private:
    friend class VeskDoc;

    ActiveThing* m_owner;
    VeskDoc* m_document;
    EditType m_pending;
    bool m_deferred;
};

// False unless the widget is visible and no splitter on its way up has
// collapsed the pane that holds it.
bool isWidgetShown(const QWidget* widget);

// Joins a Qt widget class with VeskView.
template <class Doc, class Widget>
class TypedVeskView : public Widget, public VeskView {
public:
    TypedVeskView(QWidget* parent, ActiveThing* owner, Doc* document)
        : Widget(parent), VeskView(owner, document)
    {
    }

    Doc* doc() const { return static_cast<Doc*>(document()); }
    QPoint mapToGlobal() const override { return Widget::mapToGlobal(QPoint(0, 0)); }
    bool isShown() const override { return isWidgetShown(this); }
};
