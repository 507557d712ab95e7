/*
 * Runs a document's edit transactions, undo and redo replay, and change notices. beginEdit and
 * endEdit nest by a depth counter and merge inner edit types into the current one. addUndo opens
 * one undo group for the outermost transaction on its first record. The outermost endEdit trims
 * that group, sets the modified flag and calls update, which tells the current tool, then active
 * views, then inactive ones. Replay moves the newest group out of one stack and runs its records
 * newest first inside a replay edit, gathering their reverses as one group of the other stack.
 */
#include "vesklib/docs/VeskDoc.h"

#include "vesklib/commands/Command.h"
#include "vesklib/commands/FrameworkCommands.h"
#include "vesklib/docs/ActiveProxy.h"
#include "vesklib/docs/VeskTool.h"
#include "vesklib/docs/VeskView.h"

#include "scene/base/BusyState.h"

#include <algorithm>
#include <map>
#include <typeindex>

namespace {

// Position of item in list, or 0 when it is absent, so an unknown command selects the first mode
// or tool.
template <class List, class Item>
int indexIn(const List& list, Item item)
{
    const auto found = std::find(list.begin(), list.end(), item);
    return found == list.end() ? 0 : static_cast<int>(found - list.begin());
}

} // namespace

VeskDoc::VeskDoc()
{
    // Each proxy links a framework command with this document's action and state methods.
    new ActiveProxy(FrameworkCommands::undo(), this, &VeskDoc::undo, &VeskDoc::undoState);
    new ActiveProxy(FrameworkCommands::redo(), this, &VeskDoc::redo, &VeskDoc::redoState);
}

VeskDoc::~VeskDoc()
{
    // Views belong to their panes; they only lose their document here.
    for (VeskView* const view : m_views)
        view->m_document = nullptr;
    m_undoStack.clear();
    m_redoStack.clear();
    m_tools.clear();
}

void VeskDoc::restoreState()
{
    // Views of one class are numbered by screen position, top to bottom and then left to right, so
    // each gets the settings slot it stored; two views of one class get 0 and 1.
    const std::vector<VeskView*> ordered = viewsInSettingsOrder();
    std::map<std::type_index, int> indices;
    for (VeskView* const view : ordered)
        view->restoreSettings(indices[std::type_index(typeid(*view))]++);
    // A full-reload edit then makes the tool and every view rebuild from the restored state.
    beginEdit(EditType(EditType::fullReload, 0, nullptr));
    endEdit(this);
}

bool VeskDoc::prepareSave(const std::string&)
{
    const std::vector<VeskView*> ordered = viewsInSettingsOrder();
    std::map<std::type_index, int> indices;
    // The same numbering as restoreState, so a view stores into the slot it will later restore
    // from.
    for (VeskView* const view : ordered)
        view->storeSettings(indices[std::type_index(typeid(*view))]++);
    return true;
}

int VeskDoc::runCommandLine(int, char**)
{
    return 0;
}

const std::vector<Command*>& VeskDoc::modeCommands() const
{
    static const std::vector<Command*> none;
    return none;
}

const std::vector<VeskToolType*>& VeskDoc::toolTypes() const
{
    static const std::vector<VeskToolType*> none;
    return none;
}

void VeskDoc::createModesAndTools()
{
    for (Command* const command : modeCommands()) {
        if (command)
            new ActiveProxy(command, this, &VeskDoc::setMode, &VeskDoc::modeState);
    }
    // A null type keeps its slot as a null tool, so tool indices stay aligned with toolTypes().
    for (VeskToolType* const type : toolTypes()) {
        if (!type) {
            m_tools.emplace_back();
            continue;
        }
        m_tools.emplace_back(type->createTool(this));
        new ActiveProxy(type, this, &VeskDoc::setTool, &VeskDoc::toolState);
    }
}

void VeskDoc::beginEdit(const EditType& edit)
{
    // A full reload marks the document as shown, so a view made later starts with a pending full
    // reload.
    if (edit.flags & EditType::fullReload)
        m_fresh = false;
    // Only the outermost beginEdit starts a transaction and resets the group and status flags;
    // inner ones merge their type into the current one.
    if (m_depth++ == 0) {
        m_current = edit;
        m_groupOpen = false;
        m_statusSet = false;
        return;
    }
    mergeEdit(m_current, edit);
}

bool VeskDoc::endEdit(void* sender)
{
    // An endEdit without its beginEdit changes nothing.
    if (m_depth == 0)
        return false;
    const EditType edit = m_current;
    // Inner end: an immediate notice is delivered now. The immediate flag is cleared from the
    // merged type, so the outer end does not treat it as immediate again.
    if (--m_depth > 0) {
        m_current.flags &= ~EditType::immediate;
        if (edit.flags & EditType::immediate)
            update(edit, sender);
        return false;
    }

    // Trailing records that would change nothing are dropped; a group left empty is removed, and
    // the transaction then reports no undo group.
    bool recorded = m_groupOpen;
    if (m_groupOpen) {
        UndoStack::Group& group = m_undoStack.newest();
        while (!group.empty() && group.back()->isEmpty())
            group.pop_back();
        if (group.empty()) {
            m_undoStack.removeNewest();
            recorded = false;
        }
    }
    m_current = EditType();
    m_groupOpen = false;
    if (isModifyingEdit(edit))
        m_modified = true;
    // Without a setStatus during this transaction, the status text is cleared.
    if (!m_statusSet)
        emit statusSignal(QString());
    // The transaction is fully closed before this call, so an edit started by a notice is a new
    // outermost one.
    update(edit, sender);
    return recorded;
}

void VeskDoc::addUndo(Undo* record)
{
    std::unique_ptr<Undo> owned(record);
    if (!owned)
        return;
    // The first record of a transaction discards the redo history and opens the group the later
    // records join.
    if (!m_groupOpen) {
        m_redoStack.clear();
        m_undoStack.openGroup();
        m_groupOpen = true;
    }
    UndoStack::Group& group = m_undoStack.newest();
    // When the newest record absorbs this one, owned frees it on return, as the merge rule
    // requires.
    if (!group.empty() && group.back()->merge(owned.get()))
        return;
    group.push_back(std::move(owned));
}

void VeskDoc::popUndoGroup()
{
    m_undoStack.removeNewest();
}

void VeskDoc::clearUndo()
{
    m_undoStack.clear();
    m_redoStack.clear();
}

bool VeskDoc::isModifyingEdit(const EditType& edit) const
{
    return isModifying(edit);
}

void VeskDoc::setStatus(const QString& text)
{
    m_statusSet = true;
    emit statusSignal(text);
}

VeskView* VeskDoc::activeView() const
{
    for (VeskView* const view : m_views) {
        if (view->isActive())
            return view;
    }
    return nullptr;
}

void VeskDoc::setMode(Command* command)
{
    const int index = indexIn(modeCommands(), command);
    // The same mode again changes nothing and runs no display edit.
    if (index == m_mode)
        return;
    m_mode = index;
    runDisplayEdit();
}

void VeskDoc::modeState(Command* command, CommandState* state)
{
    const auto& modes = modeCommands();
    state->enabled = true;
    // Checked only when the mode index is in range and names this command.
    state->checked = m_mode >= 0 && m_mode < static_cast<int>(modes.size()) && modes[m_mode] == command ? 1 : 0;
}

void VeskDoc::setTool(Command* command)
{
    const int index = indexIn(toolTypes(), command);
    if (index == m_tool)
        return;
    // The old tool is deactivated before the index changes; the new tool then gets a full reload,
    // and the views get a display-state edit.
    if (VeskTool* const old = currentTool())
        old->deactivate();
    m_tool = index;
    if (VeskTool* const tool = currentTool())
        tool->update(EditType(EditType::fullReload, 0, nullptr), this);
    runDisplayEdit();
}

void VeskDoc::toolState(Command* command, CommandState* state)
{
    const auto& types = toolTypes();
    state->enabled = true;
    state->checked = m_tool >= 0 && m_tool < static_cast<int>(types.size()) && types[m_tool] == command ? 1 : 0;
}

void VeskDoc::update(const EditType& edit, void* sender)
{
    if (VeskTool* const tool = currentTool())
        tool->update(edit, sender);
    // A view may leave the document while it is told; walk a copy.
    const std::vector<VeskView*> views = m_views;
    const auto stillThere = [this](VeskView* view) {
        return std::find(m_views.begin(), m_views.end(), view) != m_views.end();
    };
    // Active views are told first, then the rest; a view removed by an earlier notice is skipped.
    for (VeskView* const view : views) {
        if (stillThere(view) && view->isActive())
            view->documentChanged(edit, sender);
    }
    for (VeskView* const view : views) {
        if (stillThere(view) && !view->isActive())
            view->documentChanged(edit, sender);
    }
}

void VeskDoc::undo()
{
    replay(m_undoStack, m_redoStack);
}

void VeskDoc::redo()
{
    replay(m_redoStack, m_undoStack);
}

bool VeskDoc::undoState(CommandState* state)
{
    // Disabled while an edit is open, matching the refusal in replay.
    state->enabled = m_depth == 0 && !m_undoStack.empty();
    return state->enabled;
}

bool VeskDoc::redoState(CommandState* state)
{
    state->enabled = m_depth == 0 && !m_redoStack.empty();
    return state->enabled;
}

void VeskDoc::replay(UndoStack& source, UndoStack& target)
{
    const BusyState busy(true);
    // An open edit (a drag in progress) owns the newest group; replaying it
    // would pull the group from under the edit's next record.
    if (m_depth > 0 || source.empty())
        return;
    // The target group is opened before any record runs, so the reverses collect in it.
    target.openGroup();
    beginEdit(EditType(EditType::replay, 0, nullptr));
    // Records are taken out of the history before they run, so a record
    // that starts its own edit cannot disturb the group being replayed.
    UndoStack::Group records = std::move(source.newest());
    source.removeNewest();
    UndoStack::Group& reverses = target.newest();
    // Newest first, each inside its own edit of the record's type. Records A, B run as B then A,
    // and the reverses are stored as B', A', which a later replay runs as A' then B'.
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        beginEdit((*record)->editType());
        Undo* const reverse = (*record)->undo();
        endEdit(nullptr);
        if (reverse)
            reverses.emplace_back(reverse);
        // Each record is freed right after it has run.
        record->reset();
    }
    // Closes the replay edit, so the tool and views get one merged notice.
    endEdit(nullptr);
}

void VeskDoc::runDisplayEdit()
{
    beginEdit(EditType(EditType::displayState, 0, nullptr));
    endEdit(this);
}

VeskTool* VeskDoc::currentTool() const
{
    // Null when the index is out of range or the type had no tool.
    return m_tool >= 0 && m_tool < static_cast<int>(m_tools.size()) ? m_tools[m_tool].get() : nullptr;
}

std::vector<VeskView*> VeskDoc::viewsInSettingsOrder() const
{
    // Each view is paired with its global top-left point.
    std::vector<std::pair<QPoint, VeskView*>> placed;
    placed.reserve(m_views.size());
    for (VeskView* const view : m_views)
        placed.emplace_back(view->mapToGlobal(), view);
    // A stable sort, so views at the same point keep their registration order.
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
        if (a.first.y() != b.first.y())
            return a.first.y() < b.first.y();
        return a.first.x() < b.first.x();
    });
    std::vector<VeskView*> ordered;
    ordered.reserve(placed.size());
    for (const auto& entry : placed)
        ordered.push_back(entry.second);
    return ordered;
}
