/*
 * Registers a view with its document and buffers notices the view cannot take yet. documentChanged
 * delivers a notice at once when the view is shown and not deferred; otherwise it merges the
 * notice into the pending one, which flushUpdate hands over later. A view stays deferred until its
 * first full reload.
 */
#include "vesklib/docs/VeskView.h"

#include "vesklib/docs/VeskDoc.h"
#include "vesklib/docs/VeskTool.h"

#include <QSplitter>

#include <algorithm>

VeskView::VeskView(ActiveThing* owner, VeskDoc* document)
    : m_owner(owner), m_document(document), m_deferred(document ? document->isFresh() : true)
{
    if (!document)
        return;
    document->m_views.push_back(this);
    // A document already shown gives a late view a full reload at its first flush.
    if (!m_deferred)
        m_pending.flags = EditType::fullReload;
}

VeskView::~VeskView()
{
    if (!m_document)
        return;
    // The current tool hears of the removal before the view leaves the document's list.
    if (VeskTool* const tool = m_document->currentTool())
        tool->viewRemoved(this);
    auto& views = m_document->m_views;
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
}

bool VeskView::isActive() const
{
    return isShown() && (!m_owner || m_owner->isActive());
}

void VeskView::restoreSettings(int) {}

void VeskView::storeSettings(int) {}

void VeskView::documentChanged(const EditType& edit, void* sender)
{
    // A full reload ends deferral, so this notice and later ones reach a shown view directly.
    if (edit.flags & EditType::fullReload)
        m_deferred = false;
    if (!m_deferred && isShown()) {
        update(edit, sender);
        return;
    }
    // Hidden or deferred, the notice is merged and kept for flushUpdate.
    mergeEdit(m_pending, edit);
}

bool VeskView::flushUpdate()
{
    if (m_deferred)
        return false;
    // Pending is cleared before update, so a notice arriving during update is kept for the next
    // flush.
    if (m_pending.flags != 0) {
        const EditType pending = m_pending;
        m_pending = EditType();
        update(pending, nullptr);
    }
    return true;
}

bool isWidgetShown(const QWidget* widget)
{
    if (!widget || !widget->isVisible())
        return false;
    const QWidget* child = widget;
    // Walks up to the window, checking each child that sits directly in a splitter.
    for (const QWidget* parent = widget->parentWidget(); parent && !child->isWindow();
         child = parent, parent = parent->parentWidget()) {
        if (!parent->inherits("QSplitter"))
            continue;
        // Qt 6 leaves a collapsed pane in place with no width (or height).
        const QRect geometry = child->geometry();
        if (geometry.isEmpty() || geometry.right() <= 0 || geometry.bottom() <= 0)
            return false;
    }
    return true;
}
