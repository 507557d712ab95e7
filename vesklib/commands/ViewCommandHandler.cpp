/*
 * Links the view commands to one view and its document. The constructor makes an ActiveProxy per
 * view command with the view as owner, so presses and state queries reach this handler only while
 * the view is active. A lone boolean or enumeration is written directly, into the handler's own
 * chunk or into the root with undo; any other command opens one modeless dialog made by the
 * installed factory.
 */
#include "vesklib/commands/ViewCommandHandler.h"

#include "vesklib/commands/CommandToolbar.h"
#include "vesklib/commands/ViewCommand.h"
#include "vesklib/docs/ActiveProxy.h"
#include "vesklib/docs/LumDoc.h"
#include "vesklib/docs/VeskView.h"
#include "vesklib/output/OKDialog.h"
#include "vesklib/views/UndoAttrib.h"

#include "scene/lum/LumParameter.h"
#include "scene/model/AttrChunk.h"
#include "scene/model/RootChunk.h"

#include <QPushButton>
#include <QVariant>

namespace {

// Marks a dialog's content with its command so a second press finds the open dialog.
constexpr const char* commandProperty = "viewCommand";

// Empty until setViewCommandDialogFactory installs one; while empty, openDialog opens nothing.
ViewCommandDialogFactory& dialogFactory()
{
    static ViewCommandDialogFactory factory;
    return factory;
}

// The value a press writes: a boolean flips, an enumeration takes the choice
// picked last (the empty token past the end of the list).
StringToken nextValue(const ViewCommand& command, const Chunk* chunk)
{
    // The caller must hold a lone boolean or enumeration, as the static_cast assumes. A set flag
    // gives the empty token and a clear one "true"; with choices {a, b}, index 1 gives b.
    const LumParameter* const parameter = command.parameters().front();
    if (const auto* flag = dynamic_cast<const BoolLumParameter*>(parameter))
        return flag->valueOf(chunk) ? StringToken() : StringToken("true");
    const auto& choices = static_cast<const EnumLumParameter*>(parameter)->choices;
    const int index = command.index();
    return index >= 0 && index < static_cast<int>(choices.size()) ? choices[static_cast<size_t>(index)]
                                                                  : StringToken();
}

} // namespace

void setViewCommandDialogFactory(ViewCommandDialogFactory factory)
{
    dialogFactory() = std::move(factory);
}

ViewCommandHandler::ViewCommandHandler(VeskView* view, LumDoc* document)
    : m_view(view), m_document(document), m_chunk(new AttrChunk)
{
    // Only the commands existing at this point get a proxy here.
    for (ViewCommand* const command : viewCommands())
        new ActiveProxy(command, this, &ViewCommandHandler::viewCommand, &ViewCommandHandler::viewState, view);
}

ViewCommandHandler::~ViewCommandHandler() = default;

void ViewCommandHandler::viewState(Command* command, CommandState* state)
{
    const auto* const viewCommand = qobject_cast<ViewCommand*>(command);
    if (!viewCommand)
        return;
    viewCommand->stateFor(state, m_document ? m_document->root() : nullptr, m_chunk.get());
}

void ViewCommandHandler::viewCommand(Command* command)
{
    auto* const viewCommand = qobject_cast<ViewCommand*>(command);
    if (!viewCommand)
        return;
    if (viewCommand->actsDirectly())
        setValue(*viewCommand);
    else
        openDialog(viewCommand);
}

void ViewCommandHandler::setValue(const ViewCommand& command)
{
    const LumParameter* const parameter = command.parameters().front();
    // A view setting flips relative to the view's chunk and is announced as an attributes edit
    // with no undo record.
    if (viewModeOf(parameter) != 0) {
        m_chunk->setStringAttr(parameter->name, nextValue(command, m_chunk.get()), true);
        if (m_document) {
            m_document->beginEdit(EditType(EditType::attributes, m_chunk.get()));
            m_document->endEdit(nullptr);
        }
        return;
    }
    if (!m_document || !m_document->root())
        return;
    Chunk* const root = m_document->root();
    // The value is taken before the edit begins, and the undo records the old value before it is
    // overwritten.
    const StringToken value = nextValue(command, root);
    m_document->beginEdit(EditType(EditType::attributes | EditType::immediate, root));
    auto* const undo = new UndoAttrib;
    undo->recordString(root, parameter->name);
    root->setStringAttr(parameter->name, value, true);
    m_document->addUndo(undo);
    m_document->endEdit(m_view);
}

void ViewCommandHandler::openDialog(ViewCommand* command)
{
    // An open dialog is a descendant of the view, found by the property set below, and is raised
    // instead of opened again.
    auto* const viewWidget = dynamic_cast<QWidget*>(m_view);
    if (viewWidget) {
        for (QWidget* const open : viewWidget->findChildren<QWidget*>())
            if (open->property(commandProperty).value<QObject*>() == command) {
                open->window()->raise();
                open->activateWindow();
                return;
            }
    }
    if (!dialogFactory() || !m_document)
        return;

    auto* const dialog = new OKDialog(viewWidget, QString::fromStdString(command->name()),
                                      OKDialog::WithCancel | OKDialog::NoConnect | OKDialog::Modeless
                                          | OKDialog::DeleteOnClose);
    QWidget* const content = dialogFactory()(dialog, m_document, command, m_document->root(), m_chunk.get());
    // A factory that makes no content drops the empty dialog.
    if (!content) {
        delete dialog;
        return;
    }
    content->setProperty(commandProperty, QVariant::fromValue<QObject*>(command));
    dialog->addWidget(content);

    // No default button, so Enter in the content's editors does not press OK or Cancel.
    dialog->okButton()->setAutoDefault(false);
    dialog->okButton()->setDefault(false);
    dialog->cancelButton()->setAutoDefault(false);
    dialog->cancelButton()->setDefault(false);
    connect(dialog->okButton(), &QPushButton::clicked, dialog, &QWidget::close);
    // Cancel goes to the content only when it has both cancel() and cancelled(); the dialog then
    // closes when the content emits cancelled.
    const bool cancels = content->metaObject()->indexOfSlot("cancel()") >= 0
                         && content->metaObject()->indexOfSignal("cancelled()") >= 0;
    if (cancels) {
        connect(dialog->cancelButton(), SIGNAL(clicked()), content, SLOT(cancel()));
        connect(content, SIGNAL(cancelled()), dialog, SLOT(close()));
    } else {
        connect(dialog->cancelButton(), &QPushButton::clicked, dialog, &QWidget::close);
    }
    bindAccelerators(dialog);

    // The proxies are children of the content and count as active with it, or else with the
    // dialog, so view commands keep working while the dialog is active.
    const ActiveThing* owner = dynamic_cast<const ActiveThing*>(content);
    if (!owner)
        owner = dialog;
    for (ViewCommand* const each : viewCommands()) {
        auto* const proxy = new ActiveProxy(each, this, &ViewCommandHandler::viewCommand,
                                            &ViewCommandHandler::viewState, owner);
        proxy->setParent(content);
    }
    dialog->show();
}
