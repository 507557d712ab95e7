#pragma once

#include "vesklib/commands/CommandState.h"
#include "vesklib/commands/MenuPath.h"

#include <QKeySequence>
#include <QObject>

#include <string>
#include <vector>

class QAction;
class QMenu;
class QToolBar;
class QWidget;

// Where a command sits in the toolbars, and its picture (a resource name;
// empty when it has none).
struct ToolbarSpec {
    ToolbarSpec() = default;
    ToolbarSpec(const char* path, const char* iconName);

    MenuPath path;
    std::string icon;
};

// One user action reachable from the menu bar, the toolbars, the context
// menu and a shortcut. It joins the command set when constructed and leaves
// it when destroyed; handlers connect to its signals (directly or through a
// CommandProxy) and report its state through the state signals.
class Command : public QObject {
    Q_OBJECT
public:
    Command(MenuPath menuPath, ToolbarSpec toolbar, MenuPath popupPath, QKeySequence key, std::string name);
    // The usual form: the three paths as text (null for none).
    Command(const char* menuPath, const char* toolbarPath, const char* icon, const char* popupPath,
            QKeySequence key = {}, const char* name = nullptr);
    ~Command() override;

    const MenuPath& menuPath() const { return m_menuPath; }
    const ToolbarSpec& toolbar() const { return m_toolbar; }
    const MenuPath& popupPath() const { return m_popupPath; }
    const QKeySequence& key() const { return m_key; }
    const std::string& name() const { return m_name; }
    bool enabledByDefault() const { return m_enabledByDefault; }
    void setEnabledByDefault(bool enabled) { m_enabledByDefault = enabled; }

    // Starts from enabledByDefault; every connected state handler may change
    // the record (handlers of state(CommandState*) first).
    virtual CommandState getState();
    // The default menu item: the label, a tab and keyText of the key.
    virtual QAction* addToMenu(const QString& label, QMenu* menu);
    virtual void updateMenuItem(QMenu* menu, QAction* item, const CommandState& state);
    // A toggle tool button with the icon, or a SmallButton with the label;
    // null when the command shows nothing in a toolbar.
    virtual QWidget* addToToolbar(const QString& label, QToolBar* toolbar);
    virtual void updateToolbarItem(QToolBar* toolbar, QWidget* widget, const CommandState& state);

signals:
    void command();
    void command(Command* sender);
    void state(CommandState* status);
    void state(Command* sender, CommandState* status);

public slots:
    // Runs the command when its state says it is enabled.
    void doCommand();

protected:
    // The emissions of the four signals. A derived command may act in place
    // of an emission by overriding the matching hook.
    virtual void emitCommand();
    virtual void emitCommandFor();
    virtual void emitState(CommandState* status);
    virtual void emitStateFor(CommandState* status);

private:
    MenuPath m_menuPath;
    ToolbarSpec m_toolbar;
    MenuPath m_popupPath;
    QKeySequence m_key;
    std::string m_name;
    bool m_enabledByDefault = false;
};

// The commands in the set, in registration order.
const std::vector<Command*>& commandSet();
bool isInCommandSet(const Command* command);
// Withdraws every command whose last menu, toolbar or popup label, or name,
// equals text exactly. Withdrawn commands are not destroyed.
void removeCommands(std::string_view text);
// The key as Qt spells it; a single character that is not a letter or a
// digit is quoted: ']' .
QString keyText(const QKeySequence& key);
