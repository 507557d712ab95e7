#pragma once

#include "vesklib/docs/VeskView.h"
#include "vesklib/widgets/ParamWidget.h"

#include "scene/base/StringToken.h"

#include <QScrollArea>

#include <string>
#include <utility>
#include <vector>

class ActiveProxy;
class Chunk;
class EnumLumParameter;
class LumParameter;
class MatChunk;
class ParamEdit;
class RootChunk;
class TexChunk;
class UndoAttrib;
class VeskDoc;
struct CommandState;
class QVBoxLayout;

// The "Attributes" pane: a stack of parameter pages for what is selected in a
// scene document. Pages are rebuilt only when their kind or key changes and
// are reloaded from the selection after each edit; edits go back into every
// covered chunk inside one undoable document edit.
class AttribView : public QScrollArea, public VeskView {
    Q_OBJECT
public:
    struct PageEntry {
        ParamEdit* page = nullptr;
        int32_t kind = 0;
        StringToken key;
        Chunk* object = nullptr;
    };

    AttribView(QWidget* parent, ActiveThing* owner, VeskDoc* document, RootChunk* root);
    ~AttribView() override;

    QPoint mapToGlobal() const override { return QWidget::mapToGlobal(QPoint(0, 0)); }
    bool isShown() const override { return isWidgetShown(this); }
    void update(const EditType& edit, void* sender) override;
    // The "All Attributes" switch, kept in the document's settings chunk
    // "AttribView" and the view's number.
    void restoreSettings(int index) override;
    void storeSettings(int index) override;

    // The kind of the last selection edit this view saw; the page kind of a
    // scene document comes from LumDoc::selectionType instead.
    void setSelectionType(int32_t kind) { m_selectionType = kind; }
    int32_t selectionType() const { return m_selectionType; }
    RootChunk* root() const { return m_root; }
    bool advanced() const { return m_advanced; }
    const std::vector<PageEntry>& pages() const { return m_pages; }

    virtual void applyChange(ParamWidget* widget, const ParamValues& values, UndoAttrib* undo);
    virtual bool showPage(int32_t kind);
    virtual bool showChunkPage(int32_t kind);
    virtual bool showNodePage();
    virtual bool showMaterialPage();
    virtual void addParamRows(ParamEdit* page, int32_t kind, Chunk* object, const std::vector<LumParameter*>& extra,
                              int flags);
    virtual void clearPages();
    virtual void refreshPages();
    virtual std::pair<int, QString> loadPage(const PageEntry& entry);
    virtual ParamEdit* newPage(int stretch);
    virtual bool compactPages() const { return true; }
    virtual bool followsDocumentPath() const { return true; }

    // Loads the chunks a page without object covers; the count loaded.
    int loadSelection(const PageEntry& entry);

    // Before the shader registry deletes shaders: the pages go, as their
    // editors may hold the shaders' parameter descriptors (a value typed into
    // one is committed through it as its page hides), and are built again
    // on the shaders registered now.
    void dropShaderPages();

    // The title of the page of the texture at position among the material's
    // texture boxes: the shader's input, its size, mips and image type.
    static QString textureTitle(MatChunk* material, size_t position, TexChunk* texture);

public slots:
    virtual void attribChange(ParamWidget* widget);
    void advancedState(CommandState* state);
    void advancedCommand();
    void editLock(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // The page that holds the widget; null when none of the view's pages does.
    const PageEntry* pageOf(const ParamWidget* widget) const;
    bool isFirstPage(const PageEntry* entry) const;
    void applyFilename(ParamWidget* widget, const std::string& name);
    // Retires the pages from position on.
    void retirePagesFrom(size_t position);
    // The work of update, without the holding of updates that arrive meanwhile.
    void applyEdit(const EditType& edit);

    QWidget* m_box;
    QVBoxLayout* m_boxLayout;
    RootChunk* m_root;
    std::vector<PageEntry> m_pages;
    std::vector<ParamEdit*> m_spare;
    bool m_advanced = false;
    int32_t m_selectionType = 0;
    int m_locks = 0;
    bool m_closing = false;
    // Set while the pages change. An update that arrives meanwhile (an editor
    // committing as its page hides) is held, then delivered once they are
    // whole, so that it never sees a half-changed page list.
    bool m_changingPages = false;
    EditType m_heldEdit;
    ActiveProxy* m_advancedProxy;
};

// "%d %s%s": the count, the word and "s" unless the count is 1.
QString pageCountTitle(int count, const char* word);

// The material page's "shader" choice: the mappable shaders, "group/name"
// when a shader has a group. The texture pages' "type" choice: "default",
// then the registered texture types. Both are filled by the first view made
// while they are empty, or again by rebuildAttribChoices.
EnumLumParameter& shaderChoiceParameter();
EnumLumParameter& textureTypeParameter();
void rebuildAttribChoices();
