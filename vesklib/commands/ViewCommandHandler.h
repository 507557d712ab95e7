#pragma once

#include "scene/base/RefCount.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AttrChunk;
class Chunk;
class Command;
class LumDoc;
class OKDialog;
class VeskView;
class ViewCommand;
struct CommandState;

// Makes the content of a view command's settings dialog in the dialog (the
// owner): the editors of the command's parameters over the document's root
// and the view's chunk. The content may have a slot cancel() that puts the
// values back and then emits cancelled(). The views library installs it.
using ViewCommandDialogFactory =
    std::function<QWidget*(OKDialog* owner, LumDoc* document, ViewCommand* command, Chunk* root, Chunk* viewChunk)>;
void setViewCommandDialogFactory(ViewCommandDialogFactory factory);

// A view's answer to the view commands: while the view is active they read
// and write the document's root (with undo) or the view's own settings
// chunk. The view owns it; it is never shown.
class ViewCommandHandler : public QWidget {
    Q_OBJECT
public:
    ViewCommandHandler(VeskView* view, LumDoc* document);
    ~ViewCommandHandler() override;

    // The view's own settings.
    AttrChunk* chunk() const { return m_chunk.get(); }
    LumDoc* document() const { return m_document; }

public slots:
    void viewState(Command* command, CommandState* state);
    void viewCommand(Command* command);

private:
    void setValue(const ViewCommand& command);
    void openDialog(ViewCommand* command);

    VeskView* m_view;
    QPointer<LumDoc> m_document;
    RefCount<AttrChunk> m_chunk;
};
