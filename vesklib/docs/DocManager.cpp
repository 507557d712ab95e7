/*
 * Keeps at most one current document, made by the factory, and routes the framework's New, Open,
 * Close, Save and Save As commands to it. New, Open and Close first pass closeQuery, which may ask
 * to save, and then doClose, which tells listeners the document is gone before deleting it.
 * openUnconditional skips the question, and the command line uses it directly. Opening and saving
 * keep the recent-file commands in step and write them to the settings store each time the list
 * changes. The quiet flag, set from the command line, suppresses the manager's own message boxes
 * so a script can run unattended.
 */
#include "vesklib/docs/DocManager.h"

#include "vesklib/app/AppInfo.h"
#include "vesklib/app/MainWidget.h"
#include "vesklib/app/SettingsStore.h"
#include "vesklib/commands/FrameworkCommands.h"
#include "vesklib/docs/FileNames.h"
#include "vesklib/docs/RecentFileCommand.h"
#include "vesklib/docs/VeskDoc.h"

#include "Core/Debug.h"
#include "scene/base/BusyState.h"

#include <QMessageBox>

#include <algorithm>

// Set at the end of the constructor, and cleared by the destructor only while it still points at
// the manager being destroyed.
DocManager* DocManager::instance = nullptr;

namespace {

// Bit 31 of argv's result. The cast keeps the unsigned bit pattern in an int, so the value is
// negative and is tested with a mask.
constexpr int quietBit = static_cast<int>(0x80000000u);

// Settings key of one recent-file slot; for example, index 2 gives "/RecentFile/2".
QString recentKey(int index) { return QStringLiteral("/RecentFile/%1").arg(index); }

} // namespace

DocManager::DocManager(Factory factory, const char* const* openExtensions, const char* const* saveExtensions)
    : m_factory(std::move(factory)), m_openExtensions(openExtensions), m_saveExtensions(saveExtensions)
{
    namespace fc = FrameworkCommands;
    // Command::command is overloaded, so qOverload picks the one without arguments to pass to
    // connect.
    const auto command = qOverload<>(&Command::command);
    connect(fc::newDocument(), command, this, &DocManager::newDocument);
    connect(fc::open(), command, this, &DocManager::openDocument);
    connect(fc::close(), command, this, &DocManager::closeDocument);
    connect(fc::save(), command, this, &DocManager::saveDocument);
    connect(fc::saveAs(), command, this, &DocManager::saveAs);
    // New and Open stay usable with no document. Close, Save and Save As instead ask
    // documentState, which enables them only while a document exists.
    fc::newDocument()->setEnabledByDefault(true);
    fc::open()->setEnabledByDefault(true);
    for (Command* const command : {fc::close(), fc::save(), fc::saveAs()})
        connect(command, qOverload<CommandState*>(&Command::state), this, &DocManager::documentState);
    // The recent list is loaded before the recent-file commands are wired to openFilename, so each
    // command already holds its stored name.
    readRecentFiles();
    for (RecentFileCommand* const command : recentFileCommands())
        connect(command, &RecentFileCommand::sendFileName, this, &DocManager::openFilename);
    instance = this;
}

DocManager::~DocManager()
{
    // The manager owns the document. Deleting it here sends no docChanged, unlike doClose.
    delete m_document;
    if (instance == this)
        instance = nullptr;
}

void DocManager::setCurrent(const QString& title)
{
    // restoreState runs only after listeners have received the new document and its title.
    emit docChanged(m_document);
    emit docTitle(title);
    m_document->restoreState();
}

void DocManager::adopt(VeskDoc* document)
{
    m_document = document;
    // Status text from the document is forwarded through the manager's own statusMessage signal.
    connect(m_document, &VeskDoc::statusSignal, this, &DocManager::statusMessage);
}

void DocManager::documentState(CommandState* state) { state->enabled = m_document != nullptr; }

void DocManager::queryExtensions(std::vector<std::string>& extensions)
{
    // Stops at the null entry; a null list adds nothing.
    for (const char* const* extension = m_openExtensions; extension && *extension; ++extension)
        extensions.emplace_back(*extension);
}

bool DocManager::openUnconditional(const std::string& path)
{
    const std::string full = fullPath(path);
    // The current document is closed before the read, with no save question, so a failed read
    // leaves no document open.
    doClose();
    VeskDoc* const document = m_factory();
    bool ok = false;
    {
        // The busy state lasts only for the read, so the error box below is shown outside it.
        BusyState busy(true);
        Core::debugPrintf("Loading %s\n", full.c_str());
        ok = document->read(full);
    }
    if (ok) {
        adopt(document);
        m_fileName = full;
        setCurrent(QString::fromStdString(fileTitle(full)));
        addRecentFile(m_fileName);
        return true;
    }
    Core::debugPrintf("Error loading %s\n", full.c_str());
    if (!m_quiet)
        QMessageBox::critical(mainWidget(), QStringLiteral("Error"),
                              QStringLiteral("Error opening ") + QString::fromStdString(full));
    // A path that cannot be opened is dropped from the recent list. The document made for it is
    // deleted because it was never adopted.
    removeRecentFile(full);
    delete document;
    return false;
}

void DocManager::openConditional(const std::string& path)
{
    // The save question comes first. Cancel, or a failed save after Yes, keeps the current
    // document and skips the open.
    if (closeQuery(nullptr))
        openUnconditional(path);
}

void DocManager::openFilename(std::string path) { openConditional(path); }

void DocManager::openDocument()
{
    if (!closeQuery(nullptr))
        return;
    const std::string name =
        fileDialog(true, mainWidget(), QStringLiteral("Open"), std::string(), makeFileFilter(m_openExtensions));
    // An empty name means the dialog was cancelled. The current document has then passed
    // closeQuery but stays open.
    if (!name.empty())
        openUnconditional(name);
}

void DocManager::newDocument()
{
    if (!closeQuery(nullptr))
        return;
    // doClose emits docChanged(nullptr) for the old document before the factory makes the new one.
    doClose();
    adopt(m_factory());
    m_document->newDocument();
    m_fileName.clear();
    setCurrent(QStringLiteral("new file"));
}

void DocManager::closeDocument()
{
    if (closeQuery(nullptr))
        doClose();
}

void DocManager::doClose()
{
    // The busy state is taken even when there is nothing to close.
    BusyState busy(true);
    if (!m_document)
        return;
    // Listeners hear that the document is gone before it is deleted, so they can drop their
    // pointers first.
    emit docChanged(nullptr);
    emit docTitle(QString());
    emit statusMessage(QString());
    delete m_document;
    m_document = nullptr;
    m_fileName.clear();
}

bool DocManager::closeQuery(bool* allowed)
{
    bool result = true;
    // With no document, an unmodified one, or quiet mode, closing is allowed without asking.
    if (m_document && m_document->isModified() && !m_quiet) {
        const std::string title = m_fileName.empty() ? std::string("new file") : fileTitle(m_fileName);
        // Cancel is the default button. Yes makes the result the outcome of saveDocument, No
        // allows closing without saving, and Cancel refuses.
        const QMessageBox::StandardButton answer = QMessageBox::warning(
            mainWidget(), QString::fromStdString(AppInfo().title),
            QStringLiteral("Save changes to ") + QString::fromStdString(title) + QStringLiteral("?"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer == QMessageBox::Yes)
            result = saveDocument();
        else
            result = answer == QMessageBox::No;
    }
    // allowed is optional, and the same result is returned either way.
    if (allowed)
        *allowed = result;
    return result;
}

bool DocManager::saveDocument()
{
    if (!m_document)
        return false;
    // A document that was never named is saved through Save As, which asks for a name and then
    // calls back into this method.
    if (m_fileName.empty())
        return saveAs();
    bool ok = false;
    {
        BusyState busy(true);
        Core::debugPrintf("Saving %s\n", m_fileName.c_str());
        // A refusal from prepareSave returns false at once, without the error box below.
        if (!m_document->prepareSave(m_fileName))
            return false;
        ok = m_document->write(m_fileName);
    }
    if (ok)
        return true;
    Core::debugPrintf("Error saving %s\n", m_fileName.c_str());
    if (!m_quiet)
        QMessageBox::critical(mainWidget(), QStringLiteral("Error"),
                              QStringLiteral("Error saving ") + QString::fromStdString(m_fileName));
    return false;
}

bool DocManager::saveAs()
{
    if (!m_document)
        return false;
    const std::string name = fileDialog(false, mainWidget(), QStringLiteral("Save As"), m_fileName,
                                        makeFileFilter(m_saveExtensions));
    if (name.empty())
        return false;
    const std::string old = m_fileName;
    // saveDocument reads m_fileName, so the new name is set first and put back if the save fails.
    // The title and recent list change only on success.
    m_fileName = name;
    const bool ok = saveDocument();
    if (!ok) {
        m_fileName = old;
        return false;
    }
    emit docTitle(QString::fromStdString(fileTitle(m_fileName)));
    addRecentFile(m_fileName);
    return true;
}

int DocManager::argv(int argc, char** argv)
{
    if (argc < 1)
        return 0;
    // script keeps argv[0] as its first word, so the document's command line still sees the
    // program name.
    std::vector<char*> script{argv[0]};
    std::string docName;
    int result = 0;
    bool save = false;
    // Trace for "prog -q scene.lum -x y -s": -q sets the quiet bit, scene.lum becomes docName, -x
    // and y go to the script, and -s asks for a save. A dash word before the document name also
    // goes to the script. -q and -s are recognised anywhere.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-q")
            result = quietBit;
        else if (argument == "-s")
            save = true;
        else if (!docName.empty() || argument.starts_with('-'))
            script.push_back(argv[i]);
        else
            docName = argument;
    }
    if (result & quietBit)
        m_quiet = true;
    // "new" makes an empty document instead of opening a file named new. A failed open returns 1
    // together with any quiet bit.
    if (docName == "new")
        newDocument();
    else if (!docName.empty() && !openUnconditional(docName))
        return result | 1;
    // With no document open, the script is not run.
    if (!m_document)
        return result;
    result |= m_document->runCommandLine(static_cast<int>(script.size()), script.data());
    // The mask ignores the quiet bit, so the save happens only when the script returned 0. A
    // failed save sets bit 0.
    if (save && (result & 0x7fffffff) == 0 && !saveDocument())
        result |= 1;
    return result;
}

std::vector<std::string> DocManager::recentFiles() const
{
    std::vector<std::string> files;
    for (const RecentFileCommand* const command : recentFileCommands())
        files.push_back(command->fileName);
    return files;
}

void DocManager::addRecentFile(const std::string& path)
{
    const std::string full = fullPath(path);
    const auto& entries = recentFileCommands();
    // found starts at the last slot, so a new path shifts every entry down by one and drops the
    // last. The loop never compares the last slot, which gives the same result when the path is
    // there. Example with slots A B C D and path C: found is 2, B and then A move down to give A A
    // B D, and slot 0 becomes C, giving C A B D.
    int found = RecentFileCommand::count - 1;
    for (int i = 0; i < RecentFileCommand::count - 1; ++i) {
        if (entries[i]->fileName == full) {
            found = i;
            break;
        }
    }
    for (int k = found - 1; k >= 0; --k)
        entries[k + 1]->fileName = entries[k]->fileName;
    entries[0]->fileName = full;
    writeRecentFiles();
}

void DocManager::removeRecentFile(const std::string& path)
{
    const std::string full = fullPath(path);
    std::vector<std::string> kept = recentFiles();
    // Every copy of the path is removed, and the tail is refilled with empty names so the list
    // keeps RecentFileCommand::count entries.
    kept.erase(std::remove(kept.begin(), kept.end(), full), kept.end());
    kept.resize(RecentFileCommand::count);
    for (int i = 0; i < RecentFileCommand::count; ++i)
        recentFileCommands()[i]->fileName = kept[i];
    writeRecentFiles();
}

void DocManager::readRecentFiles()
{
    const std::unique_ptr<QSettings> settings = openSettings();
    for (int i = 0; i < RecentFileCommand::count; ++i) {
        const QVariant value = settings->value(recentKey(i));
        // A missing key leaves that command's current name unchanged.
        if (value.isValid())
            recentFileCommands()[i]->fileName = value.toString().toStdString();
    }
}

void DocManager::writeRecentFiles() const
{
    const std::unique_ptr<QSettings> settings = openSettings();
    for (int i = 0; i < RecentFileCommand::count; ++i)
        settings->setValue(recentKey(i), QString::fromStdString(recentFileCommands()[i]->fileName));
    settings->sync();
}
