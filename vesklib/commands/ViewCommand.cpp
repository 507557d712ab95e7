/*
 * Turns the renderers' view parameters into display commands. makeViewCommands groups them and
 * makes one ViewCommand per group, owned by a static list whose pointers viewCommands returns in
 * the same order. makeSpec derives each command's toolbar path, icon, key and name before the base
 * Command is built. A lone enumeration becomes a combo box whose pick is stored in m_index before
 * doCommand runs.
 */
#include "vesklib/commands/ViewCommand.h"

#include "vesklib/commands/MenuPath.h"

#include "scene/lum/LumParameter.h"

#include <QComboBox>
#include <QToolBar>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <utility>

namespace {

constexpr int comboLines = 23;
// View mode 2 keeps a parameter out of the commands.
constexpr int noCommandMode = 2;

// '_' becomes a space and each word starts with a capital.
std::string prettifyName(std::string text)
{
    // Only the first character after a separator changes and the rest keep their case, so
    // "show_grid/edge:more" becomes "Show Grid/Edge:More"; the underscore turns into a space
    // before the separator test.
    bool wordStart = true;
    for (char& c : text) {
        if (c == '_')
            c = ' ';
        if (c == ' ' || c == '/' || c == ':' || c == ';') {
            wordStart = true;
            continue;
        }
        if (wordStart)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        wordStart = false;
    }
    return text;
}

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

const ViewParameter* viewPartOf(const LumParameter* parameter)
{
    return dynamic_cast<const ViewParameter*>(parameter);
}

// Null unless there is exactly one parameter and it is an enumeration; loneBool does the same for
// a boolean.
const EnumLumParameter* loneEnum(const std::vector<LumParameter*>& parameters)
{
    return parameters.size() == 1 ? dynamic_cast<const EnumLumParameter*>(parameters.front()) : nullptr;
}

const BoolLumParameter* loneBool(const std::vector<LumParameter*>& parameters)
{
    return parameters.size() == 1 ? dynamic_cast<const BoolLumParameter*>(parameters.front()) : nullptr;
}

// Owns the commands, while commandList holds the same pointers in the same order; makeViewCommands
// clears and refills both together.
std::vector<std::unique_ptr<ViewCommand>>& ownedCommands()
{
    static std::vector<std::unique_ptr<ViewCommand>> commands;
    return commands;
}

std::vector<ViewCommand*>& commandList()
{
    static std::vector<ViewCommand*> commands;
    return commands;
}

} // namespace

struct ViewCommand::Spec {
    std::vector<LumParameter*> parameters;
    ToolbarSpec toolbar;
    QKeySequence key;
    std::string name;
};

// The icon and key come from the last parameter that has one. The text comes from the first
// parameter that yields any and is replaced only by a later parameter with an icon or key: the
// prettified group, else the label, else displayName.
ViewCommand::Spec ViewCommand::makeSpec(const std::vector<LumParameter*>& group)
{
    Spec spec;
    std::string text;
    std::string icon;
    std::string keyText;
    for (LumParameter* const parameter : group) {
        spec.parameters.push_back(parameter);
        const ViewParameter* const view = viewPartOf(parameter);
        const bool hasIcon = view && !view->icon.empty();
        const bool hasKey = view && !view->shortcut.empty();
        if (hasIcon)
            icon = view->icon;
        if (hasKey)
            keyText = view->shortcut;
        if (!hasIcon && !hasKey && !text.empty())
            continue;
        if (parameter->group != StringToken())
            text = prettifyName(parameter->group.text());
        else if (!parameter->label.empty())
            text = parameter->label;
        else
            text = displayName(*parameter);
    }
    // Stable, so parameters whose folded label and name are equal keep their incoming order.
    std::stable_sort(spec.parameters.begin(), spec.parameters.end(),
                     [](const LumParameter* a, const LumParameter* b) {
                         return lowered(a->label + a->name.text()) < lowered(b->label + b->name.text());
                     });

    std::string path;
    const size_t slash = text.rfind('/');
    // Text without a slash is placed under "z:Display/", so "Grid" gives the path
    // "z:Display/Grid"; with a slash the text is the path and its last part the name.
    if (slash == std::string::npos) {
        path = "z:Display/" + text;
    } else {
        path = text;
        text = text.substr(slash + 1);
    }
    // Empty text, as from a trailing slash, leaves the default toolbar spec.
    if (!text.empty())
        spec.toolbar = ToolbarSpec(path.c_str(), icon.empty() ? nullptr : icon.c_str());
    if (!keyText.empty())
        spec.key = QKeySequence(QString::fromStdString(keyText));
    spec.name = stripSortPrefix(text);
    return spec;
}

ViewCommand::ViewCommand(const std::vector<LumParameter*>& group) : ViewCommand(makeSpec(group)) {}

ViewCommand::ViewCommand(Spec spec)
    : Command(MenuPath(), std::move(spec.toolbar), MenuPath(), spec.key, std::move(spec.name)),
      m_parameters(std::move(spec.parameters))
{
}

bool ViewCommand::actsDirectly() const
{
    return loneBool(m_parameters) || loneEnum(m_parameters);
}

void ViewCommand::stateFor(CommandState* state, const Chunk* root, const Chunk* viewChunk) const
{
    state->enabled = true;
    if (m_parameters.size() != 1)
        return;
    // A nonzero view mode reads the view's chunk, mode 0 the document root.
    const Chunk* const chunk = viewModeOf(m_parameters.front()) != 0 ? viewChunk : root;
    if (const BoolLumParameter* const flag = loneBool(m_parameters)) {
        state->checked = flag->valueOf(chunk) ? 1 : 0;
        return;
    }
    if (const EnumLumParameter* const choice = loneEnum(m_parameters)) {
        const StringToken value = choice->valueOf(chunk);
        const auto found = std::find(choice->choices.begin(), choice->choices.end(), value);
        // For choices {a, b, c} and value b, checked is 1; a value outside the list gives 0, the
        // same as the first choice.
        state->checked = found == choice->choices.end() ? 0 : static_cast<int>(found - choice->choices.begin());
    }
}

QWidget* ViewCommand::addToToolbar(const QString& label, QToolBar* toolbar)
{
    const EnumLumParameter* const choice = loneEnum(m_parameters);
    if (!choice)
        return Command::addToToolbar(label, toolbar);
    // Items follow choice order, so an item's index matches both stateFor's checked value and
    // m_index.
    auto* const combo = new QComboBox(toolbar);
    for (const StringToken token : choice->choices)
        combo->addItem(QString::fromStdString(token.text()));
    combo->setMaxVisibleItems(comboLines);
    combo->setToolTip(label);
    connect(combo, &QComboBox::activated, this, &ViewCommand::comboActivated);
    toolbar->addWidget(combo);
    return combo;
}

void ViewCommand::updateToolbarItem(QToolBar* toolbar, QWidget* widget, const CommandState& state)
{
    auto* const combo = qobject_cast<QComboBox*>(widget);
    if (!loneEnum(m_parameters) || !combo) {
        Command::updateToolbarItem(toolbar, widget, state);
        return;
    }
    combo->setEnabled(state.enabled);
    if (state.enabled)
        combo->setCurrentIndex(state.checked);
}

void ViewCommand::comboActivated(int choice)
{
    // Stored before doCommand so the handler reads the new choice through index().
    m_index = choice;
    doCommand();
}

const std::vector<ViewCommand*>& viewCommands()
{
    return commandList();
}

int viewModeOf(const LumParameter* parameter)
{
    const ViewParameter* const view = viewPartOf(parameter);
    return view ? view->viewMode : 0;
}

void makeViewCommands(const std::vector<ViewParameterList>& renderers)
{
    std::map<StringToken, std::map<StringToken, LumParameter*>> groups;
    for (const ViewParameterList& parameters : renderers)
        for (LumParameter* const parameter : parameters) {
            // Null entries, parameters without a view part and those in noCommandMode are skipped.
            const ViewParameter* const view = parameter ? viewPartOf(parameter) : nullptr;
            if (!view || view->viewMode == noCommandMode)
                continue;
            // Grouped parameters share their group's entry and an ungrouped one gets its own
            // name's; a later parameter of the same name replaces the earlier.
            const StringToken first = parameter->group != StringToken() ? parameter->group : parameter->name;
            groups[first][parameter->name] = parameter;
        }

    // Clearing destroys the previous commands, so pointers from an earlier viewCommands call no
    // longer hold.
    commandList().clear();
    ownedCommands().clear();
    for (const auto& [first, members] : groups) {
        std::vector<LumParameter*> group;
        for (const auto& [name, parameter] : members)
            group.push_back(parameter);
        ownedCommands().push_back(std::make_unique<ViewCommand>(group));
        commandList().push_back(ownedCommands().back().get());
    }
}
