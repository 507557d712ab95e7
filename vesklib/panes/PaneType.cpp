/*
 * Describes one kind of pane content: its display name is the last label of the menu path, and it
 * holds a plain or an indexed factory plus a retype function. Types that share a retype function
 * form a family, so an existing widget can be switched in place rather than rebuilt.
 */
#include "vesklib/panes/PaneType.h"

#include "vesklib/commands/MenuPath.h"

#include <string>

namespace {

std::string popupOf(const char* name)
{
    // A null or empty name gives an empty string, and the constructor then passes a null popup.
    if (!name || !*name)
        return {};
    return std::string("windowpane:Pane/ :") + name;
}

QString labelOf(const char* name)
{
    MenuPath path = parsePath(name);
    if (path.empty())
        return {};
    return QString::fromStdString(stripAmpersands(path.back().label));
}

} // namespace

PaneType::PaneType(const PaneTypeInfo& info, int index, PaneFactory factory, IndexedPaneFactory indexedFactory,
                   PaneRetype retype)
    : Command(nullptr, nullptr, nullptr, popupOf(info.name).empty() ? nullptr : popupOf(info.name).c_str(), info.key,
              ""),
      m_name(labelOf(info.name)),
      m_index(index),
      m_factory(std::move(factory)),
      m_indexedFactory(std::move(indexedFactory)),
      m_retype(retype)
{
}

QObject* PaneType::create(PaneContents* pane, ActiveThing* owner, VeskDoc* doc) const
{
    // When both factories are set, the plain one wins; only the indexed one receives m_index.
    if (m_factory)
        return m_factory(pane, owner, doc);
    if (m_indexedFactory)
        return m_indexedFactory(pane, owner, doc, m_index);
    return nullptr;
}

bool PaneType::reuse(QWidget* widget, const PaneType* current) const
{
    // Only types with the same non-null retype function can share a widget.
    if (!m_retype || !current || current->m_retype != m_retype)
        return false;
    m_retype(widget, m_index);
    return true;
}

bool PaneType::matches(const PaneType* other, int i) const
{
    // A negative i accepts any index.
    if (i >= 0 && i != m_index)
        return false;
    if (!other)
        return false;
    return other == this || (m_retype && other->m_retype == m_retype);
}
