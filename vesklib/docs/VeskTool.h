#pragma once

#include "vesklib/commands/Command.h"
#include "vesklib/docs/EditType.h"

#include <QObject>

class VeskDoc;
class VeskView;

// A document tool: what the document calls of it.
class VeskTool : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void update(const EditType& edit, void* sender);
    virtual void deactivate();
    virtual void viewRemoved(VeskView* view);
};

// A tool type is the command that selects the tool; it makes one tool per
// document.
class VeskToolType : public Command {
    Q_OBJECT
public:
    using Command::Command;

    virtual VeskTool* createTool(VeskDoc* document) = 0;
};
