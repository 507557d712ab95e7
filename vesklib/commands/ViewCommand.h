#pragma once

#include "vesklib/app/RendererHooks.h"
#include "vesklib/commands/Command.h"

#include <functional>
#include <vector>

class Chunk;
class LumParameter;
class ParamWidget;

// A display setting declared by the renderers: one ungrouped view parameter,
// or every parameter of one group. A boolean toggles, a lone enumeration is a
// combo box on the "Display" toolbar, anything else opens a settings dialog.
// Views answer it through their ViewCommandHandler.
class ViewCommand : public Command {
    Q_OBJECT
public:
    // The parameters of one group (or one ungrouped name), in name order.
    explicit ViewCommand(const std::vector<LumParameter*>& group);

    // The parameters, sorted by label and name regardless of case.
    const std::vector<LumParameter*>& parameters() const { return m_parameters; }
    // The choice picked last in the combo box.
    int index() const { return m_index; }

    // The state for a view: enabled; a lone boolean checks with its value, a
    // lone enumeration with the position of its value (0 when not a choice).
    void stateFor(CommandState* state, const Chunk* root, const Chunk* viewChunk) const;

    QWidget* addToToolbar(const QString& label, QToolBar* toolbar) override;
    void updateToolbarItem(QToolBar* toolbar, QWidget* widget, const CommandState& state) override;

    // True for exactly one boolean or enumerated parameter.
    bool actsDirectly() const;

public slots:
    void comboActivated(int choice);

signals:
    void change(ParamWidget* widget);

private:
    struct Spec;
    static Spec makeSpec(const std::vector<LumParameter*>& group);
    explicit ViewCommand(Spec spec);

    std::vector<LumParameter*> m_parameters;
    int m_index = 0;
};

// Every view command, in creation order; they live until the process ends.
const std::vector<ViewCommand*>& viewCommands();

// Makes one view command per group (or ungrouped name) of the renderers'
// view parameters; a parameter without a view part, or kept out of the
// commands, is skipped, and a later renderer's parameter of the same group
// and name replaces an earlier one. A second call replaces the commands.
void makeViewCommands(const std::vector<ViewParameterList>& renderers);

// Where a view parameter's value lives: its view mode, 0 (document) when it
// has no view part.
int viewModeOf(const LumParameter* parameter);
