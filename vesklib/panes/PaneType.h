#pragma once

#include "vesklib/commands/Command.h"

#include <QKeySequence>
#include <QString>

#include <functional>

class ActiveThing;
class PaneContents;
class QObject;
class QWidget;
class VeskDoc;

struct PaneTypeInfo {
    const char* name; // menu path; its last label without "&" names the type
    QKeySequence key;
};

using PaneFactory = std::function<QObject*(PaneContents*, ActiveThing*, VeskDoc*)>;
using IndexedPaneFactory = std::function<QObject*(PaneContents*, ActiveThing*, VeskDoc*, int)>;
using PaneRetype = void (*)(QWidget*, int);

// One kind of pane content; as a command it is an entry of the context
// menu's "Pane" submenu that gives the active pane this type.
class PaneType : public Command {
    Q_OBJECT
public:
    PaneType(const PaneTypeInfo& info, int index, PaneFactory factory, IndexedPaneFactory indexedFactory,
             PaneRetype retype);

    const QString& typeName() const { return m_name; }
    int index() const { return m_index; }

    QObject* create(PaneContents* pane, ActiveThing* owner, VeskDoc* doc) const;
    // Switches the widget within its family; false when the types differ in family.
    bool reuse(QWidget* widget, const PaneType* current) const;
    bool matches(const PaneType* other, int i) const;

private:
    QString m_name;
    int m_index;
    PaneFactory m_factory;
    IndexedPaneFactory m_indexedFactory;
    PaneRetype m_retype;
};
