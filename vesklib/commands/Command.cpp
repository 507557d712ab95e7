/*
 * Implements menu and toolbar commands that add themselves to a global list on construction and
 * leave it on destruction. getState starts from the default enabled flag and lets the slots of
 * both state signals edit it. doCommand checks that state again and emits both command signals
 * only when the command is enabled. addToMenu and addToToolbar build Qt items wired to doCommand,
 * and the update methods copy a state into them. removeCommands withdraws commands by label or
 * name without deleting them.
 */
#include "vesklib/commands/Command.h"

#include "vesklib/commands/SmallButton.h"

#include "oss_factory.h"

#include <QAction>
#include <QBitmap>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

std::vector<Command*>& registeredCommands()
{
    static std::vector<Command*> commands;
    return commands;
}

void withdraw(Command* command)
{
    auto& commands = registeredCommands();
    // Erase-remove drops every entry equal to the pointer; a pointer not in the list leaves it
    // unchanged.
    commands.erase(std::remove(commands.begin(), commands.end(), command), commands.end());
}

std::string lastLabel(const MenuPath& path)
{
    return path.empty() ? std::string() : path.back().label;
}

// The image with the heuristic mask, and opaque magenta made transparent too.
QPixmap maskedIcon(const char* nativePath)
{
    QImage image(QString::fromLocal8Bit(nativePath));
    if (image.isNull())
        return {};
    // ARGB32 makes each scanline an array of QRgb, which the reinterpret_cast below relies on.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // The heuristic mask clears only the corner colour reached from the edges, so the loop also
    // clears magenta pixels the heuristic left.
    QImage mask = image.createHeuristicMask(true);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* const row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] == 0xFFFF00FFu)
                mask.setPixel(x, y, 0);
        }
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setMask(QBitmap::fromImage(mask));
    return pixmap;
}

} // namespace

ToolbarSpec::ToolbarSpec(const char* path, const char* iconName)
    : path(parsePath(path)), icon(iconName ? iconName : "")
{
}

Command::Command(MenuPath menuPath, ToolbarSpec toolbar, MenuPath popupPath, QKeySequence key, std::string name)
    : m_menuPath(std::move(menuPath)),
      m_toolbar(std::move(toolbar)),
      m_popupPath(std::move(popupPath)),
      m_key(std::move(key)),
      m_name(std::move(name))
{
    registeredCommands().push_back(this);
}

Command::Command(const char* menuPath, const char* toolbarPath, const char* icon, const char* popupPath,
                 QKeySequence key, const char* name)
    : Command(parsePath(menuPath), ToolbarSpec(toolbarPath, icon), parsePath(popupPath), std::move(key),
              name ? name : "")
{
}

Command::~Command()
{
    withdraw(this);
}

CommandState Command::getState()
{
    // checked starts at 0, so a command whose state no slot sets reads as unchecked and its menu
    // item is not made checkable.
    CommandState status{m_enabledByDefault, 0};
    emitState(&status);
    emitStateFor(&status);
    return status;
}

void Command::doCommand()
{
    // The state is asked again here, so a click on an item that still looks enabled does nothing
    // once the command has become disabled.
    if (!getState().enabled)
        return;
    emitCommand();
    emitCommandFor();
}

void Command::emitCommand()
{
    emit command();
}

void Command::emitCommandFor()
{
    emit command(this);
}

void Command::emitState(CommandState* status)
{
    emit state(status);
}

void Command::emitStateFor(CommandState* status)
{
    emit state(this, status);
}

QAction* Command::addToMenu(const QString& label, QMenu* menu)
{
    QString text = label;
    // The tab separates the label from the shortcut in the menu text, e.g. "Open\tCtrl+O".
    if (!m_key.isEmpty())
        text += QLatin1Char('\t') + keyText(m_key);
    QAction* const item = menu->addAction(text);
    connect(item, &QAction::triggered, this, &Command::doCommand);
    return item;
}

void Command::updateMenuItem(QMenu*, QAction* item, const CommandState& state)
{
    item->setEnabled(state.enabled);
    // Checkability is only ever switched on: once a state reported checked, the item stays
    // checkable when later states report 0.
    if (state.checked != 0)
        item->setCheckable(true);
    item->setChecked(state.checked != 0);
}

QWidget* Command::addToToolbar(const QString& label, QToolBar* toolbar)
{
    // Without an icon the command becomes a flat checkable text button; with one, a tool button
    // whose text and tooltip carry the key, e.g. "Save - Ctrl+S".
    if (m_toolbar.icon.empty()) {
        auto* const button = new SmallButton(label, toolbar);
        button->setFlat(true);
        button->setCheckable(true);
        connect(button, &QPushButton::clicked, this, &Command::doCommand);
        toolbar->addWidget(button);
        return button;
    }
    auto* const button = new QToolButton(toolbar);
    button->setIcon(QIcon(maskedIcon(ossNativePath(m_toolbar.icon.c_str()))));
    QString text = label;
    if (!m_key.isEmpty())
        text += QStringLiteral(" - ") + keyText(m_key);
    button->setText(text);
    button->setToolTip(text);
    button->setCheckable(true);
    connect(button, &QToolButton::clicked, this, &Command::doCommand);
    toolbar->addWidget(button);
    return button;
}

void Command::updateToolbarItem(QToolBar*, QWidget* widget, const CommandState& state)
{
    // Only push and tool buttons are updated; any other widget in the toolbar is left as it is.
    QAbstractButton* button = qobject_cast<QPushButton*>(widget);
    if (!button)
        button = qobject_cast<QToolButton*>(widget);
    if (!button)
        return;
    button->setEnabled(state.enabled);
    button->setChecked(state.checked != 0);
}

const std::vector<Command*>& commandSet()
{
    return registeredCommands();
}

bool isInCommandSet(const Command* command)
{
    const auto& commands = registeredCommands();
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

void removeCommands(std::string_view text)
{
    // Matches are collected first because withdraw erases from the very list the loop walks, which
    // would invalidate its iterators.
    std::vector<Command*> matches;
    for (Command* const command : registeredCommands()) {
        if (lastLabel(command->menuPath()) == text || lastLabel(command->toolbar().path) == text
            || lastLabel(command->popupPath()) == text || command->name() == text)
            matches.push_back(command);
    }
    // Withdrawn commands are not deleted; their destructor calls withdraw again later, which then
    // finds nothing to erase.
    for (Command* const command : matches)
        withdraw(command);
}

QString keyText(const QKeySequence& key)
{
    const QString text = key.toString(QKeySequence::PortableText);
    // A single non-alphanumeric key is quoted, e.g. "+" becomes "'+'", while "A" or "Ctrl+S" pass
    // unchanged.
    if (text.size() == 1 && !text[0].isLetterOrNumber())
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    return text;
}
