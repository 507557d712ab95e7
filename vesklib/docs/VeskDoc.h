#pragma once

#include "vesklib/commands/CommandState.h"
#include "vesklib/docs/ActiveThing.h"
#include "vesklib/docs/EditType.h"
#include "vesklib/docs/UndoStack.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

class Command;
class VeskTool;
class VeskToolType;
class VeskView;

// Base of every document: its views and their change notices, edit
// transactions with undo and redo, the modified flag, the status text of the
// current edit, and the document's modes and tools.
//
// An edit: beginEdit, any number of addUndo, optionally setStatus, endEdit.
// Edits nest; only the outermost endEdit closes the undo group, sets the
// modified flag and tells the views (inner edits with 0x8000 tell them at once).
class VeskDoc : public QObject, public ActiveThing {
    Q_OBJECT
public:
    VeskDoc();
    ~VeskDoc() override;

    bool isActive() const override { return true; }

    virtual void newDocument() = 0;
    virtual bool read(const std::string& path) = 0;
    virtual bool write(const std::string& path) = 0;
    virtual bool isModified() const { return m_modified; }
    virtual void restoreState();
    // False aborts the save.
    virtual bool prepareSave(const std::string& path);
    // Runs a command-line script; returns its error flag (0: no error).
    virtual int runCommandLine(int argc, char** argv);
    virtual const std::vector<Command*>& modeCommands() const;
    virtual const std::vector<VeskToolType*>& toolTypes() const;
    // A derived document's constructor calls it once.
    virtual void createModesAndTools();

    virtual void beginEdit(const EditType& edit);
    // True when this transaction left an undo group in the history.
    virtual bool endEdit(void* sender);
    // The document takes ownership of the record.
    virtual void addUndo(Undo* record);
    virtual void popUndoGroup();
    virtual void clearUndo();
    virtual bool isModifyingEdit(const EditType& edit) const;
    virtual void setStatus(const QString& text);

    int mode() const { return m_mode; }
    int tool() const { return m_tool; }
    bool isFresh() const { return m_fresh; }
    int editDepth() const { return m_depth; }
    const UndoStack& undoStack() const { return m_undoStack; }
    const UndoStack& redoStack() const { return m_redoStack; }
    const std::vector<VeskView*>& views() const { return m_views; }
    // The first active view in registration order; null when none is.
    VeskView* activeView() const;

public slots:
    void setMode(Command* command);
    void modeState(Command* command, CommandState* state);
    void setTool(Command* command);
    void toolState(Command* command, CommandState* state);
    // Delivers a notice to the current tool and the views without an edit.
    virtual void update(const EditType& edit, void* sender);
    // Undo and redo are refused while an edit is open.
    virtual void undo();
    virtual void redo();
    virtual bool undoState(CommandState* state);
    virtual bool redoState(CommandState* state);

signals:
    void statusSignal(const QString& text);

protected:
    void setModified(bool modified) { m_modified = modified; }
    // Sets the indices without an edit and without activating a tool.
    void setModeIndex(int mode) { m_mode = mode; }
    void setToolIndex(int tool) { m_tool = tool; }
    // Every record of the undo and redo histories.
    void forEachUndoRecord(const std::function<void(Undo&)>& visit)
    {
        m_undoStack.forEachRecord(visit);
        m_redoStack.forEachRecord(visit);
    }
    // One per tool type, null where the type is null.
    const std::vector<std::unique_ptr<VeskTool>>& tools() const { return m_tools; }
    // Null when the tool index names no tool.
    VeskTool* currentTool() const;

private:
    friend class VeskView;

    void replay(UndoStack& source, UndoStack& target);
    void runDisplayEdit();
    std::vector<VeskView*> viewsInSettingsOrder() const;

    bool m_modified = false;
    std::vector<VeskView*> m_views;
    int m_mode = 0;
    int m_tool = 0;
    std::vector<std::unique_ptr<VeskTool>> m_tools;
    int m_depth = 0;
    EditType m_current;
    bool m_groupOpen = false;
    bool m_statusSet = false;
    UndoStack m_undoStack;
    UndoStack m_redoStack;
    bool m_fresh = true;
};
