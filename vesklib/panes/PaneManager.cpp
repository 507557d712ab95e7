/*
 * Runs a window whose central widget is a PaneSplitter tree, and tracks the active pane and the
 * registered pane types. The root window, built without copyFrom, registers the logo type first
 * and listens for focus changes and the maximize command. A window built with copyFrom only
 * creates proxies for that window's types, and paneTypes always reads the list of the topmost
 * window. Focus changes mark the pane around the focused widget active, and type commands retype
 * that pane. Layouts are saved and loaded through PaneTree, falling back to a single default pane.
 */
#include "vesklib/panes/PaneManager.h"

#include "vesklib/commands/CommandState.h"
#include "vesklib/commands/FrameworkCommands.h"
#include "vesklib/docs/ActiveProxy.h"
#include "vesklib/output/EventFilter.h"
#include "vesklib/output/LogoWindow.h"
#include "vesklib/panes/PaneContents.h"
#include "vesklib/panes/PaneSplitter.h"
#include "vesklib/panes/PaneTree.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QSettings>

PaneManager::PaneManager(PaneManager* copyFrom) : MainWindow(copyFrom)
{
    if (copyFrom) {
        for (PaneType* type : copyFrom->paneTypes())
            new ActiveProxy(type, this, &PaneManager::paneTypeCommand, &PaneManager::paneTypeState,
                            static_cast<ActiveThing*>(this));
    } else {
        // Registered first, so it becomes the fallback type at the front of m_typeList.
        addPaneType({"", {}}, [](PaneContents* pane, ActiveThing*, VeskDoc*) -> QObject* {
            return new LogoWindow(pane);
        });
        // focusHandler sets the active pane on the focused pane's own manager, which need not be
        // this window.
        connect(EventFilter::instance(), &EventFilter::focus, this, &PaneManager::focusHandler);
        connect(FrameworkCommands::maximize(), qOverload<>(&Command::command), this,
                qOverload<>(&PaneManager::maximizePane));
        FrameworkCommands::maximize()->setEnabledByDefault(true);
    }
    newCentralSplitter();
    new ActiveProxy(FrameworkCommands::resetPaneLayout(), this, &PaneManager::defaultLayout, nullptr,
                    static_cast<ActiveThing*>(this));
}

PaneManager::~PaneManager()
{
    // Set first, so focus changes during teardown cannot make a pane of this window active.
    m_destroying = true;
    // Kid windows hold proxies of the root's pane types.
    while (!kids().empty())
        delete kids().back();
    // Panes and their content go before the types they were made by.
    delete takeCentralWidget();
    // m_paneTypes owns the types through unique_ptr, while m_typeList only holds the same
    // pointers.
    m_typeList.clear();
    m_paneTypes.clear();
}

const PaneManager* PaneManager::root() const
{
    const MainWindow* w = this;
    // Climbs to the topmost window; if that window is not a PaneManager, this window serves as its
    // own root.
    while (w->parentWindow())
        w = w->parentWindow();
    auto* manager = qobject_cast<const PaneManager*>(w);
    return manager ? manager : this;
}

const std::vector<PaneType*>& PaneManager::paneTypes() const
{
    return root()->m_typeList;
}

PaneSplitter* PaneManager::centralSplitter() const
{
    return qobject_cast<PaneSplitter*>(centralWidget());
}

PaneSplitter* PaneManager::newCentralSplitter()
{
    auto* splitter = new PaneSplitter(Qt::Horizontal, this);
    setCentralWidget(splitter);
    return splitter;
}

void PaneManager::addType(PaneType* type)
{
    m_paneTypes.emplace_back(type);
    m_typeList.push_back(type);
    new ActiveProxy(type, this, &PaneManager::paneTypeCommand, &PaneManager::paneTypeState,
                    static_cast<ActiveThing*>(this));
}

void PaneManager::addPaneType(const PaneTypeInfo& info, PaneFactory factory)
{
    addType(new PaneType(info, -1, std::move(factory), nullptr, nullptr));
}

void PaneManager::addPaneTypes(const PaneTypeInfo* infos, IndexedPaneFactory factory, PaneRetype retype)
{
    // Stops at a null or empty name, and each type gets its position as index; for example, three
    // infos followed by an empty one give indices 0, 1 and 2.
    for (int i = 0; infos[i].name && *infos[i].name; ++i)
        addType(new PaneType(infos[i], i, nullptr, factory, retype));
}

void PaneManager::paneGone(PaneContents* pane)
{
    if (m_activePane == pane)
        m_activePane = nullptr;
}

void PaneManager::setActivePane(PaneContents* pane)
{
    if (pane == m_activePane)
        return;
    if (m_activePane)
        m_activePane->setActive(false);
    m_activePane = pane;
    // A pane shows as active only while its window is active; changeEvent updates it when
    // activation changes.
    if (pane && isActiveWindow())
        pane->setActive(true);
}

void PaneManager::changeEvent(QEvent* event)
{
    MainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && m_activePane)
        m_activePane->setActive(isActiveWindow());
}

bool PaneManager::focusNextPrevChild(bool)
{
    // Refusing here keeps the window from moving focus on Tab; each PaneContents cycles within
    // itself instead.
    return false;
}

void PaneManager::focusHandler(QObject* object)
{
    // Walks up the parent chain to the nearest enclosing pane, if there is one.
    for (QObject* o = object; o; o = o->parent()) {
        if (auto* pane = qobject_cast<PaneContents*>(o)) {
            if (!pane->manager()->isDestroying())
                pane->manager()->setActivePane(pane);
            return;
        }
    }
}

void PaneManager::maximizePane()
{
    // Finds the pane under the cursor. The exact meta-object comparison accepts only PaneContents
    // itself, not subclasses. It then toggles maximization and makes that pane active.
    for (QWidget* w = QApplication::widgetAt(QCursor::pos()); w; w = w->parentWidget()) {
        if (w->metaObject() == &PaneContents::staticMetaObject) {
            auto* pane = static_cast<PaneContents*>(w);
            PaneTree::setMaximized(pane, true, false);
            pane->manager()->setActivePane(pane);
            return;
        }
    }
}

void PaneManager::defaultLayout()
{
    // Cleared before the tree is deleted, so no stale pointer remains.
    m_activePane = nullptr;
    delete takeCentralWidget();
    PaneSplitter* splitter = newCentralSplitter();
    setupPanes(splitter);
    splitter->show();
}

void PaneManager::paneTypeCommand(Command* command)
{
    auto* type = qobject_cast<PaneType*>(command);
    // Does nothing without an active pane, or when that pane already has this type.
    if (type && m_activePane && m_activePane->type() != type)
        m_activePane->setType(type);
}

void PaneManager::paneTypeState(Command* command, CommandState* state)
{
    auto* type = qobject_cast<PaneType*>(command);
    // Without an active pane, the state is left as the caller set it.
    if (!type || !m_activePane)
        return;
    state->enabled = true;
    state->checked = m_activePane->type() == type ? 1 : 0;
}

void PaneManager::setupPanes(PaneSplitter* splitter)
{
    auto* pane = new PaneContents(splitter, this);
    splitter->addWidget(pane);
    pane->setType(nullptr);
}

void PaneManager::saveSettings(QSettings& store, const QString& key)
{
    MainWindow::saveSettings(store, key);
    PaneTree::saveSplitter(centralSplitter(), store, key);
}

void PaneManager::loadSettings(QSettings& store, const QString& key)
{
    // Loads into the existing central splitter; on failure, the partly built tree is thrown away.
    if (!PaneTree::loadSplitter(centralSplitter(), store, key, this)) {
        // A damaged layout is dropped for the default one.
        m_activePane = nullptr;
        delete takeCentralWidget();
        newCentralSplitter();
    }
    // An empty or missing saved layout still gets one default pane.
    if (centralSplitter()->count() == 0)
        setupPanes(centralSplitter());
    // Base settings are loaded after the panes exist.
    MainWindow::loadSettings(store, key);
}

MainWindow* PaneManager::createWindow(bool withPane)
{
    // The new window builds proxies for this window's pane types.
    auto* window = new PaneManager(this);
    if (withPane) {
        auto* pane = new PaneContents(window->centralSplitter(), window);
        window->centralSplitter()->addWidget(pane);
        pane->setType(nullptr);
    }
    return window;
}
