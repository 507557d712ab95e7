#pragma once

#include "vesklib/docs/ActiveThing.h"

#include <QPointer>
#include <QWidget>

class CommandState;
class PaneManager;
class PaneTitle;
class PaneType;
class QVBoxLayout;

// One leaf of a window's pane tree: a title bar, a separator line and the
// content widget made by the pane's type.
class PaneContents : public QWidget, public ActiveThing {
    Q_OBJECT
public:
    PaneContents(QWidget* parentSplitter, PaneManager* manager);
    ~PaneContents() override;

    bool isActive() const override { return m_active; }

    PaneManager* manager() const { return m_manager; }
    PaneTitle* title() const { return m_title; }
    PaneType* type() const { return m_type; }
    QWidget* content() const { return m_content; }

    // Null means the default type (the logo).
    void setType(PaneType* type);
    void setTypeByName(const QString& name);
    void setActive(bool active);
    void updateTitle();

public slots:
    void split(bool horizontal);
    void splitHorizontal() { split(true); }
    void splitVertical() { split(false); }
    void deletePane();
    void deletePaneState(CommandState* state);
    void maximizePane();
    void maximizePane(bool toggle, bool hide);
    void maximizePaneState(CommandState* state);
    void docChanged();
    void reType(int index);

protected:
    bool focusNextPrevChild(bool next) override;

private:
    QPointer<PaneManager> m_manager;
    PaneTitle* m_title;
    QVBoxLayout* m_layout;
    bool m_active = false;
    PaneType* m_type = nullptr;
    QPointer<QWidget> m_content;
};
