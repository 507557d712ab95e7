/*
 * Finds the plug-in script files in resource folders and compiles each one with its own
 * interpreter. It reads the script's "defines" list to pick the plug-in kind, then moves the
 * interpreter, program and defines into a new plug-in object held by the process-wide registry.
 * The kinds are tried in order: attributes first, then texture conversion, then menu. A file that
 * asks for both attributes and texconvert therefore becomes an attributes plug-in.
 */
#include "vesklib/plugins/PluginLoader.h"

#include "vesklib/app/InterpreterFactory.h"
#include "vesklib/output/OutputTrapper.h"
#include "vesklib/plugins/PluginRegistry.h"
#include "vesklib/plugins/ScrivanceAttributesPlugin.h"
#include "vesklib/plugins/ScrivanceTexconvertPlugin.h"
#include "vesklib/plugins/UIScrivance.h"

#include "Core/Debug.h"
#include "malvor/Malvor.h"
#include "malvor/StatementList.h"
#include "malvor/Variable.h"
#include "ossarium/oss_finder.h"

#include <QMessageBox>

#include <set>

namespace {

// A labelled element maps its label to its text; an unlabelled one maps its text to true. So an
// unlabelled "attributes" element sets attributes to true.
StringAttribTable definesOf(const VariableMap& variables)
{
    StringAttribTable defines;
    const auto* const list = dynamic_cast<const ListVariable*>(variables.get(StringToken("defines")));
    if (!list)
        return defines;
    for (int i = 0; i < list->size(); ++i) {
        const Variable* const element = list->at(i);
        const StringToken text(element->toString());
        if (element->label.id() != 0)
            defines.set(element->label.id(), text.id());
        else
            defines.set(text.id(), tokTrue.id());
    }
    return defines;
}

// A flag counts as set when the text of its stored value is non-empty.
bool isSet(const StringAttribTable& defines, const char* flag)
{
    return !StringToken::textOf(defines.get(StringToken(flag))).empty();
}

} // namespace

void loadScrivancePlugins(const std::vector<std::string>& folders)
{
    // A folder's "scrivance" sub-folder is also one of the folders when the
    // list comes from collectSubfolders: load each file once.
    static std::set<std::string> loaded;
    for (const std::string& folder : folders) {
        // A folder without '|' is a whole group: "tex" searches "tex|" in group "tex", and
        // "tex|a/b" searches "tex|a/b/" in group "tex".
        const std::string searched = folder.find('|') == std::string::npos ? folder + "|" : folder + "/";
        const std::string group = searched.substr(0, searched.find('|'));
        for (const char* pattern : {"*.scrivance", "scrivance/*.scrivance"}) {
            std::vector<std::string> found;
            {
                FileFinder finder((searched + pattern).c_str());
                while (const char* name = finder.next())
                    found.push_back(group + "|" + name);
            }
            for (const std::string& file : found)
                if (loaded.insert(file).second)
                    loadScrivancePlugin(file);
        }
    }
}

void loadScrivancePlugin(const std::string& fileName)
{
    Core::debugPrintf("Plugin %s\n", fileName.c_str());
    std::unique_ptr<Malvor> interpreter = createInterpreter();
    std::unique_ptr<StatementList> program = interpreter->compile(fileName, std::string(), std::string());
    // The message carries the last text the output trapper caught, which holds the compiler's
    // complaint.
    if (!program) {
        QMessageBox::warning(nullptr, QStringLiteral("Scrivance Error"),
                             QStringLiteral("Error loading ") + QString::fromStdString(fileName) +
                                 QStringLiteral("\n\n") + outputTrapper()->lastText());
        return;
    }
    // Compiling fills the interpreter's variables, so "defines" and "name" can be read here; a
    // missing name gives an empty string.
    StringAttribTable defines = definesOf(interpreter->variables);
    std::string name = interpreter->variables.getString(StringToken("name"), std::string());
    PluginRegistry& registry = pluginRegistry();
    if (isSet(defines, "attributes")) {
        registry.attributesPlugins.push_back(std::make_unique<ScrivanceAttributesPlugin>(
            std::move(name), std::move(interpreter), std::move(program), std::move(defines)));
    } else if (isSet(defines, "texconvert")) {
        registry.texconvertPluginList.push_back(std::make_unique<ScrivanceTexconvertPlugin>(
            std::move(name), std::move(interpreter), std::move(program), std::move(defines)));
    } else {
        registry.menuPlugins.push_back(std::make_unique<UIScrivance>(
            std::move(name), fileName, std::move(interpreter), std::move(program), std::move(defines)));
    }
}
