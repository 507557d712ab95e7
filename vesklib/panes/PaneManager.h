#pragma once

#include "vesklib/panes/PaneType.h"
#include "vesklib/window/MainWindow.h"

#include <memory>
#include <vector>

class CommandState;
class PaneSplitter;

// A main window whose central area is a tree of splitters with panes as
// leaves. The root window owns the pane types; the others use the root's.
class PaneManager : public MainWindow {
    Q_OBJECT
public:
    explicit PaneManager(PaneManager* copyFrom = nullptr);
    ~PaneManager() override;

    void addPaneType(const PaneTypeInfo& info, PaneFactory factory);
    // A family of types; infos end with one whose name is empty or null.
    void addPaneTypes(const PaneTypeInfo* infos, IndexedPaneFactory factory, PaneRetype retype);

    PaneContents* activePane() const { return m_activePane; }
    bool isDestroying() const { return m_destroying; }
    // The root window's pane types; the first is the default (the logo).
    const std::vector<PaneType*>& paneTypes() const;
    PaneSplitter* centralSplitter() const;
    // Called by a pane being destroyed.
    void paneGone(PaneContents* pane);

    // The default arrangement: one pane of the default type.
    virtual void setupPanes(PaneSplitter* splitter);

    void saveSettings(QSettings& store, const QString& key) override;
    void loadSettings(QSettings& store, const QString& key) override;
    MainWindow* createWindow(bool withPane) override;

public slots:
    virtual void setActivePane(PaneContents* pane);
    void focusHandler(QObject* object);
    void maximizePane();
    void defaultLayout();
    void paneTypeCommand(Command* command);
    void paneTypeState(Command* command, CommandState* state);

protected:
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    const PaneManager* root() const;
    void addType(PaneType* type);
    PaneSplitter* newCentralSplitter();

    PaneContents* m_activePane = nullptr;
    bool m_destroying = false;
    std::vector<std::unique_ptr<PaneType>> m_paneTypes;
    std::vector<PaneType*> m_typeList;
};
