/*
 * Forwards one command's signals: each sender-carrying signal is re-emitted in both forms, so a
 * receiver's handler may take or omit the Command*. Only the sender-carrying forms of the
 * command's signals are connected.
 */
#include "vesklib/commands/CommandProxy.h"

#include "vesklib/commands/Command.h"

CommandProxy::CommandProxy(QObject* parent, Command* command) : QObject(parent)
{
    connect(command, qOverload<Command*>(&Command::command), this, &CommandProxy::doCommand);
    connect(command, qOverload<Command*, CommandState*>(&Command::state), this, &CommandProxy::doState);
}

void CommandProxy::doCommand(Command* sender)
{
    emit command();
    emit command(sender);
}

void CommandProxy::doState(Command* sender, CommandState* status)
{
    emit state(status);
    emit state(sender, status);
}
