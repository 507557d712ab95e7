/*
 * Keeps a scroll area of ParamEdit pages in step with the selection. The page sets are a node page
 * plus a file page, a single page for file, face, edge or root, or a material page followed by one
 * page per texture box. update() feeds document edits to applyEdit, which picks the page set for
 * the selection kind, rebuilds it only when a kind, key or object differs, and reloads the values.
 * Edits that arrive while pages are changing are merged into m_heldEdit and replayed afterwards.
 * Widget changes come back through attribChange, which opens a document edit with undo and writes
 * either the widget's own chunk or every chunk its page covers.
 */
#include "vesklib/views/AttribView.h"

#include "vesklib/commands/CommandState.h"
#include "vesklib/commands/FrameworkCommands.h"
#include "vesklib/docs/ActiveProxy.h"
#include "vesklib/docs/LumDoc.h"
#include "vesklib/docs/UndoFilename.h"
#include "vesklib/docs/VeskDoc.h"
#include "vesklib/plugins/PluginRegistry.h"
#include "vesklib/views/AttribSelection.h"
#include "vesklib/views/ParamEdit.h"
#include "vesklib/views/TextureTypeRegistry.h"
#include "vesklib/views/TypedFilenameParameter.h"
#include "vesklib/views/UndoAttrib.h"

#include "scene/chunks/FileChunk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/TBoxChunk.h"
#include "scene/chunks/TexChunk.h"
#include "scene/chunks/ToolChunk.h"
#include "scene/lum/LumParameter.h"
#include "scene/model/ChunkTag.h"
#include "scene/model/IteratorCondition.h"
#include "scene/model/KidWalk.h"
#include "scene/model/RootChunk.h"

#include "pixelgrove/image.h"

#include "veskrender/render/RendererRegistry.h"
#include "veskrender/shader/Shader.h"
#include "veskrender/shader/ShaderRegistry.h"

#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <utility>

namespace {

// Kinds without a word get null. loadPage then returns a count of 0, so such a page stays hidden.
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
    // Each old value is recorded before it is overwritten, so undo restores the value the chunk
    // had before this edit. Strings are written before numbers.
    for (const auto& [name, text] : values.strings) {
        undo->recordString(chunk, name);
        chunk->setStringAttr(name, StringToken(text), true);
    }
    for (const auto& [name, value] : values.numbers) {
        undo->recordNumber(chunk, name);
        chunk->setNumberAttr(name, value, true);
    }
}

// The kind the device texture of the chunk is made as: 0 texture, 1 cube
// map, 2 volume.
int deviceTextureKind(const TexChunk* texture)
{
    if (!texture)
        return 0;
    // The cube map mark is tested first, so a texture carrying both marks counts as a cube map.
    if (texture->getStringAttr(tokPrivCubemap).id() != 0)
        return 1;
    if (texture->getStringAttr(tokPrivVolume).id() != 0)
        return 2;
    return 0;
}

const char* textureKindName(int kind)
{
    switch (kind) {
    case 1: return "cubemap";
    case 2: return "volume";
    default: return "texture";
    }
}

// The one selected, visible material of the root; null for none or several.
MatChunk* selectedMaterial(RootChunk* root)
{
    MatChunk* found = nullptr;
    int count = 0;
    forEachKid<MatChunk>(root, [&](MatChunk* material) {
        found = material;
        ++count;
    }, selectedCondition);
    // Two selected materials give count 2 and a null result, and showMaterialPage then clears the
    // pages.
    return count == 1 ? found : nullptr;
}

// The registered shader the material names; null for none.
const Shader* materialShader(const MatChunk* material)
{
    return material ? findShader(material->getStringAttr(tokShader).id()) : nullptr;
}

// The parameters a material sets for its shader: those of source kind 1
// ("mappable") that carry a descriptor.
std::vector<LumParameter*> materialParameters(const Shader* shader)
{
    constexpr int mappableSource = 1;
    std::vector<LumParameter*> parameters;
    if (!shader)
        return parameters;
    for (const ShaderParameter& parameter : shader->parameters)
        if (parameter.sourceKind == mappableSource && parameter.parameter)
            parameters.push_back(parameter.parameter);
    return parameters;
}

StringToken textureType(TexChunk* texture)
{
    if (!texture)
        return StringToken();
    const StringToken type = texture->getStringAttr(StringToken("type"));
    // A texture with no type reads as "default", which is always the first choice that
    // rebuildAttribChoices lists.
    return type.id() != 0 ? type : StringToken("default");
}

// Every attributes view alive, for the shader registry's retiring hook.
std::vector<AttribView*>& liveViews()
{
    static std::vector<AttribView*> views;
    return views;
}

void dropShaderPagesOfEveryView()
{
    // A view's edits reach other views: each is asked only while it lives.
    const std::vector<AttribView*> views = liveViews();
    for (AttribView* const view : views)
        if (std::find(liveViews().begin(), liveViews().end(), view) != liveViews().end())
            view->dropShaderPages();
}

} // namespace

EnumLumParameter& shaderChoiceParameter()
{
    // One choice list is shared by every view; rebuildAttribChoices fills it.
    static EnumLumParameter parameter(StringToken("shader"), nullptr, StringToken(), "");
    return parameter;
}

EnumLumParameter& textureTypeParameter()
{
    static EnumLumParameter parameter(StringToken("type"), nullptr, StringToken(), "");
    return parameter;
}

// Only shaders with the mappable define are offered, grouped ones as "group/name". Texture types
// always start with "default", then the other names sorted: registered "water", "default", "brick"
// become default, brick, water.
void rebuildAttribChoices()
{
    std::vector<StringToken>& shaders = shaderChoiceParameter().choices;
    shaders.clear();
    for (const Shader* shader : listShaders()) {
        if (shader->defines.get(tokMappable) == 0)
            continue;
        const StringToken name = StringToken::fromId(shader->name);
        const StringToken group = StringToken::fromId(shader->defines.get(tokGroup));
        if (group.id() == 0)
            shaders.push_back(name);
        else
            shaders.emplace_back(group.text() + "/" + name.text());
    }
    std::vector<StringToken>& types = textureTypeParameter().choices;
    types.clear();
    types.emplace_back("default");
    std::vector<std::string> names = registeredTextureTypeNames();
    names.erase(std::remove(names.begin(), names.end(), "default"), names.end());
    std::stable_sort(names.begin(), names.end());
    for (const std::string& name : names)
        types.emplace_back(name);
}

// (1, "node") gives "1 node"; (3, "face") gives "3 faces"; (0, "edge") gives "0 edges".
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
    // The shared choices are built here only while either list is empty, as for the first view
    // made.
    if (shaderChoiceParameter().choices.empty() || textureTypeParameter().choices.empty())
        rebuildAttribChoices();
    // Every view joins the live list and the retiring hook is set to the drop-all function, so a
    // shader reload reaches each open view.
    liveViews().push_back(this);
    setShadersRetiringHook(dropShaderPagesOfEveryView);
}

AttribView::~AttribView()
{
    // Leaving the live list first keeps the shader hook from calling into this view while it is
    // torn down.
    std::erase(liveViews(), this);
    // The pages go while this view is whole: an editor in the middle of a
    // gesture closes it on the way out. Whatever is still open is this view's
    // own edit, closed here so the document's later edits count again.
    m_closing = true;
    clearPages(); // retires the shown pages
    clearPages(); // and deletes them
    // m_locks counts edits opened by editLock(true) and not yet closed. Each is ended so the
    // document is not left with an edit this view opened.
    while (m_locks > 0) {
        --m_locks;
        if (VeskDoc* const doc = document())
            doc->endEdit(this);
    }
}

void AttribView::update(const EditType& edit, void* /*sender*/)
{
    if (m_closing)
        return;
    // Re-entry guard. An edit raised while pages change, such as an editor closing its edit during
    // clearPages, is merged and replayed by the loop until nothing is held.
    if (m_changingPages) {
        mergeEdit(m_heldEdit, edit);
        return;
    }
    m_changingPages = true;
    applyEdit(edit);
    while (m_heldEdit.flags != 0)
        applyEdit(std::exchange(m_heldEdit, EditType()));
    m_changingPages = false;
}

void AttribView::dropShaderPages()
{
    if (m_closing || (m_pages.empty() && m_spare.empty()))
        return;
    // Shaders reload from the background tick, which never runs under an
    // editor's own handler (not while a modal dialog, a popup or a mouse
    // button is down), so the pages can go at once.
    const bool changing = std::exchange(m_changingPages, true);
    clearPages(); // hides them: a focused editor commits its typed value
    clearPages(); // deletes them
    m_changingPages = changing;
    // A full reload, merged with any held edit, is passed to documentChanged so the pages are
    // built again for the reloaded shaders.
    EditType rebuild(EditType::fullReload, 0, nullptr);
    mergeEdit(rebuild, std::exchange(m_heldEdit, EditType()));
    documentChanged(rebuild, this);
}

void AttribView::applyEdit(const EditType& edit)
{
    // A selection edit with type 0 keeps the kind remembered before.
    if ((edit.flags & EditType::selection) && edit.type != 0)
        m_selectionType = edit.type;
    if (edit.flags & EditType::fullReload)
        clearPages();
    bool filePages = false;
    for (const PageEntry& entry : m_pages)
        filePages = filePages || entry.kind == ChunkTag::TEX || entry.kind == ChunkTag::FILE;
    // The mask is wider while a file or texture page is shown: 0xF7 has every bit of 0xB7 plus one
    // more. Edits with only that bit still reach those pages.
    const int mask = filePages ? 0xF7 : 0xB7;
    if (!(edit.flags & mask))
        return;
    // In mode 2 a face selection shows the edge page instead.
    const bool edgeMode = document() && document()->mode() == 2;
    // A scene document knows its selection kind even when this view was made
    // after the selection edit.
    const auto* const scene = dynamic_cast<const LumDoc*>(document());
    // A scene document's own selection kind wins over the one remembered from edits.
    int32_t kind = scene ? scene->selectionType() : m_selectionType;
    if (kind == ChunkTag::FACE && edgeMode)
        kind = ChunkTag::EDGE;
    // Values reload when the page set was rebuilt, the edit is about nodes or has no type, or a
    // shown page's kind matches the edit. In edge mode a face edit also reloads the edge page.
    bool refresh = showPage(kind) || edit.type == ChunkTag::NODE || edit.type == 0;
    for (const PageEntry& entry : m_pages)
        refresh = refresh || entry.kind == edit.type ||
                  (entry.kind == ChunkTag::EDGE && edit.type == ChunkTag::FACE && edgeMode);
    if (refresh)
        refreshPages();
    // The show functions hide the box while they swap pages. It is shown again once the values are
    // loaded.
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
    case ChunkTag::MAT:
        return showMaterialPage();
    default:
        clearPages();
        return false;
    }
}

bool AttribView::showChunkPage(int32_t kind)
{
    // The same single page is kept and false is returned, so only the edit type decides whether
    // values reload.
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
    const PluginRegistry& plugins = pluginRegistry();
    std::string file = fileOfSelectedNodes(m_root);
    // A file name with no instance rows registered is cleared, so its key is the same as for mixed
    // or missing files.
    const auto instance = plugins.instanceParameters.find(file);
    if (instance == plugins.instanceParameters.end())
        file.clear();
    const std::string mesh = allNodesHaveFaces(m_root) ? "mesh" : "";
    // The two pages are kept while the node page's mesh key and the file page's file name are both
    // unchanged.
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
    // Flags 6 set bits 2 and 4, so for files listed in noDefaultInstanceFiles the renderer and
    // plug-in rows are skipped and only the instance rows remain.
    addParamRows(filePage, ChunkTag::FILE, nullptr,
                 file.empty() ? std::vector<LumParameter*>{} : instance->second,
                 !file.empty() && plugins.noDefaultInstanceFiles.count(file) != 0 ? 6 : 0);
    m_pages.push_back({filePage, ChunkTag::FILE, StringToken(file), nullptr});
    return true;
}

bool AttribView::showMaterialPage()
{
    MatChunk* material = selectedMaterial(m_root);
    if (!material) {
        clearPages();
        return false;
    }
    bool rebuilt = false;
    const StringToken shader = material->getStringAttr(StringToken("shader"));
    // The material page is rebuilt when it is missing or when the material or its shader name
    // changed.
    if (m_pages.empty() || m_pages[0].kind != ChunkTag::MAT || m_pages[0].key != shader ||
        m_pages[0].object != material) {
        m_box->hide();
        clearPages();
        ParamEdit* page = newPage(0);
        page->addRow({{&shaderChoiceParameter(), material}}, false);
        addParamRows(page, ChunkTag::MAT, material, materialParameters(materialShader(material)), 0);
        m_pages.push_back({page, ChunkTag::MAT, shader, material});
        rebuilt = true;
    }
    const auto& boxes = material->textureBoxes();
    size_t next = 1;
    // Page i+1 belongs to box i. A matching page is kept; the first mismatch retires it and every
    // page after it, so the later boxes are built anew. With boxes A, B, C and B changed, page 1
    // is kept and pages 2 and 3 are rebuilt.
    for (size_t i = 0; i < boxes.size(); ++i, ++next) {
        TexChunk* texture = boxes[i] ? boxes[i]->texture() : nullptr;
        const StringToken type = textureType(texture);
        if (next < m_pages.size() && m_pages[next].kind == ChunkTag::TEX && m_pages[next].key == type &&
            m_pages[next].object == texture)
            continue;
        m_box->hide();
        retirePagesFrom(next);
        // The last texture page gets stretch 1 and takes the remaining height.
        ParamEdit* page = newPage(i + 1 == boxes.size() ? 1 : 0);
        // An empty box still gets a page, with no object and no rows. loadPage gets no word for
        // TEX and a count of 0 for it, so the page stays hidden.
        if (texture) {
            page->addRow({{&texFilenameParameter(), texture}}, false);
            page->addRow({{&textureTypeParameter(), texture}}, false);
            const std::vector<LumParameter*>* typeRows = textureTypeParameters(type.text());
            addParamRows(page, ChunkTag::TEX, texture, typeRows ? *typeRows : std::vector<LumParameter*>{}, 1);
        }
        m_pages.push_back({page, ChunkTag::TEX, type, texture});
        rebuilt = true;
    }
    // Drops pages left over when the material now has fewer boxes than before.
    retirePagesFrom(next);
    return rebuilt;
}

// Retired pages are hidden and parked in m_spare. The next clearPages deletes them.
void AttribView::retirePagesFrom(size_t position)
{
    for (size_t i = position; i < m_pages.size(); ++i) {
        m_pages[i].page->hide();
        m_spare.push_back(m_pages[i].page);
    }
    if (position < m_pages.size())
        m_pages.resize(position);
}

QString AttribView::textureTitle(MatChunk* material, size_t position, TexChunk* texture)
{
    QString text;
    const Shader* const shader = materialShader(material);
    // position is the texture's index in the shader's list. A box beyond that list is titled
    // "unwanted texture" in red.
    if (shader && position < shader->textures.size()) {
        const ShaderTexture& input = shader->textures[position];
        const int kind = deviceTextureKind(texture);
        if (kind != input.type)
            text += QString("<font color=red>Error: %1 should be %2</font><br><br>")
                        .arg(textureKindName(kind), textureKindName(input.type));
        text += QString::fromStdString(StringToken::textOf(input.name));
    } else {
        text += "<font color=red>unwanted texture";
    }
    // Closes the bold that refreshPages opens with its "<b>" prefix, so only the texture's name is
    // bold.
    text += "</b> - ";
    // Image (0, 0) is read only when the texture has at least one face and one layer; otherwise
    // the title ends in "missing texture".
    Image* image = texture && texture->faceCount() > 0 && texture->layerCount(0) > 0 ? texture->image(0, 0) : nullptr;
    if (!image)
        return text + "missing texture";
    // A 256x256 texture with 6 faces and 9 mips reads "256x256x6, 9 mips".
    text += QString::asprintf("%dx%d", image->width, image->height);
    if (texture->faceCount() > 1)
        text += QString::asprintf("x%d", texture->faceCount());
    if (texture->layerCount(0) > 1)
        text += QString::asprintf(", %d mips", texture->layerCount(0));
    const int type = image->type();
    // The type is range-checked before it indexes imageTypeNames.
    if (type >= 0 && type < IMAGE_TYPE_COUNT)
        text += QString(", ") + imageTypeNames[type];
    // The buffer is zero-filled, so a format left unwritten reads as empty and is not appended.
    char format[256] = {};
    image->getFormat(format);
    if (format[0])
        text += QString(" ") + format;
    return text;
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
            // A plug-in name without a parameter leaves a null entry.
            if (!parameter)
                continue;
            const StringToken rowKey = parameter->group.id() != 0 ? parameter->group : parameter->name;
            rows[rowKey.id()][parameter->name.id()] = parameter;
        }
    };
    // Sources are gathered as renderers, then plug-ins, then extra, so extra rows win over both.
    // Flag 2 skips the renderers and flag 4 skips the plug-ins.
    if (!(flags & 2)) {
        for (const Renderer* renderer : registeredRenderers()) {
            const auto found = renderer->attribParameters.find(kind);
            if (found != renderer->attribParameters.end())
                gather(found->second);
        }
    }
    if (!(flags & 4)) {
        const auto& plugins = pluginRegistry().typeParameters;
        const auto found = plugins.find(kind);
        if (found != plugins.end())
            gather(found->second);
    }
    gather(extra);
    for (const auto& [rowKey, members] : rows) {
        std::vector<ParamEdit::Pair> pairs;
        // The parameter whose name is the row key leads its row. The other members follow in id
        // order.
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
    // A page's editors may close an edit as they go, which reaches update.
    const std::vector<ParamEdit*> retired = std::move(m_spare);
    m_spare.clear();
    for (ParamEdit* spare : retired)
        delete spare;
    // Shown pages are only hidden here. It takes a second call to delete them, which is why
    // callers call clearPages twice.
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
    // The file page of the node page set is never first, so its walk goes through the selected
    // nodes. A lone file page walks the root's selected files.
    const bool nodePage = !isFirstPage(&entry);
    forEachPageChunk(m_root, entry.kind, nodePage, [&](Chunk* chunk) {
        // The second argument is false for the first chunk and true for each chunk after it.
        entry.page->load(chunk, count > 0);
        ++count;
        last = chunk;
    });
    // Attributes are shown only in advanced mode and only when exactly one chunk is covered.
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
    if (entry.kind != ChunkTag::MAT && entry.kind != ChunkTag::TEX)
        return {0, QString()};
    entry.page->showAttributes(m_advanced ? entry.object : nullptr);
    if (entry.kind == ChunkTag::MAT)
        return {1, QStringLiteral("material")};
    // Finds this entry's index minus one, which is its box index. For m_pages[3] the position is
    // 2.
    size_t position = 0;
    while (position + 1 < m_pages.size() && &m_pages[position + 1] != &entry)
        ++position;
    return {1, textureTitle(dynamic_cast<MatChunk*>(m_pages.front().object), position,
                            dynamic_cast<TexChunk*>(entry.object))};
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
    // Relative file names resolve against the scene root's file name, and only when the view
    // follows the document path.
    auto* const scene = followsDocumentPath() ? dynamic_cast<LumDoc*>(document()) : nullptr;
    const std::string base = scene && scene->root() ? scene->root()->filename() : std::string();
    auto* page = new ParamEdit(m_box, compactPages(), base);
    m_boxLayout->addWidget(page, stretch);
    connect(page, &ParamEdit::change, this, &AttribView::attribChange);
    connect(page, &ParamEdit::editing, this, &AttribView::editLock);
    // Relative file names follow the scene when it is saved elsewhere.
    if (scene)
        connect(scene, &LumDoc::lumFilename, page, &ParamEdit::setBaseFilename);
    return page;
}

const AttribView::PageEntry* AttribView::pageOf(const ParamWidget* widget) const
{
    // A widget belongs to a page when the page owns it or when it is one of the page's editors.
    for (const PageEntry& entry : m_pages) {
        if (widget->owner() == entry.page)
            return &entry;
        for (const ParamWidget* editor : entry.page->editors())
            if (editor == widget)
                return &entry;
    }
    return nullptr;
}

// The first page is the node page in the node set, and the only page in a chunk set.
bool AttribView::isFirstPage(const PageEntry* entry) const { return !m_pages.empty() && entry == &m_pages.front(); }

void AttribView::applyFilename(ParamWidget* widget, const std::string& name)
{
    VeskDoc* doc = document();
    bool begun = false;
    // The first real rename opens one document edit tagged by that chunk, and later renames share
    // it. Chunks already carrying the name add no undo.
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
                // The change count is bumped only for a file whose name actually changed.
                if (!before)
                    file->bumpChangeCount();
            }
        });
    }
    // With no rename nothing was begun, so committing an unchanged name adds no undo step.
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
    // File name rows take the applyFilename path with UndoFilename instead of UndoAttrib.
    if (parameter == &texFilenameParameter() || parameter == &fileFilenameParameter()) {
        if (!values.strings.empty())
            applyFilename(widget, values.strings.front().second);
        return;
    }
    auto* undo = new UndoAttrib;
    // A widget tied to a chunk, such as a material or texture row, writes only that chunk. An
    // object-less widget writes every chunk its page covers.
    if (Chunk* object = const_cast<Chunk*>(widget->object())) {
        doc->beginEdit(EditType(EditType::immediate | EditType::attributes, object->tag(), object));
        applyValues(object, values, undo);
    } else {
        const PageEntry* entry = pageOf(widget);
        // The edit's kind is 0 when the widget is on no page.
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

void AttribView::paintEvent(QPaintEvent* event)
{
    flushUpdate();
    QScrollArea::paintEvent(event);
}

void AttribView::showEvent(QShowEvent* event)
{
    flushUpdate();
    QScrollArea::showEvent(event);
}

void AttribView::restoreSettings(int index)
{
    auto* lumDoc = dynamic_cast<LumDoc*>(document());
    ToolChunk* settings = lumDoc ? lumDoc->numberedSettingsChunk("AttribView", index, false) : nullptr;
    if (settings)
        m_advanced = settings->getStringAttr(StringToken("advanced")).id() != 0;
}

void AttribView::storeSettings(int index)
{
    auto* lumDoc = dynamic_cast<LumDoc*>(document());
    ToolChunk* settings = lumDoc ? lumDoc->numberedSettingsChunk("AttribView", index, true) : nullptr;
    if (settings)
        settings->setStringAttr(StringToken("advanced"), m_advanced ? StringToken("true") : StringToken(), false);
}

void AttribView::advancedState(CommandState* state)
{
    state->enabled = true;
    state->checked = m_advanced ? 1 : 0;
}

void AttribView::advancedCommand()
{
    // The toggle is followed by a full reload, so the pages are rebuilt with attributes shown or
    // hidden.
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
