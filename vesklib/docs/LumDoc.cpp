/*
 * Implements the scene document. It reads and writes LUM files through the scene library and keeps
 * the app's mode, tool, tesselation and hidden layers in a settings chunk inside the file. It also
 * registers the tool types these documents offer. Saving under a new path rewrites the relative
 * names of nested files and textures so they still resolve, and restores them if the write fails.
 * A background tick reloads changed shaders, and reloads changed files once the application is
 * active again. Free functions make the document for DocManager's factory and find the current one
 * through DocManager::instance.
 */
#include "vesklib/docs/LumDoc.h"

#include "vesklib/app/AppInfo.h"
#include "vesklib/app/InterpreterFactory.h"
#include "vesklib/app/MainWidget.h"
#include "vesklib/app/RendererHooks.h"
#include "vesklib/chunks/ChunkWalks.h"
#include "vesklib/chunks/VeskFileChunk.h"
#include "vesklib/chunks/VeskRootChunk.h"
#include "vesklib/commands/FrameworkCommands.h"
#include "vesklib/commands/TesselationCommand.h"
#include "vesklib/dialogs/FileHistoryDialog.h"
#include "vesklib/docs/ActiveProxy.h"
#include "vesklib/docs/Backups.h"
#include "vesklib/docs/DocManager.h"
#include "vesklib/docs/FileNames.h"
#include "vesklib/docs/UndoFilename.h"
#include "vesklib/docs/LumTool.h"
#include "vesklib/layers/LayerCommands.h"
#include "vesklib/output/AboutCommand.h"
#include "vesklib/output/EventFilter.h"

#include "Core/Debug.h"
#include "malvor/Malvor.h"
#include "scene/base/BusyState.h"
#include "scene/base/SceneEnvironment.h"
#include "scene/base/StringToken.h"
#include "scene/base/TokenSet.h"
#include "scene/base/TokenSetWalk.h"
#include "scene/chunks/TexChunk.h"
#include "scene/chunks/ToolChunk.h"
#include "scene/lum/LumFile.h"
#include "scene/mesh/TessFactory.h"
#include "scene/model/ChunkRegistry.h"

#include <QApplication>
#include <QMessageBox>

#include <set>
#include <strings.h>

namespace {

const StringToken s_mode("mode");
const StringToken s_tool("tool");
const StringToken s_tesselation("tesselation");

// The comparison ignores case, so "OVM" and "ovm" both match.
bool isOvm(const std::string& path) { return strcasecmp(extensionOf(path).c_str(), "ovm") == 0; }

// The name a reference needs once the scene moves from oldScene to newScene.
// Resource names do not depend on the scene's folder.
std::string relocatedName(const std::string& current, const std::string& oldScene, const std::string& newScene)
{
    // Empty names are also kept. Any other name is resolved against the old scene path and made
    // relative to the new one.
    if (current.empty() || current.find('|') != std::string::npos)
        return current;
    return relativePath(resolvePath(current, oldScene), newScene);
}

// A stored index; 0 for what no int holds (NaN, infinities, huge values).
int storedIndex(float stored)
{
    constexpr float limit = 2147483520.0f;  // the largest float below 2^31
    // NaN fails both comparisons, so it too gives 0.
    return stored >= -limit && stored <= limit ? static_cast<int>(stored) : 0;
}

std::function<bool()>& activeCheck()
{
    // The default treats the application as active while one of its windows has focus.
    // setApplicationActiveCheck replaces it.
    static std::function<bool()> check = [] { return QApplication::activeWindow() != nullptr; };
    return check;
}

// Calls one operation on every tool that is a scene tool.
void forEachLumTool(const std::vector<std::unique_ptr<VeskTool>>& tools, void (LumTool::*call)())
{
    for (const std::unique_ptr<VeskTool>& tool : tools) {
        // Tools of other types are passed over.
        if (auto* const lumTool = qobject_cast<LumTool*>(tool.get()))
            (lumTool->*call)();
    }
}

// A tool type made from a factory function.
class LumToolType : public VeskToolType {
public:
    LumToolType(const char* toolbarPath, const char* icon, QKeySequence key, LumDoc::ToolFactory factory)
        : VeskToolType(nullptr, toolbarPath, icon, nullptr, key), m_factory(std::move(factory))
    {
    }
    VeskTool* createTool(VeskDoc* document) override { return m_factory(document); }

private:
    LumDoc::ToolFactory m_factory;
};

// The registered tool types, owned for the whole program, and the list of
// them that documents read.
struct LumToolTypes {
    // owned keeps the types alive, and list holds the same pointers in registration order for
    // toolTypes().
    std::vector<std::unique_ptr<VeskToolType>> owned;
    std::vector<VeskToolType*> list;
};

LumToolTypes& lumToolTypes()
{
    static LumToolTypes types;
    return types;
}

QString documentPage()
{
    return QStringLiteral("LUM chunks: %1<br>Attribute tokens: %2<br>Material tokens: %3<br>String tokens: %4")
        .arg(Chunk::liveCount())
        .arg(TokenSetRef::liveSets())
        .arg(liveFaceLayouts())
        .arg(StringToken::count());
}

} // namespace

LumDoc::LumDoc()
{
    registerChunkType(ChunkTag::FILE, makeVeskFileChunk);
    registerChunkType(ChunkTag::ROOT, makeVeskRootChunk);
    new ActiveProxy(FrameworkCommands::assignBlame(), this, &LumDoc::viewLogs);
    // Enabled while a scene document exists; a new chooser re-tessellates.
    TesselationCommand* const tesselation = FrameworkCommands::tesselation();
    new ActiveProxy(tesselation, this, nullptr);
    connect(tesselation, &TesselationCommand::changed, this, &LumDoc::update);
    const AppInfo info;
    setSceneToolName(info.displayName() + " build " + std::to_string(info.build));
    addAboutPage("doc", documentPage);
    // Each background event from the event filter drives backgroundTick.
    connect(EventFilter::instance(), &EventFilter::background, this, &LumDoc::backgroundTick);
    createModesAndTools();
    // One proxy per layer toggle command, each routed to toggleLayer.
    for (const auto& [group, command] : layerToggleCommands())
        new ActiveProxy(command, this, &LumDoc::toggleLayer);
}

LumDoc::~LumDoc()
{
    // The root is released before the undo history is cleared.
    m_root = nullptr;
    clearUndo();
}

void LumDoc::newDocument()
{
    // The constructor registered makeVeskRootChunk for the ROOT tag, so createChunk yields that
    // root chunk.
    m_root = static_cast<RootChunk*>(createChunk(ChunkTag::ROOT));
    m_root->log("Created new LUM file");
}

bool LumDoc::read(const std::string& path)
{
    {
        // Binding is deferred while the file is parsed. bindNestedFiles does it after the chunk
        // marks are cleaned.
        const LoadFlagScope deferred(LoadFlagScope::DeferBinding);
        m_root = readSceneFile(path);
    }
    // A failed read leaves m_root null.
    if (!m_root)
        return false;
    cleanChunkMarks(m_root.get());
    bindNestedFiles(m_root.get());
    return true;
}

std::vector<LumDoc::Relocation> LumDoc::relocateFiles(const std::string& oldName, const std::string& newName)
{
    std::vector<Relocation> moved;
    // Works for both FileChunk and TexChunk. Each changed chunk is recorded with its old name
    // before the new one is set, so a failed save can restore it.
    const auto relocate = [&](auto* chunk) {
        const std::string& current = chunk->filename();
        const std::string target = relocatedName(current, oldName, newName);
        if (target == current)
            return;
        Core::debugPrintf("Relocating %s to %s\n", current.c_str(), target.c_str());
        moved.push_back({chunk, current});
        chunk->setFilename(target);
    };
    // Hidden chunks too: reading clears the marks, and the names must still
    // reach their files from the new folder then.
    forEachNestedFileChunk(m_root.get(), [&](FileChunk* file) { relocate(file); }, acceptAllCondition);
    forEachKid<TexChunk>(m_root.get(), [&](TexChunk* texture) { relocate(texture); }, acceptAllCondition);
    return moved;
}

void LumDoc::relocateUndoRecords(const std::string& oldName, const std::string& newName)
{
    // The records of the chunks the save relocated.
    std::set<const void*> relocated;
    // The set holds every nested file and texture still in the tree. Undo records of chunks
    // outside it keep their names.
    forEachNestedFileChunk(m_root.get(), [&](FileChunk* file) { relocated.insert(file); }, acceptAllCondition);
    forEachKid<TexChunk>(m_root.get(), [&](TexChunk* texture) { relocated.insert(texture); }, acceptAllCondition);
    const auto relocate = [&](auto* record) {
        if (record && relocated.count(record->chunk()))
            record->setFileName(relocatedName(record->fileName(), oldName, newName));
    };
    // Only UndoFilename records of the two chunk types are rewritten. The other cast gives null,
    // and the lambda skips it.
    forEachUndoRecord([&](Undo& record) {
        relocate(dynamic_cast<UndoFilename<FileChunk>*>(&record));
        relocate(dynamic_cast<UndoFilename<TexChunk>*>(&record));
    });
}

bool LumDoc::write(const std::string& path)
{
    if (!m_root)
        return false;
    const std::string oldName = m_root->filename();
    // The names are rewritten as part of the save, not as an undo step: undoing
    // them would leave names relative to the folder the scene left.
    const std::vector<Relocation> moved = path != oldName ? relocateFiles(oldName, path) : std::vector<Relocation>{};
    const bool ok =
        commitWithBackups(path, [&] { return saveLumFile(m_root.get(), path.c_str(), path.c_str()); });
    if (!ok) {
        // On failure the names go back in reverse order of the changes, and the root gets its old
        // name again.
        for (auto entry = moved.rbegin(); entry != moved.rend(); ++entry)
            std::visit([&](auto* chunk) { chunk->setFilename(entry->oldName); }, entry->chunk);
        m_root->setFilename(oldName);
        m_root->bumpChangeCount();
        return false;
    }
    // Undo records are rewritten only after a successful save, so later undo steps restore names
    // relative to the new folder.
    if (path != oldName)
        relocateUndoRecords(oldName, path);
    if (!moved.empty()) {
        // The merged edit carries the fileName flag. It keeps an object only when one chunk moved,
        // and a type only when all moved chunks share a tag.
        EditType edit;
        for (const Relocation& entry : moved)
            std::visit([&](auto* chunk) { mergeEdit(edit, EditType(EditType::fileName, chunk)); }, entry.chunk);
        update(edit, nullptr);
    }
    emit lumFilename(path);
    setModified(false);
    return true;
}

ToolChunk* LumDoc::settingsChunk(const char* name, bool create)
{
    if (!m_root)
        return nullptr;
    // Settings live under a tool named after the app's display name, with name as an optional
    // child; for example, "LayerHidden" gives the path {display name, "LayerHidden"}.
    std::vector<std::string> path{AppInfo().displayName()};
    if (name)
        path.emplace_back(name);
    return m_root->findTool(path, create);
}

ToolChunk* LumDoc::numberedSettingsChunk(const char* name, int n, bool create)
{
    std::string numbered = std::string(name) + std::to_string(n);
    // The combined name is cut to 255 characters.
    if (numbered.size() > 255)
        numbered.resize(255);
    return settingsChunk(numbered.c_str(), create);
}

bool LumDoc::prepareSave(const std::string& path)
{
    if (isOvm(path)) {
        // The message box is shown inside the caller's BusyState(true), and this scope sets the
        // state to false while it is open.
        BusyState idle(false);
        QMessageBox::critical(mainWidget(), QStringLiteral("Luminal Deficiency Error"),
                              QStringLiteral("Saving to OVM format is not supported. You need to do a 'Save As', and "
                                             "change the file extension to .lum to use the new LUM format instead."));
        return false;
    }
    if (ToolChunk* const settings = settingsChunk(nullptr, true)) {
        // Mode and tool are stored as floats by way of unsigned, and restoreState reads them back
        // through storedIndex.
        settings->setNumberAttr(s_mode, static_cast<float>(static_cast<unsigned>(mode())), true);
        settings->setNumberAttr(s_tool, static_cast<float>(static_cast<unsigned>(tool())), true);
        const TessChooser* const chooser = tessFactory()->current();
        settings->setStringAttr(s_tesselation, StringToken(chooser ? chooser->name() : std::string()), true);
        m_layers.save(settingsChunk("LayerHidden", true), nullptr);
    }
    forEachLumTool(tools(), &LumTool::prepareSave);
    // The base prepareSave runs after the settings are written and after each scene tool's
    // prepareSave.
    return VeskDoc::prepareSave(path);
}

void LumDoc::restoreState()
{
    // Passing true creates the settings chunk when the file has none.
    if (ToolChunk* const settings = settingsChunk(nullptr, true)) {
        setModeIndex(storedIndex(settings->getNumberAttr(s_mode)));
        setToolIndex(storedIndex(settings->getNumberAttr(s_tool)));
        tessFactory()->selectChooser(settings->getStringAttr(s_tesselation).text());
        // Hidden layers are loaded only when that chunk exists, and layers no longer in the scene
        // are then forgotten.
        if (const ToolChunk* const hidden = settingsChunk("LayerHidden", false)) {
            m_layers.load(hidden, nullptr);
            m_layers.forgetMissingLayers(m_root.get());
        }
    }
    forEachLumTool(tools(), &LumTool::restoreState);
    VeskDoc::restoreState();
}

int LumDoc::runCommandLine(int argc, char** argv)
{
    // An argument list holding only the program name means there is no script to run.
    if (argc <= 1)
        return 0;
    // Pending events are processed before the interpreter is made.
    QCoreApplication::processEvents();
    const std::unique_ptr<Malvor> interpreter = createInterpreter();
    // The root chunk is bound to the interpreter's result variable before the script runs.
    interpreter->variables.setChunk(MalvorTokens::result, m_root.get());
    return interpreter->runCommandLine(argc, argv);
}

const std::vector<Command*>& LumDoc::modeCommands() const
{
    static const std::vector<Command*> commands{FrameworkCommands::mode(0), FrameworkCommands::mode(1),
                                                FrameworkCommands::mode(2), FrameworkCommands::mode(3)};
    return commands;
}

const std::vector<VeskToolType*>& LumDoc::toolTypes() const { return lumToolTypes().list; }

void LumDoc::update(const EditType& edit, void* sender)
{
    // Only selection edits naming one chunk type update the remembered type. A mixed selection,
    // with type 0, keeps the previous one.
    if ((edit.flags & EditType::selection) && edit.type != 0)
        m_selectionType = edit.type;
    VeskDoc::update(edit, sender);
}

void LumDoc::backgroundTick(int)
{
    const auto& reloadShaders = rendererHooks().reloadChangedShaders;
    // Changed shaders are reported as a full reload through an empty begin and end edit pair.
    if (reloadShaders && reloadShaders()) {
        beginEdit(EditType(EditType::fullReload, 0, nullptr));
        endEdit(nullptr);
    }
    // While the application is inactive, files are only flagged. The first tick after it becomes
    // active reloads them once.
    if (!activeCheck()()) {
        m_recheckFiles = true;
        return;
    }
    if (m_recheckFiles)
        reloadChangedFiles();
}

void LumDoc::reloadChangedFiles()
{
    auto* const root = dynamic_cast<VeskRootChunk*>(m_root.get());
    // m_recheckFiles is passed to reloadChanged and cleared afterwards, whether or not anything
    // reloaded.
    if (root && root->reloadChanged(m_recheckFiles)) {
        beginEdit(EditType(EditType::fullReload, 0, nullptr));
        endEdit(nullptr);
    }
    m_recheckFiles = false;
}

void LumDoc::setColor(const cColor3& color)
{
    m_color = color;
    emit colorChanged(m_color);
    // The current tool gets the colour only when it is a scene tool.
    if (auto* const tool = qobject_cast<LumTool*>(currentTool()))
        tool->setColor(m_color);
}

void LumDoc::setStoredColor(int index, const cColor3& color) { emit storedColorChanged(index, color); }

void LumDoc::viewLogs()
{
    FileHistoryDialog dialog(m_root.get());
    dialog.exec();
}

void LumDoc::toggleLayer(Command* command)
{
    const std::optional<int> group = layerGroupOfCommand(command);
    // A command that maps to no layer group, or a missing root, does nothing.
    if (group && m_root)
        m_layers.toggleGroup(*this, m_root.get(), *group);
}

void LumDoc::registerToolType(ToolFactory factory, const char* label, const char* icon)
{
    LumToolTypes& types = lumToolTypes();
    const int n = static_cast<int>(types.list.size());
    QKeySequence key;
    // Hotkeys go to the first twenty types. n 0 to 8 get keys 1 to 9, and n 9 gets 0. n 10 to 19
    // repeat the same digits with Shift, and later types get no key.
    if (n < 20) {
        const int digit = (n % 10 + 1) % 10;
        const int code = Qt::Key_0 + digit;
        key = n < 10 ? QKeySequence(code) : QKeySequence(Qt::SHIFT | code);
    }
    char path[300];
    // The index is zero-padded to three digits; for example, n 7 with label "Brush" gives
    // "2:Tool/007;Brush". snprintf cuts the path to 299 characters.
    std::snprintf(path, sizeof path, "2:Tool/%03d;%s", n, label);
    types.owned.push_back(std::make_unique<LumToolType>(path, icon, key, std::move(factory)));
    types.list.push_back(types.owned.back().get());
}

VeskDoc* makeLumDoc() { return new LumDoc; }

LumDoc* currentLumDoc()
{
    // Null when there is no manager, no document, or a document that is not a LumDoc.
    return DocManager::instance ? dynamic_cast<LumDoc*>(DocManager::instance->document()) : nullptr;
}

void setApplicationActiveCheck(std::function<bool()> check)
{
    // A null check restores the default test for an active window.
    activeCheck() = check ? std::move(check) : [] { return QApplication::activeWindow() != nullptr; };
}
