#pragma once

#include "vesklib/docs/VeskDoc.h"
#include "vesklib/layers/LayerState.h"
#include "vesklib/widgets/Color3.h"

#include "scene/base/RefCount.h"

#include <functional>
#include <string>
#include <variant>
#include <vector>

class FileChunk;
class RootChunk;
class TexChunk;
class ToolChunk;
class VeskTool;

// The framework's scene document: one chunk tree read from a LUM or legacy
// OVM file and written as LUM with rotating backups. View and tool settings
// live in TOOL chunks under the root; nested files and textures are checked
// again after the application returns from the background.
class LumDoc : public VeskDoc {
    Q_OBJECT
public:
    using ToolFactory = std::function<VeskTool*(VeskDoc*)>;

    LumDoc();
    ~LumDoc() override;

    void newDocument() override;
    bool read(const std::string& path) override;
    bool write(const std::string& path) override;
    void restoreState() override;
    bool prepareSave(const std::string& path) override;
    int runCommandLine(int argc, char** argv) override;
    const std::vector<Command*>& modeCommands() const override;
    const std::vector<VeskToolType*>& toolTypes() const override;

    RootChunk* root() const { return m_root.get(); }
    // The TOOL chunk [display name] or [display name, name] under the root;
    // made when create is set, else null when missing.
    ToolChunk* settingsChunk(const char* name, bool create);
    ToolChunk* numberedSettingsChunk(const char* name, int n, bool create);
    void reloadChangedFiles();

    int selectionType() const { return m_selectionType; }
    LayerState& layers() { return m_layers; }
    const cColor3& color() const { return m_color; }
    bool recheckFiles() const { return m_recheckFiles; }

    static void registerToolType(ToolFactory factory, const char* label, const char* icon);

public slots:
    void toggleLayer(Command* command);
    void setColor(const cColor3& color);
    void setStoredColor(int index, const cColor3& color);
    void viewLogs();
    void backgroundTick(int count);
    void update(const EditType& edit, void* sender) override;

signals:
    void colorChanged(const cColor3& color);
    void storedColorChanged(int index, const cColor3& color);
    void lumFilename(const std::string& path);

private:
    // A file name the save rewrote, with the name it had.
    struct Relocation {
        std::variant<FileChunk*, TexChunk*> chunk;
        std::string oldName;
    };
    std::vector<Relocation> relocateFiles(const std::string& oldName, const std::string& newName);
    // Gives the file-name records of the relocated chunks names relative to
    // the scene's new folder, so undo puts back names that reach the same files.
    void relocateUndoRecords(const std::string& oldName, const std::string& newName);

    int m_selectionType = 0;
    LayerState m_layers;
    cColor3 m_color;
    RefCount<RootChunk> m_root;
    bool m_recheckFiles = false;
};

// A document factory for scene tools.
VeskDoc* makeLumDoc();
// The document manager's current document when it is a scene document.
LumDoc* currentLumDoc();
// Whether the application has an active window; tests replace it.
void setApplicationActiveCheck(std::function<bool()> check);
