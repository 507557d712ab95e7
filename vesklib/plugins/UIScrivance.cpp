/*
 * Runs a menu script plug-in as a command. The menu path is the script's "menu" variable plus the
 * plug-in name. The command is enabled only while a document is open, unless "nolum" is set.
 * execute may ask for parameters through a dialog, copies the answers into the interpreter's
 * variables and runs the program, with the scene root as its result chunk. Answers are kept per
 * name token id and offered to the next dialog.
 */
#include "vesklib/plugins/UIScrivance.h"

#include "vesklib/docs/LumDoc.h"
#include "vesklib/plugins/PluginParamDialog.h"
#include "vesklib/plugins/PluginRegistry.h"

#include "Core/Debug.h"
#include "malvor/Malvor.h"
#include "malvor/StatementList.h"
#include "scene/base/BusyState.h"

namespace {

MenuPath menuPathOf(const Malvor& interpreter, const std::string& name)
{
    // Without a "menu" variable the command goes under "Scrivance", so the name "Paint..." gives
    // the path "Scrivance/Paint...".
    const std::string menu = interpreter.variables.getString(StringToken("menu"), "Scrivance");
    return parsePath((menu + "/" + name).c_str());
}

QString captionOf(const MenuPath& path)
{
    // A trailing "..." is dropped from the last label, so "Paint..." gives the dialog caption
    // "Paint". An empty path gives an empty caption.
    std::string caption = path.empty() ? std::string() : path.back().label;
    if (caption.ends_with("..."))
        caption.resize(caption.size() - 3);
    return QString::fromStdString(caption);
}

} // namespace

UIScrivance::UIScrivance(std::string name, std::string fileName, std::unique_ptr<Malvor> interpreter,
                         std::unique_ptr<StatementList> program, StringAttribTable defines)
    : Command(menuPathOf(*interpreter, name), ToolbarSpec(), MenuPath(), QKeySequence(), std::string()),
      ScrivancePlugin(std::move(name), std::move(interpreter), std::move(program), std::move(defines)),
      m_fileName(std::move(fileName))
{
    readParams("params", this->interpreter()->variables);
    resetVariables();
}

void UIScrivance::emitState(CommandState* status)
{
    status->enabled = hasFlag("nolum") || currentLumDoc() != nullptr;
    Command::emitState(status);
}

void UIScrivance::emitCommand() { execute(); }

bool UIScrivance::askParameters(bool edit)
{
    PluginParamDialog dialog(captionOf(menuPath()), parameters(), m_rememberedStrings, m_rememberedNumbers, edit);
    // Cancelling returns false and leaves both the remembered values and the interpreter's
    // variables as they were.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    VariableMap& variables = interpreter()->variables;
    const ParamValues values = dialog.values();
    for (const auto& [name, text] : values.strings) {
        m_rememberedStrings[name.id()] = text;
        variables.setString(name, text);
    }
    for (const auto& [name, number] : values.numbers) {
        m_rememberedNumbers[name.id()] = number;
        variables.setFloat(name, number);
    }
    return true;
}

void UIScrivance::execute()
{
    const bool nolum = hasFlag("nolum");
    const bool edit = hasFlag("edit");
    // The dialog appears when the script has parameters or "edit" is set. Cancelling it skips the
    // run entirely.
    if ((!parameters().empty() || edit) && !askParameters(edit))
        return;
    BusyState busy(true);
    LumDoc* const document = currentLumDoc();
    // The script gets the scene root only when "nolum" is unset and a document is open.
    if (!nolum && document)
        interpreter()->variables.setChunk(MalvorTokens::result, document->root());
    if (edit && document)
        document->clearUndo();
    Core::debugPrintf("%s:\n", m_fileName.c_str());
    interpreter()->run(program());
    // Resetting after the run means the next run starts without this run's dialog values or chunk.
    resetVariables();
    // An edit of kind everything, opened and closed right after the run, reports that any part of
    // the scene may have changed.
    if (edit && document) {
        document->beginEdit(EditType(EditType::everything, 0, nullptr));
        document->endEdit(nullptr);
    }
}
