/*
 * Builds one pane as a vertical stack: a title label, a one-pixel dark separator, and a content
 * widget made by the current pane type. The pane registers command proxies for split, delete and
 * maximize that act on it. It relies on PaneTree to rearrange splitters and find siblings, and on
 * its PaneManager for the type list, the document and the active-pane record. setType replaces or
 * reuses the content. docChanged forces a rebuild by clearing m_type first. reType lets the
 * content change the recorded type without creating a new widget.
 */
#include "vesklib/panes/PaneContents.h"

#include "vesklib/commands/CommandState.h"
#include "vesklib/commands/FrameworkCommands.h"
#include "vesklib/docs/ActiveProxy.h"
#include "vesklib/panes/PaneManager.h"
#include "vesklib/panes/PaneSplitter.h"
#include "vesklib/panes/PaneTitle.h"
#include "vesklib/panes/PaneTree.h"
#include "vesklib/panes/PaneType.h"

#include <QApplication>
#include <QFrame>
#include <QVBoxLayout>

PaneContents::PaneContents(QWidget* parentSplitter, PaneManager* manager)
    : QWidget(parentSplitter), m_manager(manager)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_title = new PaneTitle(this);
    m_layout->addWidget(m_title);
    auto* line = new QFrame(this);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, QColor(64, 64, 64));
    line->setPalette(linePalette);
    m_layout->addWidget(line);
    setMinimumSize(32, 32);

    // The explicit ActiveThing pointer selects that base of the multiply inherited pane for the
    // proxies.
    const ActiveThing* self = this;
    new ActiveProxy(FrameworkCommands::splitHorizontal(), this, &PaneContents::splitHorizontal, nullptr, self);
    new ActiveProxy(FrameworkCommands::splitVertical(), this, &PaneContents::splitVertical, nullptr, self);
    new ActiveProxy(FrameworkCommands::deletePane(), this, &PaneContents::deletePane, &PaneContents::deletePaneState,
                    self);
    new ActiveProxy(FrameworkCommands::maximizePane(), this, qOverload<>(&PaneContents::maximizePane),
                    &PaneContents::maximizePaneState, self);
    connect(manager, &MainWindow::docChanged, this, &PaneContents::docChanged);
}

PaneContents::~PaneContents()
{
    // The manager is a QPointer, so a pane that outlives its window skips the call; otherwise the
    // manager drops the pane if it was the active one.
    if (m_manager)
        m_manager->paneGone(this);
}

void PaneContents::setType(PaneType* type)
{
    VeskDoc* doc = m_manager->document();
    const std::vector<PaneType*>& types = m_manager->paneTypes();
    PaneType* fallback = types.empty() ? nullptr : types.front();
    if (!type)
        type = fallback;
    // A null type with an empty type list leaves the pane unchanged, and the same type is a no-op;
    // this is why docChanged clears m_type first.
    if (type == m_type || !type)
        return;
    // The content is rebuilt unless there is a document, a previous type, and a reuse call that
    // accepts the existing widget. Without a document, the first (fallback) type builds the
    // content, yet m_type still records the requested type.
    if (!doc || !m_type || !type->reuse(m_content, m_type)) {
        delete m_content.data();
        PaneType* maker = doc ? type : fallback;
        QObject* made = maker ? maker->create(this, this, doc) : nullptr;
        m_content = qobject_cast<QWidget*>(made);
        if (made && !m_content)
            delete made; // not a widget: the pane stays empty
        if (m_content) {
            // The check avoids connecting by name to a signal that the content does not declare.
            if (m_content->metaObject()->indexOfSignal("reType(int)") >= 0)
                connect(m_content, SIGNAL(reType(int)), this, SLOT(reType(int)));
            m_content->setMinimumSize(32, 32);
            // Stretch 1 gives all spare height to the content; the title and the line keep their
            // fixed heights.
            m_layout->addWidget(m_content, 1);
            m_content->show();
        }
    }
    m_type = type;
    updateTitle();
}

void PaneContents::setTypeByName(const QString& name)
{
    for (PaneType* type : m_manager->paneTypes()) {
        if (type->typeName() == name) {
            setType(type);
            return;
        }
    }
    // An unknown name, for example one from old settings, falls back to the default type.
    setType(nullptr);
}

void PaneContents::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    m_title->setActive(active);
    if (!active)
        return;
    QWidget* focus = QApplication::focusWidget();
    // Focus that is already inside this pane is kept; otherwise it moves to the first focusable
    // child of the pane.
    if (focus && (focus == this || isAncestorOf(focus)))
        return;
    if (focus)
        focus->clearFocus();
    focusNextPrevChild(true);
}

bool PaneContents::focusNextPrevChild(bool next)
{
    // The search walks the window's whole focus chain, starting at the manager. It keeps only
    // enabled, visible descendants of this pane that have strong focus, so Tab cycles within the
    // pane. After one full loop with no match, it returns false.
    QWidget* start = m_manager;
    QWidget* w = start;
    do {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w != this && isAncestorOf(w) && (w->focusPolicy() & Qt::StrongFocus) == Qt::StrongFocus &&
            w->isEnabled() && w->isVisibleTo(this)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (w && w != start);
    return false;
}

void PaneContents::updateTitle()
{
    QString text = m_type ? m_type->typeName() : QString();
    std::vector<QWidget*> hidden, shown;
    PaneTree::collectSiblings(this, hidden, shown);
    // While siblings are hidden by maximizing, their type names are listed in parentheses. For
    // example, a pane of type A with hidden panes of types B and C shows a bold A followed by "(B,
    // C)".
    if (!hidden.empty()) {
        QStringList names;
        for (QWidget* w : hidden) {
            auto* pane = qobject_cast<PaneContents*>(w);
            names << (pane && pane->type() ? pane->type()->typeName() : QString());
        }
        text = "<html><b>" + text + "</b> (" + names.join(", ") + ")";
    }
    m_title->setText(text);
}

void PaneContents::split(bool horizontal)
{
    QWidget* central = m_manager->centralWidget();
    // The central area is hidden while the tree is restructured. The maximize is undone first, so
    // hidden siblings are back before the split.
    central->hide();
    PaneTree::setMaximized(this, false, false);
    auto* splitter = qobject_cast<QSplitter*>(parentWidget());
    Qt::Orientation wanted = horizontal ? Qt::Horizontal : Qt::Vertical;
    PaneContents* added = nullptr;
    // If the orientation matches, or this pane is the splitter's only child, the new pane goes
    // beside this one and insertPaneAfter halves this pane's share. Otherwise, this pane moves
    // into a new inner splitter of the wanted orientation together with the new pane, and the two
    // get equal sizes.
    if (splitter->orientation() == wanted || splitter->count() == 1) {
        splitter->setOrientation(wanted);
        added = new PaneContents(splitter, m_manager);
        PaneTree::insertPaneAfter(splitter, this, added);
        added->show();
    } else {
        auto* inner = new PaneSplitter(wanted, nullptr);
        PaneTree::replaceInSplitter(splitter, this, inner, true);
        added = new PaneContents(inner, m_manager);
        inner->addWidget(added);
        inner->setSizes({100, 100});
        inner->show();
    }
    // The new pane starts with this pane's type.
    added->setType(m_type);
    central->show();
}

void PaneContents::deletePaneState(CommandState* state)
{
    // The last remaining pane can never be deleted.
    state->enabled = PaneTree::countPanes(m_manager->centralWidget()) > 1;
}

void PaneContents::deletePane()
{
    if (PaneTree::countPanes(m_manager->centralWidget()) <= 1)
        return;
    QWidget* central = m_manager->centralWidget();
    central->hide();
    PaneTree::setMaximized(this, false, false);
    QWidget* w = parentWidget();
    // This slot runs inside a command proxy that is a child of the pane, so
    // the pane leaves the tree now and is destroyed once the command is done.
    hide();
    setParent(nullptr);
    m_manager->paneGone(this);
    deleteLater();
    // Walks upward, collapsing as it goes. An empty splitter other than the central one is
    // deleted. A splitter left with exactly one node is replaced in its parent by that node. The
    // walk stops at a splitter with two or more nodes, or at the top.
    while (auto* splitter = qobject_cast<PaneSplitter*>(w)) {
        auto* parent = qobject_cast<PaneSplitter*>(splitter->parentWidget());
        int nodes = 0;
        QWidget* only = nullptr;
        for (int i = 0; i < splitter->count(); ++i) {
            QWidget* child = splitter->widget(i);
            if (qobject_cast<PaneContents*>(child) || qobject_cast<PaneSplitter*>(child)) {
                ++nodes;
                only = child;
            }
        }
        if (nodes == 0 && splitter != central) {
            delete splitter;
            w = parent;
        } else if (nodes == 1 && parent) {
            PaneTree::replaceInSplitter(parent, splitter, only, false);
            only->show();
            w = parent;
        } else {
            break;
        }
    }
    central->show();
}

void PaneContents::maximizePane()
{
    PaneTree::setMaximized(this, true, false);
}

void PaneContents::maximizePane(bool toggle, bool hide)
{
    PaneTree::setMaximized(this, toggle, hide);
}

void PaneContents::maximizePaneState(CommandState* state)
{
    std::vector<QWidget*> hidden, shown;
    PaneTree::collectSiblings(this, hidden, shown);
    // Enabled while any sibling exists; checked while siblings are hidden, that is, while the pane
    // is maximized.
    state->enabled = !hidden.empty() || !shown.empty();
    state->checked = hidden.empty() ? 0 : 1;
}

void PaneContents::docChanged()
{
    PaneType* type = m_type;
    // With m_type null, setType skips both its same-type shortcut and reuse, so the content is
    // recreated for the new document.
    m_type = nullptr;
    setType(type);
}

void PaneContents::reType(int index)
{
    PaneType* found = nullptr;
    for (PaneType* type : m_manager->paneTypes()) {
        // The first type that matches the current type and the given index is recorded. If none
        // matches, the pane keeps its content but has no type.
        if (type->matches(m_type, index)) {
            found = type;
            break;
        }
    }
    m_type = found;
    updateTitle();
}
