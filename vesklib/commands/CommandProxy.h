#pragma once

#include "vesklib/commands/CommandState.h"

#include <QObject>

#include <type_traits>

class Command;

// Forwards one command to one receiver. The command's signals reach the
// proxy's slots, which re-emit them for the receiver's slots; a derived
// proxy (ActiveProxy) decides whether to forward at all.
class CommandProxy : public QObject {
    Q_OBJECT
public:
    CommandProxy(QObject* parent, Command* command);

    // A command handler takes no argument or a Command*; its result is ignored.
    template <class Receiver, class Slot>
    void connectCommand(Receiver* receiver, Slot slot)
    {
        if constexpr (std::is_null_pointer_v<Slot>) {
            return;
        } else if constexpr (std::is_invocable_v<Slot, Receiver*, Command*>) {
            connect(this, qOverload<Command*>(&CommandProxy::command), receiver, slot);
        } else {
            connect(this, qOverload<>(&CommandProxy::command), receiver, slot);
        }
    }

    // A state handler takes CommandState* or (Command*, CommandState*).
    template <class Receiver, class Slot>
    void connectState(Receiver* receiver, Slot slot)
    {
        if constexpr (std::is_null_pointer_v<Slot>) {
            return;
        } else if constexpr (std::is_invocable_v<Slot, Receiver*, Command*, CommandState*>) {
            connect(this, qOverload<Command*, CommandState*>(&CommandProxy::state), receiver, slot);
        } else {
            connect(this, qOverload<CommandState*>(&CommandProxy::state), receiver, slot);
        }
    }

signals:
    void command();
    void command(Command* sender);
    void state(CommandState* status);
    void state(Command* sender, CommandState* status);

public slots:
    virtual void doCommand(Command* sender);
    virtual void doState(Command* sender, CommandState* status);
};
