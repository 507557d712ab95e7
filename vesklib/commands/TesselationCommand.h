#pragma once

#include "vesklib/commands/Command.h"

#include "vesklib/docs/EditType.h"

// The tessellation chooser: a combo box of the scene model's choosers on
// the "Renderer" toolbar and two key commands that step through them. It is
// enabled only while a handler says so (the scene document does).
class TesselationCommand : public Command {
    Q_OBJECT
public:
    // up and down are the step commands; they must exist already.
    TesselationCommand(Command* up, Command* down);

    // With noCombo the command shows nothing in a toolbar.
    bool noCombo = false;

    QWidget* addToToolbar(const QString& label, QToolBar* toolbar) override;
    void updateToolbarItem(QToolBar* toolbar, QWidget* widget, const CommandState& state) override;

    // Makes chooser i current, which re-tessellates every face, and tells
    // the documents.
    void select(int index);

public slots:
    void comboActivated(int index);
    void up();
    void down();

signals:
    void changed(const EditType& edit, void* sender);

private:
    void step(int delta);
};
