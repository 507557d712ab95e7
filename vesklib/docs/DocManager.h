#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

struct CommandState;
class VeskDoc;

// Owns the program's single current document and carries out New, Open,
// Close, Save and Save As, the save question, the framework's command line
// and the list of recent files.
class DocManager : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<VeskDoc*()>;

    // The extension lists end with a null entry and must outlive the manager.
    DocManager(Factory factory, const char* const* openExtensions, const char* const* saveExtensions);
    ~DocManager() override;

    // The manager most recently constructed; null after its destruction.
    static DocManager* instance;

    virtual VeskDoc* document() const { return m_document; }
    const std::string& fileName() const { return m_fileName; }
    bool isQuiet() const { return m_quiet; }
    void setCurrent(const QString& title);

    void addRecentFile(const std::string& path);
    void removeRecentFile(const std::string& path);
    void readRecentFiles();
    void writeRecentFiles() const;
    std::vector<std::string> recentFiles() const;

public slots:
    // The framework's command line: "-q" (quiet, bit 31 of the result), "-s"
    // (save after the script), a document name or "new", then script words.
    int argv(int argc, char** argv);
    void newDocument();
    void openDocument();
    void openConditional(const std::string& path);
    bool openUnconditional(const std::string& path);
    void openFilename(std::string path);
    void closeDocument();
    bool saveDocument();
    bool saveAs();
    void documentState(CommandState* state);
    bool closeQuery(bool* allowed);
    void doClose();
    void queryExtensions(std::vector<std::string>& extensions);

signals:
    void docChanged(VeskDoc* document);
    void docTitle(const QString& title);
    void statusMessage(const QString& text);

private:
    void adopt(VeskDoc* document);

    Factory m_factory;
    const char* const* m_openExtensions;
    const char* const* m_saveExtensions;
    VeskDoc* m_document = nullptr;
    std::string m_fileName;
    bool m_quiet = false;
};
