/*
 * Builds the one settings page of a view command and applies each widget change straight to the
 * chunk its parameter lives in. A view parameter with a nonzero view mode lives in the view's
 * chunk, any other view parameter in the root, and a parameter of another kind has no chunk. Each
 * change first saves the first value of every attribute it touches in m_saved and records root
 * changes in an UndoAttrib. cancel() writes all saved values back as one edit.
 */
#include "vesklib/views/ViewCommandDlg.h"

#include "vesklib/docs/VeskDoc.h"
#include "vesklib/views/ParamEdit.h"
#include "vesklib/views/UndoAttrib.h"

#include "scene/lum/LumParameter.h"
#include "scene/model/ChunkTag.h"
#include "scene/model/RootChunk.h"

#include <QScrollBar>

namespace {

// With six or more parameters, neighbours with the same rowKey share a row; with fewer, each
// parameter gets its own row.
constexpr size_t sharedRowsFrom = 6; // commands with more parameters share rows

} // namespace

ViewCommandDlg::ViewCommandDlg(QWidget* parent, ActiveThing* owner, VeskDoc* document, Command* command,
                               std::vector<LumParameter*> parameters, RootChunk* root, Chunk* viewChunk)
    : AttribView(parent, owner, document, root), m_command(command), m_parameters(std::move(parameters)),
      m_viewChunk(viewChunk)
{
    showPage(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

std::string ViewCommandDlg::rowKey(const LumParameter& parameter)
{
    std::string key = parameter.label;
    // An empty label, or one ending in ':' or ';', gets the parameter name appended so there is
    // text to cut; "Color: R" gives "Color".
    if (key.empty() || key.back() == ':' || key.back() == ';')
        key += parameter.name.text();
    const size_t colon = key.find(':');
    if (colon != std::string::npos)
        return key.substr(0, colon);
    // Otherwise the key is the text before the last space or underscore: "Grid size" gives "Grid",
    // "Offset_x" gives "Offset", and text with neither stays whole.
    const size_t last = key.find_last_of(" _");
    return last == std::string::npos ? key : key.substr(0, last);
}

Chunk* ViewCommandDlg::objectOf(LumParameter* parameter) const
{
    const auto* view = dynamic_cast<const ViewParameter*>(parameter);
    if (!view)
        return nullptr;
    return view->viewMode != 0 ? m_viewChunk : m_root;
}

bool ViewCommandDlg::showPage(int32_t /*kind*/)
{
    // The page is built once; later calls ignore the kind and return false.
    if (!m_pages.empty())
        return false;
    ParamEdit* page = newPage(0);
    for (size_t i = 0; i < m_parameters.size();) {
        std::vector<ParamEdit::Pair> row{{m_parameters[i], objectOf(m_parameters[i])}};
        size_t next = i + 1;
        if (m_parameters.size() >= sharedRowsFrom) {
            const std::string key = rowKey(*m_parameters[i]);
            // Only directly following parameters join the row, and i then skips past them: keys A,
            // A, B, A give the rows {A, A}, {B}, {A}.
            for (; next < m_parameters.size() && rowKey(*m_parameters[next]) == key; ++next)
                row.emplace_back(m_parameters[next], objectOf(m_parameters[next]));
        }
        page->addRow(row, false);
        i = next;
    }
    m_pages.push_back({page, ChunkTag::ROOT, StringToken(), nullptr});
    // A second, empty page is listed under the ATTR tag after the parameter page.
    m_pages.push_back({newPage(0), ChunkTag::ATTR, StringToken(), nullptr});
    return true;
}

void ViewCommandDlg::refreshPages()
{
    // Passing no object makes each page reload from the object it already shows.
    for (const PageEntry& entry : m_pages)
        entry.page->load(nullptr, false);
}

QSize ViewCommandDlg::sizeHint() const
{
    // The hint is the contents' own hint plus the frame, with no room for scroll bars because both
    // are off.
    const QSize contents = widget() ? widget()->sizeHint() : QSize();
    return contents + QSize(2 * frameWidth(), 2 * frameWidth());
}

void ViewCommandDlg::attribChange(ParamWidget* widget)
{
    VeskDoc* doc = document();
    if (!doc || !widget)
        return;
    const ParamValues values = widget->values();
    Chunk* object = const_cast<Chunk*>(widget->object());
    // Only root settings get an undo record; changes to the view's chunk are still saved, so
    // cancel() can restore them.
    UndoAttrib* undo = object && object == m_root ? new UndoAttrib : nullptr;
    // beginEdit and endEdit bracket every change, even one whose widget has no object.
    doc->beginEdit(EditType(EditType::immediate | EditType::attributes, object ? object->tag() : 0, object));
    if (object) {
        Saved& saved = m_saved[object];
        saved.chunk = object;
        for (const auto& [name, text] : values.strings) {
            // try_emplace keeps the value from before the dialog first changed this attribute, so
            // cancel restores the original however many edits came in between.
            saved.strings.try_emplace(name.id(), object->getStringAttr(name));
            if (undo)
                undo->recordString(object, name);
            object->setStringAttr(name, StringToken(text), true);
        }
        for (const auto& [name, value] : values.numbers) {
            saved.numbers.try_emplace(name.id(), object->getNumberAttr(name));
            if (undo)
                undo->recordNumber(object, name);
            object->setNumberAttr(name, value, true);
        }
    }
    if (undo)
        doc->addUndo(undo);
    doc->endEdit(this);
}

void ViewCommandDlg::cancel()
{
    VeskDoc* doc = document();
    if (doc) {
        auto* undo = new UndoAttrib;
        doc->beginEdit(EditType(EditType::attributes, m_root));
        for (const auto& [key, saved] : m_saved) {
            Chunk* chunk = saved.chunk;
            // Only root values are recorded for undo, so undoing the cancel brings back the root
            // edits but not those of the view's chunk.
            const bool undoable = chunk == m_root;
            for (const auto& [name, value] : saved.strings) {
                if (undoable)
                    undo->recordString(chunk, StringToken::fromId(name));
                chunk->setStringAttr(StringToken::fromId(name), value, true);
            }
            for (const auto& [name, value] : saved.numbers) {
                if (undoable)
                    undo->recordNumber(chunk, StringToken::fromId(name));
                chunk->setNumberAttr(StringToken::fromId(name), value, true);
            }
        }
        // The undo record is added even when nothing was saved.
        doc->addUndo(undo);
        doc->endEdit(this);
    }
    // cancelled() is emitted even when there is no document.
    emit cancelled();
}
