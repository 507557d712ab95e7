/*
 * Keeps a tree of top-level windows. The root owns the menu bar, status bar, document pointer and
 * the close and drop hooks. Kids register in their parent's list, mirror its docChanged signal and
 * forward document and new-window requests upward. Closing the root first lets closeQuery
 * listeners veto, then stores the root's and every kid's geometry under numbered keys.
 * showRestored reads those keys back, building kids before the root.
 */
#include "vesklib/window/MainWindow.h"

#include "vesklib/app/AppInfo.h"
#include "vesklib/app/SettingsStore.h"
#include "vesklib/commands/Command.h"
#include "vesklib/commands/CommandMenu.h"
#include "vesklib/commands/CommandToolbar.h"
#include "vesklib/commands/FrameworkCommands.h"
#include "vesklib/output/DropChecks.h"
#include "vesklib/output/OutputTrapper.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>

#include <algorithm>
#include <memory>

namespace {

// Whitespace-only text counts as blank, so it neither clears nor shows a status message.
bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

QString MainWindow::settingsProduct()
{
    return QString::fromStdString(AppInfo().displayName());
}

MainWindow::MainWindow(MainWindow* parent) : QMainWindow(parent, Qt::Window), m_parent(parent)
{
    // Empty text gives the bare display name as title; m_kids is still empty here, so nothing
    // recurses.
    setCaption(QString());
    if (parent) {
        // Registering lets the parent's caption, show, settings and destructor code reach this
        // kid.
        parent->m_kids.push_back(this);
        // A signal-to-signal link: anyone watching a kid hears when the document above it changes.
        connect(parent, &MainWindow::docChanged, this, &MainWindow::docChanged);
        // Closing a kid destroys it, and its destructor takes it off the parent's list.
        setAttribute(Qt::WA_DeleteOnClose);
        return;
    }
    connect(FrameworkCommands::exit(), qOverload<>(&Command::command), this, &QWidget::close);
    connect(FrameworkCommands::newWindow(), qOverload<>(&Command::command), this, &MainWindow::newWindow);
    FrameworkCommands::exit()->setEnabledByDefault(true);
    FrameworkCommands::newWindow()->setEnabledByDefault(true);
    // Only the root reaches here, so kids keep m_statusBar and m_statusLabel null and their status
    // slots do nothing.
    m_statusBar = statusBar();
    m_statusLabel = new QLabel(m_statusBar);
    m_statusBar->addWidget(m_statusLabel, 0);
    connect(outputTrapper(), &OutputTrapper::directOutput, this, &MainWindow::tempStatusMessage);
    setAcceptDrops(true);
}

MainWindow::~MainWindow()
{
    if (m_parent) {
        auto& siblings = m_parent->m_kids;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    // Each pass deletes the last kid, whose destructor erases it, so the list shrinks to empty;
    // iterating over the list would be broken by those erases.
    while (!m_kids.empty())
        delete m_kids.back(); // its destructor takes it off the list
}

VeskDoc* MainWindow::document() const
{
    // Only the root's m_document is ever set, because setDoc forwards upward, so every window
    // walks to the root.
    const MainWindow* root = this;
    while (root->m_parent)
        root = root->m_parent;
    return root->m_document;
}

void MainWindow::setCaption(const QString& text)
{
    QString caption = settingsProduct();
    if (!text.isEmpty())
        caption += " - " + text;
    setWindowTitle(caption);
    for (MainWindow* kid : m_kids)
        kid->setCaption(text);
}

void MainWindow::setDoc(VeskDoc* doc)
{
    if (m_parent) {
        // Forwarded until it reaches the root, which stores it and emits docChanged; kids re-emit
        // that through the constructor's connection.
        m_parent->setDoc(doc);
        return;
    }
    m_document = doc;
    emit docChanged();
}

void MainWindow::buildMenus()
{
    if (!m_parent)
        buildMenuBar(menuBar());
    buildToolbars(this);
    bindAccelerators(this);
}

void MainWindow::contextMenu()
{
    // The unique_ptr deletes the popup when exec returns; a null or empty menu is never shown.
    std::unique_ptr<CommandMenu> menu(buildPopupMenu(this));
    if (menu && !menu->actions().isEmpty())
        menu->exec(QCursor::pos());
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    contextMenu();
}

void MainWindow::newWindow()
{
    // A kid hands the request to its parent, so only a window without a parent creates and places
    // the new one.
    if (m_parent) {
        m_parent->newWindow();
        return;
    }
    MainWindow* window = createWindow(true);
    window->move(64, 64);
    window->resize(800, 600);
    window->buildMenus();
    window->show();
}

// The flag is unused here; overrides receive true from newWindow and false from showRestored.
MainWindow* MainWindow::createWindow(bool)
{
    return new MainWindow(this);
}

void MainWindow::statusMessage(const QString& text)
{
    if (!m_statusLabel)
        return;
    m_statusLabel->setText(text);
    // A non-blank permanent text removes any temporary message covering the label; a blank one
    // leaves it showing.
    if (!isBlank(text))
        m_statusBar->clearMessage();
}

void MainWindow::tempStatusMessage(const QString& text)
{
    if (m_statusBar && !isBlank(text))
        m_statusBar->showMessage(text, 2000);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    std::vector<std::string> extensions;
    // Listeners fill the list through the reference during emit, so they must be connected
    // directly for the check below to see their extensions.
    emit dropQueryExtensions(extensions);
    if (acceptsFileDrop(event->mimeData(), this, extensions, false))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    std::vector<std::string> files = localFilesOf(event->mimeData());
    // Drops of several files, or of none, are ignored.
    if (files.size() == 1)
        emit dropFile(files.front());
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    for (MainWindow* kid : m_kids)
        if (kid->isMaximized())
            kid->showMaximized();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Kids close without asking and are destroyed through WA_DeleteOnClose.
    if (m_parent) {
        event->accept();
        return;
    }
    bool mayClose = true;
    // Any listener may set the flag false to cancel the close; the window then stays open and
    // nothing is stored.
    emit closeQuery(&mayClose);
    if (!mayClose) {
        event->ignore();
        return;
    }
    const std::unique_ptr<QSettings> settings = openSettings();
    QSettings& store = *settings;
    saveSettings(store, "/MainWindow");
    // The kid count is stored beside the numbered groups kid0, kid1, ..., which showRestored reads
    // back in the same order.
    store.setValue("/MainWindow/kids", int(m_kids.size()));
    for (size_t i = 0; i < m_kids.size(); ++i)
        m_kids[i]->saveSettings(store, QString("/MainWindow/kid%1").arg(i));
    store.sync();
    event->accept();
}

void MainWindow::saveSettings(QSettings& store, const QString& key)
{
    // The place and size the window has now, as move and resize take them. A
    // maximized window's restored size is the stored one less a sixteenth, so
    // storing that instead would shrink it at every start.
    store.setValue(key + "/x", pos().x());
    store.setValue(key + "/y", pos().y());
    store.setValue(key + "/w", width());
    store.setValue(key + "/h", height());
    store.setValue(key + "/maximized", isMaximized());
    // Toolbar and dock layout as base64 text.
    store.setValue(key + "/toolbars", saveState().toBase64());
}

void MainWindow::loadSettings(QSettings& store, const QString& key)
{
    // Stored numbers may be anything; keep them where the sums below stay in range.
    constexpr int coordinateLimit = 1 << 20;
    const auto stored = [&](const char* name, int fallback) {
        // With limits of 2^20 either way, sums such as x + 32 or area.right() - w cannot overflow
        // int.
        return std::clamp(store.value(key + name, fallback).toInt(), -coordinateLimit, coordinateLimit);
    };
    int x = stored("/x", 0);
    int y = stored("/y", 0);
    int w = stored("/w", 1024);
    int h = stored("/h", 768);
    // No stored value means maximized, so a first start fills the screen.
    bool maximized = store.value(key + "/maximized", true).toBool();
    // Zero or negative sizes fall back to 1024 by 768.
    if (w < 1)
        w = 1024;
    if (h < 1)
        h = 768;
    // The screen is picked by a point 32 pixels inside the stored top-left corner; off every
    // screen, the primary one is used.
    QScreen* screen = QGuiApplication::screenAt(QPoint(x + 32, y + 32));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect area = screen->availableGeometry();
        // Pulls the window inside the screen's free area: with left 0, right 1919, w 1024 and x
        // 1500, x becomes min(1500, 895) = 895. A window wider than the area starts at its left
        // edge and is then cut to the area's width.
        x = std::max(area.left(), std::min(x, area.right() - w));
        y = std::max(area.top(), std::min(y, area.bottom() - h));
        w = std::min(w, area.width());
        h = std::min(h, area.height());
    }
    if (maximized) {
        // The restored geometry is the stored one shrunk by a sixteenth and centred: w 1024 at x 0
        // gives width 960 at x 32.
        resize(w * 15 / 16, h * 15 / 16);
        move(x + w / 32, y + h / 32);
        if (QWidget* central = centralWidget())
            central->hide();
        showMaximized();
        if (QWidget* central = centralWidget())
            central->show();
        return;
    }
    resize(w, h);
    move(x, y);
    show();
}

void MainWindow::showRestored()
{
    const std::unique_ptr<QSettings> settings = openSettings();
    QSettings& store = *settings;
    // A corrupt or huge count is clamped to 0..64.
    int n = std::clamp(store.value("/MainWindow/kids", 0).toInt(), 0, 64);
    for (int i = 0; i < n; ++i) {
        // Kids are made through createWindow(false) and shown by their own loadSettings call.
        MainWindow* window = createWindow(false);
        window->buildMenus();
        window->loadSettings(store, QString("/MainWindow/kid%1").arg(i));
    }
    buildMenus();
    loadSettings(store, "/MainWindow");
}
