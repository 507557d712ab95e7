/*
 * Passes commands and state to the base proxy only while the owner is active; stateless proxies
 * report enabled.
 */
#include "vesklib/docs/ActiveProxy.h"

void ActiveProxy::doCommand(Command* sender)
{
    if (ownerActive())
        CommandProxy::doCommand(sender);
}

void ActiveProxy::doState(Command* sender, CommandState* status)
{
    if (!ownerActive())
        return;
    if (m_alwaysEnabled) {
        status->enabled = true;
        return;
    }
    CommandProxy::doState(sender, status);
}
