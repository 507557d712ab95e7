#pragma once

#include "vesklib/commands/CommandProxy.h"
#include "vesklib/docs/ActiveThing.h"

#include <type_traits>

// Forwards a command to its receiver only while the owner is active. The
// owner defaults to the receiver itself. Without a state slot the command
// counts as enabled whenever the owner is active.
class ActiveProxy : public CommandProxy {
    Q_OBJECT
public:
    template <class Receiver, class CommandSlot, class StateSlot = std::nullptr_t>
    ActiveProxy(Command* command, Receiver* receiver, CommandSlot commandSlot, StateSlot stateSlot = nullptr,
                const ActiveThing* owner = nullptr)
        : CommandProxy(receiver, command),
          m_owner(owner ? owner : activePartOf(receiver)),
          m_alwaysEnabled(std::is_null_pointer_v<StateSlot>)
    {
        connectCommand(receiver, commandSlot);
        connectState(receiver, stateSlot);
    }

    const ActiveThing* owner() const { return m_owner; }

    void doCommand(Command* sender) override;
    void doState(Command* sender, CommandState* status) override;

private:
    template <class Receiver>
    static const ActiveThing* activePartOf(Receiver* receiver)
    {
        if constexpr (std::is_base_of_v<ActiveThing, Receiver>)
            return receiver;
        else
            return dynamic_cast<const ActiveThing*>(receiver);
    }

    bool ownerActive() const { return !m_owner || m_owner->isActive(); }

    const ActiveThing* m_owner;
    bool m_alwaysEnabled;
};
