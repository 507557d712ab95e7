/*
 * A toolbar command whose widget is a combo box of the tesselation factory's choosers. The combo
 * lists the chooser names and, while enabled, follows the factory's current chooser. A chooser can
 * be selected from the combo or stepped by the separate up and down commands, and changed is
 * emitted after each selection.
 */
#include "vesklib/commands/TesselationCommand.h"

#include "scene/mesh/TessFactory.h"

#include <QComboBox>
#include <QToolBar>

TesselationCommand::TesselationCommand(Command* up, Command* down)
    : Command(nullptr, "Renderer/Tesselation", nullptr, nullptr)
{
    // Only the argument-less command signal is used; the up and down commands need no handler of
    // their own.
    connect(up, qOverload<>(&Command::command), this, &TesselationCommand::up);
    connect(down, qOverload<>(&Command::command), this, &TesselationCommand::down);
}

QWidget* TesselationCommand::addToToolbar(const QString&, QToolBar* toolbar)
{
    if (noCombo)
        return nullptr;
    auto* const combo = new QComboBox(toolbar);
    const TessFactory* const factory = tessFactory();
    // Without a factory the combo is still added, but empty.
    for (int i = 0; factory && i < factory->chooserCount(); ++i)
        combo->addItem(QString::fromStdString(factory->chooser(i)->name()));
    connect(combo, &QComboBox::activated, this, &TesselationCommand::comboActivated);
    toolbar->addWidget(combo);
    return combo;
}

void TesselationCommand::updateToolbarItem(QToolBar*, QWidget* widget, const CommandState& state)
{
    auto* const combo = qobject_cast<QComboBox*>(widget);
    if (!combo)
        return;
    combo->setEnabled(state.enabled);
    // The index is set only while enabled, so a disabled combo keeps showing its last index.
    if (state.enabled && tessFactory())
        combo->setCurrentIndex(tessFactory()->currentChooser());
}

void TesselationCommand::select(int index)
{
    TessFactory* const factory = tessFactory();
    // A missing factory or an index out of range selects nothing and emits nothing.
    if (!factory || index < 0 || index >= factory->chooserCount())
        return;
    factory->selectChooserIndex(index);
    emit changed(EditType(0, 0, nullptr), this);
}

void TesselationCommand::comboActivated(int index)
{
    select(index);
}

void TesselationCommand::up()
{
    step(1);
}

void TesselationCommand::down()
{
    step(-1);
}

void TesselationCommand::step(int delta)
{
    const TessFactory* const factory = tessFactory();
    // Stepping needs this command's own state to be enabled, so the keys obey the same handlers as
    // the combo.
    if (!factory || !getState().enabled)
        return;
    const int index = factory->currentChooser() + delta;
    // There is no wrap: stepping down from chooser 0 gives -1 and does nothing.
    if (index >= 0 && index < factory->chooserCount())
        select(index);
}
