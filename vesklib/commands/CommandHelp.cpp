/*
 * Builds the keyboard shortcut help. Running the command opens a dialog whose read-only text shows
 * an HTML table built from the command set, and the table's laid-out height sets the text's
 * minimum height. Each row pairs a key with the label the command shows. That label comes from the
 * toolbar path first, then the menu path, then the popup path, and last the command's name.
 */
#include "vesklib/commands/CommandHelp.h"

#include "vesklib/output/OKDialog.h"

#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace {

std::string displayLabel(std::string_view text)
{
    // The sort prefix is cut before the ampersands are dropped, so a name such as "z;Reset" gives
    // "Reset" and "&Open..." gives "Open" once the dots go.
    std::string label = stripAmpersands(stripSortPrefix(text));
    if (label.size() >= 3 && label.compare(label.size() - 3, 3, "...") == 0)
        label.resize(label.size() - 3);
    return label;
}

std::string shownLabel(const Command& command)
{
    // Only the last element of a path is shown, so "Help/Keyboard Shortcuts..." lists as "Keyboard
    // Shortcuts".
    if (!command.toolbar().path.empty())
        return displayLabel(command.toolbar().path.back().label);
    if (!command.menuPath().empty())
        return displayLabel(command.menuPath().back().label);
    if (!command.popupPath().empty())
        return displayLabel(command.popupPath().back().label);
    return displayLabel(command.name());
}

QString escaped(const std::string& text)
{
    return QString::fromStdString(text).toHtmlEscaped();
}

} // namespace

CommandHelp::CommandHelp() : Command("Help/Keyboard Shortcuts...", nullptr, nullptr, nullptr)
{
    setEnabledByDefault(true);
}

void CommandHelp::emitCommand()
{
    OKDialog dialog(nullptr, QStringLiteral("Keyboard Shortcuts"), OKDialog::Compact);
    auto* const text = new QTextEdit(&dialog);
    text->setReadOnly(true);
    text->setFrameStyle(QFrame::NoFrame);
    text->setHtml(shortcutHelpText());
    text->setMinimumWidth(320);
    // The text width is fixed before the document size is read, so the height measured on the next
    // line reflects wrapping at 304 pixels rather than an unwrapped layout.
    text->document()->setTextWidth(304);
    text->setMinimumHeight(shortcutHelpHeight(static_cast<int>(text->document()->size().height())));
    dialog.addWidget(text);
    dialog.exec();
}

QString shortcutHelpText()
{
    std::vector<std::pair<QString, QString>> rows; // (key text, row)
    for (Command* const command : commandSet()) {
        // Commands without a key are left out, whatever paths they have; a label that only spells
        // a key, with no bound key, is never listed.
        if (command->key().isEmpty())
            continue;
        const std::string label = shownLabel(*command);
        if (label.empty())
            continue;
        // PortableText spells keys the same on every platform, e.g. "Ctrl+Z", and this text also
        // drives the sort below.
        const QString key = command->key().toString(QKeySequence::PortableText);
        QString row = QStringLiteral("<tr><td>") + key.toHtmlEscaped() + QStringLiteral("</td><td>") + escaped(label)
                      + QStringLiteral("</td>");
        const std::string name = stripAmpersands(stripSortPrefix(command->name()));
        // A third column appears only when the cleaned name differs from the label; "Tesselation
        // Up" has no paths, so its label is its name and it gets two columns.
        if (!name.empty() && name != label)
            row += QStringLiteral("<td>") + escaped(name) + QStringLiteral("</td>");
        row += QStringLiteral("</tr>");
        rows.emplace_back(key, row);
    }
    // One-character keys such as "]" come first. Otherwise rows compare as UTF-8 bytes of the
    // whole row; every row starts with the same tag, so the order is by key text, then label. The
    // stable sort keeps registration order for identical rows.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        const bool aShort = a.first.size() == 1;
        const bool bShort = b.first.size() == 1;
        if (aShort != bShort)
            return aShort;
        return a.second.toUtf8() < b.second.toUtf8();
    });
    QString html = QStringLiteral("<html><table>");
    for (const auto& row : rows)
        html += row.second;
    return html + QStringLiteral("</table>");
}

int shortcutHelpHeight(int contentHeight)
{
    // Example: a content height of 900 gives 708, and 300 gives 308.
    return (contentHeight > 800 ? 700 : contentHeight) + 8;
}
