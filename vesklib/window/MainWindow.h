#pragma once

#include "vesklib/docs/ActiveThing.h"

#include <QMainWindow>

#include <string>
#include <vector>

class QLabel;
class QSettings;
class QStatusBar;
class VeskDoc;

// A top-level window of the application. The root window (no parent) holds
// the menu bar, the status bar, the current document of every window, the
// close question and the stored window set; "New Window" makes kids of it.
class MainWindow : public QMainWindow, public ActiveThing {
    Q_OBJECT
public:
    explicit MainWindow(MainWindow* parent = nullptr);
    ~MainWindow() override;

    bool isActive() const override { return isActiveWindow(); }

    // The root window's document.
    VeskDoc* document() const;
    MainWindow* parentWindow() const { return m_parent; }
    const std::vector<MainWindow*>& kids() const { return m_kids; }
    QLabel* statusLabel() const { return m_statusLabel; }

    // "<display name> - text", or the display name alone; kids follow.
    void setCaption(const QString& text);

    virtual void buildMenus();
    // Restores the stored window set and shows it, the root last.
    virtual void showRestored();
    virtual void saveSettings(QSettings& store, const QString& key);
    virtual void loadSettings(QSettings& store, const QString& key);
    virtual MainWindow* createWindow(bool withPane);

    // The store every window set is kept in: user scope, organisation
    // "Orvane", the application's display name.
    static QString settingsProduct();

public slots:
    void setDoc(VeskDoc* doc);
    void contextMenu();
    void newWindow();
    void statusMessage(const QString& text);
    void tempStatusMessage(const QString& text);

signals:
    void docChanged();
    void closeQuery(bool* mayClose);
    void dropQueryExtensions(std::vector<std::string>& extensions);
    void dropFile(const std::string& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::vector<MainWindow*> m_kids;
    MainWindow* m_parent;
    VeskDoc* m_document = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QLabel* m_statusLabel = nullptr;
};
