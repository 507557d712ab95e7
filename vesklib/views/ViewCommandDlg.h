#pragma once

#include "vesklib/views/AttribView.h"

#include <map>
#include <vector>

class Command;

// The page of a view command's settings inside its dialog. Edits take effect
// at once: settings kept in the document's root chunk are undoable, those of
// the view's own parameter chunk are not. cancel() puts back every value the
// dialog changed, then emits cancelled().
class ViewCommandDlg : public AttribView {
    Q_OBJECT
public:
    ViewCommandDlg(QWidget* parent, ActiveThing* owner, VeskDoc* document, Command* command,
                   std::vector<LumParameter*> parameters, RootChunk* root, Chunk* viewChunk);

    Command* command() const { return m_command; }
    const std::vector<LumParameter*>& parameters() const { return m_parameters; }

    bool showPage(int32_t kind) override;
    void refreshPages() override;
    void clearPages() override {}
    bool compactPages() const override { return false; }
    bool followsDocumentPath() const override { return false; }
    void restoreSettings(int) override {}
    void storeSettings(int) override {}
    QSize sizeHint() const override;

    // The text before which parameters of a long command share a row.
    static std::string rowKey(const LumParameter& parameter);

public slots:
    void attribChange(ParamWidget* widget) override;
    void cancel();

signals:
    void cancelled();

private:
    // The first value of each attribute the dialog changed. The chunks are
    // the document's root and the view's own chunk, which outlive the dialog
    // (the view chunk is part of its handler and must not be counted).
    struct Saved {
        Chunk* chunk = nullptr;
        std::map<int32_t, StringToken> strings; // by name id
        std::map<int32_t, float> numbers;
    };

    Chunk* objectOf(LumParameter* parameter) const;

    Command* m_command;
    std::vector<LumParameter*> m_parameters;
    Chunk* m_viewChunk;
    std::map<const Chunk*, Saved> m_saved;
};
