// The view-command dialog: rows of long commands, live edits, and Cancel,
// which puts the view's chunk back without an undo step.
#include "ViewsTestUtil.h"

#include "vesklib/docs/LumDoc.h"
#include "vesklib/views/ParamEdit.h"
#include "vesklib/views/ViewCommandDlg.h"
#include "vesklib/widgets/NumParamWidget.h"

#include "scene/lum/LumParameter.h"
#include "scene/model/AttrChunk.h"

#include <QGridLayout>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ViewNumber = TypedViewParameter<NumLumParameter>;

// Builds a view parameter over a number from 0 to 100 with 2 digits; in these tests mode 1 edits
// the view chunk and mode 0 edits the document root.
std::unique_ptr<ViewNumber> number(const std::string& name, const std::string& label, int mode)
{
    return std::make_unique<ViewNumber>(NumLumParameter(StringToken(name), 0.0f, 100.0f, 2, false, StringToken(), label),
                                        mode, "", "");
}

// Members are destroyed in reverse order, so the dialog goes before the document and owner it was
// given; the constructor calls newDocument before building the dialog, so doc.root() already
// exists.
struct Dialog {
    explicit Dialog(std::vector<LumParameter*> parameters) : viewChunk(new AttrChunk)
    {
        doc.newDocument();
        dialog = std::make_unique<ViewCommandDlg>(nullptr, &owner, &doc, nullptr, parameters, doc.root(),
                                                  viewChunk.get());
    }
    NumParamWidget* field(size_t i) const
    {
        return dynamic_cast<NumParamWidget*>(dialog->pages().at(0).page->editors().at(i));
    }
    // Sets the field's value and calls changed() directly, as a commit would, without any key
    // input.
    void set(size_t i, float value) const
    {
        field(i)->set(value);
        field(i)->changed();
    }
    // Counts undo groups, so a test can tell whether an edit added an undo step.
    int groups() const { return doc.undoStack().groupCount(); }

    TestOwner owner;
    LumDoc doc;
    RefCount<AttrChunk> viewChunk;
    std::unique_ptr<ViewCommandDlg> dialog;
};

// With labels sharing the "Blur" prefix, six commands sit on one grid row after the title (2
// rows), while five get a row each (6 rows).
TEST(ViewCommandDlg, LongCommandsShareRowsByLabelPrefix)
{
    struct Case {
        int count;
        int gridRows; // the title row, then the parameter rows
    } cases[] = {{6, 2}, {5, 6}};
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<ViewNumber>> owned;
        std::vector<LumParameter*> parameters;
        for (int i = 0; i < c.count; ++i) {
            owned.push_back(number("blur_" + std::to_string(i), "Blur: part " + std::to_string(i), 1));
            parameters.push_back(owned.back().get());
        }
        Dialog dialog(parameters);
        ASSERT_EQ(dialog.dialog->pages().size(), 2u);
        EXPECT_EQ(dialog.dialog->pages()[0].page->editors().size(), static_cast<size_t>(c.count));
        EXPECT_EQ(dialog.dialog->pages()[0].page->grid()->rowCount(), c.gridRows) << c.count;
    }
    // Each case pairs a name and label with the expected row key; for example "Blur: fade" keeps
    // the text before the colon, and the empty label of "fade_amount" falls back to "fade".
    struct KeyCase {
        const char* name;
        const char* label;
        const char* key;
    } keys[] = {
        {"fade", "Blur: fade", "Blur"},
        {"fade_amount", "", "fade"},
        {"gauss_curve", "Gauss;", "Gauss;gauss"},
        {"x", "Light pos x", "Light pos"},
        {"single", "Single", "Single"},
    };
    for (const KeyCase& k : keys)
        EXPECT_EQ(ViewCommandDlg::rowKey(*number(k.name, k.label, 0)), k.key) << k.name;
}

TEST(ViewCommandDlg, ViewChunkEditsAreLiveAndCancelRestoresThemWithoutUndo)
{
    auto amount = number("blur_amount", "Amount", 1);
    auto fade = number("fade_amount", "Fade", 0);
    Dialog dialog({amount.get(), fade.get()});
    // Written after the dialog is built and before the first edit, so Cancel has a value other
    // than the default to restore.
    dialog.viewChunk->setNumberAttr(StringToken("blur_amount"), 2.0f, false);
    const int before = dialog.groups();

    // Two edits change the view chunk at once, yet the group count stays the same: view chunk
    // edits record no undo step.
    dialog.set(0, 5.0f);
    dialog.set(0, 7.0f);
    EXPECT_EQ(dialog.viewChunk->getNumberAttr(StringToken("blur_amount")), 7.0f);
    EXPECT_EQ(dialog.groups(), before);

    QSignalSpy cancelled(dialog.dialog.get(), &ViewCommandDlg::cancelled);
    // Cancel emits cancelled once and brings back 2, again without a new undo group.
    dialog.dialog->cancel();
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(dialog.viewChunk->getNumberAttr(StringToken("blur_amount")), 2.0f);
    EXPECT_EQ(dialog.groups(), before);
}

TEST(ViewCommandDlg, RootEditsAreUndoableAndCancelAddsARestoringStep)
{
    auto fade = number("fade_amount", "Fade", 0);
    Dialog dialog({fade.get()});
    const StringToken name("fade_amount");
    const int before = dialog.groups();
    // Each edit of a root parameter adds one undo group, so two edits give before + 2.
    dialog.set(0, 3.0f);
    dialog.set(0, 4.0f);
    EXPECT_EQ(dialog.doc.root()->getNumberAttr(name), 4.0f);
    EXPECT_EQ(dialog.groups(), before + 2);

    // Cancel puts back 0, the value before the first edit, as a third undo group, which is why the
    // undo that follows returns to 4.
    dialog.dialog->cancel();
    EXPECT_EQ(dialog.doc.root()->getNumberAttr(name), 0.0f);
    EXPECT_EQ(dialog.groups(), before + 3);
    dialog.doc.undo(); // takes back the cancel
    EXPECT_EQ(dialog.doc.root()->getNumberAttr(name), 4.0f);
}

} // namespace
