#include "vesklib/views/AttribView.h"

#include "vesklib/commands/CommandState.h"
#include "vesklib/commands/FrameworkCommands.h"
#include "vesklib/docs/ActiveProxy.h"
#include "vesklib/docs/UndoFilename.h"
#include "vesklib/docs/VeskDoc.h"
#include "vesklib/views/AttribRegistry.h"
#include "vesklib/views/AttribSelection.h"
#include "vesklib/views/ParamEdit.h"
#include "vesklib/views/TypedFilenameParameter.h"
#include "vesklib/views/UndoAttrib.h"

#include "scene/chunks/FileChunk.h"
#include "scene/chunks/TexChunk.h"
#include "scene/lum/LumParameter.h"
#include "scene/model/ChunkTag.h"
#include "scene/model/RootChunk.h"

#include <QVBoxLayout>

#include <map>

namespace {

const char* kindWord(int32_t kind)
{
    switch (kind) {
    case ChunkTag::EDGE: return "edge";
    case ChunkTag::FACE: return "face";
    case ChunkTag::FILE: return "file";
    case ChunkTag::NODE: return "node";
    case ChunkTag::ROOT: return "root";
    default: return nullptr;
    }
}

// Writes the values into one chunk, remembering the old ones first.
void applyValues(Chunk* chunk, const ParamValues& values, UndoAttrib* undo)
{
    for (const auto& [name, text] : values.strings) {
        undo->recordString(chunk, name);
        chunk->setStringAttr(name, StringToken(text), true);
    }
    for (const auto& [name, value] : values.numbers) {
        undo->recordNumber(chunk, name);
        chunk->setNumberAttr(name, value, true);
    }
}

} // namespace

QString pageCountTitle(int count, const char* word)
{
    return QString::asprintf("%d %s%s", count, word, count == 1 ? "" : "s");
}

AttribView::AttribView(QWidget* parent, ActiveThing* owner, VeskDoc* document, RootChunk* root)
    : QScrollArea(parent), VeskView(owner, document), m_root(root)
{
    setFrameStyle(QFrame::NoFrame);
    setWidgetResizable(true);
    m_box = new QWidget;
    m_boxLayout = new QVBoxLayout(m_box);
    m_boxLayout->setContentsMargins(0, 0, 0, 0);
    setWidget(m_box);
    m_advancedProxy = new ActiveProxy(FrameworkCommands::allAttributes(), this, &AttribView::advancedCommand,
                                      &AttribView::advancedState);
}

AttribView::~AttribView() = default;

void AttribView::update(const EditType& edit, void* /*sender*/)
{
    if ((edit.flags & EditType::selection) && edit.type != 0)
        m_selectionType = edit.type;
    if (edit.flags & EditType::fullReload)
        clearPages();
    bool filePages = false;
    for (const PageEntry& entry : m_pages)
        filePages = filePages || entry.kind == ChunkTag::TEX || entry.kind == ChunkTag::FILE;
    const int mask = filePages ? 0xF7 : 0xB7;
    if (!(edit.flags & mask))
        return;
    const bool edgeMode = document() && document()->mode() == 2;
    int32_t kind = m_selectionType;
    if (kind == ChunkTag::FACE && edgeMode)
        kind = ChunkTag::EDGE;
    bool refresh = showPage(kind) || edit.type == ChunkTag::NODE || edit.type == 0;
    for (const PageEntry& entry : m_pages)
        refresh = refresh || entry.kind == edit.type ||
                  (entry.kind == ChunkTag::EDGE && edit.type == ChunkTag::FACE && edgeMode);
    if (refresh)
        refreshPages();
    m_box->show();
}

bool AttribView::showPage(int32_t kind)
{
    switch (kind) {
    case ChunkTag::NODE:
        return showNodePage();
    case ChunkTag::FILE:
    case ChunkTag::FACE:
    case ChunkTag::EDGE:
    case ChunkTag::ROOT:
        return showChunkPage(kind);
    default:
        clearPages();
        return false;
    }
}

bool AttribView::showChunkPage(int32_t kind)
{
    if (m_pages.size() == 1 && m_pages[0].kind == kind)
        return false;
    m_box->hide();
    clearPages();
    ParamEdit* page = newPage(0);
    addParamRows(page, kind, nullptr, {}, 0);
    m_pages.push_back({page, kind, StringToken(), nullptr});
    return true;
}

bool AttribView::showNodePage()
{
    std::string file = fileOfSelectedNodes(m_root);
    if (!instanceParameters(file))
        file.clear();
    const std::string mesh = allNodesHaveFaces(m_root) ? "mesh" : "";
    if (m_pages.size() == 2 && m_pages[0].kind == ChunkTag::NODE && m_pages[0].key == StringToken(mesh) &&
        m_pages[1].kind == ChunkTag::FILE && m_pages[1].key == StringToken(file))
        return false;
    m_box->hide();
    clearPages();
    ParamEdit* nodePage = newPage(0);
    addParamRows(nodePage, ChunkTag::NODE, nullptr, {}, 0);
    if (!mesh.empty())
        addParamRows(nodePage, meshKind, nullptr, {}, 0);
    m_pages.push_back({nodePage, ChunkTag::NODE, StringToken(mesh), nullptr});
    ParamEdit* filePage = newPage(1);
    const std::vector<LumParameter*>* instance = instanceParameters(file);
    addParamRows(filePage, ChunkTag::FILE, nullptr, instance ? *instance : std::vector<LumParameter*>{},
                 !file.empty() && instanceHasNoDefaults(file) ? 6 : 0);
    m_pages.push_back({filePage, ChunkTag::FILE, StringToken(file), nullptr});
    return true;
}

void AttribView::addParamRows(ParamEdit* page, int32_t kind, Chunk* object, const std::vector<LumParameter*>& extra,
                              int flags)
{
    if (kind == ChunkTag::FILE)
        page->addRow({{&fileFilenameParameter(), nullptr}}, false);
    // Row key (group, else name) -> name -> parameter; later sources override.
    std::map<int32_t, std::map<int32_t, LumParameter*>> rows;
    auto gather = [&](const std::vector<LumParameter*>& list) {
        for (LumParameter* parameter : list) {
            const StringToken rowKey = parameter->group.id() != 0 ? parameter->group : parameter->name;
            rows[rowKey.id()][parameter->name.id()] = parameter;
        }
    };
    if (!(flags & 2))
        gather(attribParameters(kind, AttribSource::renderer));
    if (!(flags & 4))
        gather(attribParameters(kind, AttribSource::plugin));
    gather(extra);
    for (const auto& [rowKey, members] : rows) {
        std::vector<ParamEdit::Pair> pairs;
        auto lead = members.find(rowKey);
        if (lead != members.end())
            pairs.emplace_back(lead->second, object);
        for (const auto& [name, parameter] : members)
            if (name != rowKey)
                pairs.emplace_back(parameter, object);
        page->addRow(pairs, (flags & 1) != 0);
    }
}

void AttribView::clearPages()
{
    for (ParamEdit* spare : m_spare)
        delete spare;
    m_spare.clear();
    for (PageEntry& entry : m_pages) {
        entry.page->hide();
        m_spare.push_back(entry.page);
    }
    m_pages.clear();
}

int AttribView::loadSelection(const PageEntry& entry)
{
    int count = 0;
    const Chunk* last = nullptr;
    const bool nodePage = !isFirstPage(&entry);
    forEachPageChunk(m_root, entry.kind, nodePage, [&](Chunk* chunk) {
        entry.page->load(chunk, count > 0);
        ++count;
        last = chunk;
    });
    entry.page->showAttributes(m_advanced && count == 1 ? last : nullptr);
    return count;
}

std::pair<int, QString> AttribView::loadPage(const PageEntry& entry)
{
    if (!entry.object) {
        const char* word = kindWord(entry.kind);
        if (!word)
            return {0, QString()};
        const int count = loadSelection(entry);
        return {count, pageCountTitle(count, word)};
    }
    entry.page->load(entry.object, false);
    return {0, QString()};
}

void AttribView::refreshPages()
{
    for (const PageEntry& entry : m_pages) {
        const auto [count, title] = loadPage(entry);
        if (count > 0) {
            entry.page->setTitle("<b>" + title);
            entry.page->show();
        } else {
            entry.page->hide();
        }
    }
}

ParamEdit* AttribView::newPage(int stretch)
{
    auto* page = new ParamEdit(m_box, compactPages(), std::string());
    m_boxLayout->addWidget(page, stretch);
    connect(page, &ParamEdit::change, this, &AttribView::attribChange);
    connect(page, &ParamEdit::editing, this, &AttribView::editLock);
    return page;
}

const AttribView::PageEntry* AttribView::pageOf(const ParamWidget* widget) const
{
    for (const PageEntry& entry : m_pages) {
        if (widget->owner() == entry.page)
            return &entry;
        for (const ParamWidget* editor : entry.page->editors())
            if (editor == widget)
                return &entry;
    }
    return nullptr;
}

bool AttribView::isFirstPage(const PageEntry* entry) const { return !m_pages.empty() && entry == &m_pages.front(); }

void AttribView::applyFilename(ParamWidget* widget, const std::string& name)
{
    VeskDoc* doc = document();
    bool begun = false;
    auto rename = [&](auto* chunk, int32_t tag) {
        if (chunk->filename() == name)
            return;
        if (!begun) {
            doc->beginEdit(EditType(EditType::fileName, tag, chunk));
            begun = true;
        }
        doc->addUndo(new UndoFilename<std::remove_pointer_t<decltype(chunk)>>(chunk));
        chunk->setFilename(name);
    };
    if (widget->parameter() == &texFilenameParameter()) {
        if (auto* texture = dynamic_cast<TexChunk*>(const_cast<Chunk*>(widget->object())))
            rename(texture, ChunkTag::TEX);
    } else {
        const PageEntry* entry = pageOf(widget);
        const bool nodePage = entry && !isFirstPage(entry);
        forEachPageChunk(m_root, ChunkTag::FILE, nodePage, [&](Chunk* chunk) {
            if (auto* file = dynamic_cast<FileChunk*>(chunk)) {
                const bool before = file->filename() == name;
                rename(file, ChunkTag::FILE);
                if (!before)
                    file->bumpChangeCount();
            }
        });
    }
    if (begun)
        doc->endEdit(this);
}

void AttribView::attribChange(ParamWidget* widget)
{
    VeskDoc* doc = document();
    if (!doc || !widget)
        return;
    const ParamValues values = widget->values();
    LumParameter* parameter = widget->parameter();
    if (parameter == &texFilenameParameter() || parameter == &fileFilenameParameter()) {
        if (!values.strings.empty())
            applyFilename(widget, values.strings.front().second);
        return;
    }
    auto* undo = new UndoAttrib;
    if (Chunk* object = const_cast<Chunk*>(widget->object())) {
        doc->beginEdit(EditType(EditType::immediate | EditType::attributes, object->tag(), object));
        applyValues(object, values, undo);
    } else {
        const PageEntry* entry = pageOf(widget);
        doc->beginEdit(EditType(EditType::immediate | EditType::attributes, entry ? entry->kind : 0, nullptr));
        applyChange(widget, values, undo);
    }
    doc->addUndo(undo);
    doc->endEdit(this);
}

void AttribView::applyChange(ParamWidget* widget, const ParamValues& values, UndoAttrib* undo)
{
    const PageEntry* entry = pageOf(widget);
    if (!entry)
        return;
    forEachPageChunk(m_root, entry->kind, !isFirstPage(entry),
                     [&](Chunk* chunk) { applyValues(chunk, values, undo); });
}

void AttribView::advancedState(CommandState* state)
{
    state->enabled = true;
    state->checked = m_advanced ? 1 : 0;
}

void AttribView::advancedCommand()
{
    m_advanced = !m_advanced;
    update(EditType(EditType::fullReload, 0, nullptr), this);
}

void AttribView::editLock(bool on)
{
    VeskDoc* doc = document();
    if (!doc)
        return;
    // Only an edit this view opened is closed.
    if (on) {
        doc->beginEdit(EditType());
        ++m_locks;
    } else if (m_locks > 0) {
        --m_locks;
        doc->endEdit(this);
    }
}
