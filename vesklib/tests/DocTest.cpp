// Edit transactions, undo and redo, views and their notices.
#include "vesklib/commands/FrameworkCommands.h"
#include "vesklib/commands/Command.h"
#include "vesklib/docs/UndoFilename.h"
#include "vesklib/docs/VeskDoc.h"
#include "vesklib/docs/VeskView.h"

#include "scene/base/BusyState.h"
#include "scene/base/RefCount.h"
#include "scene/chunks/FileChunk.h"
#include "scene/chunks/TexChunk.h"
#include "scene/model/RootChunk.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QSplitter>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

namespace {

// Document whose newDocument does nothing and whose read and write always succeed, so only the
// base class's edit, undo and view handling is exercised.
class TestDoc : public VeskDoc {
public:
    void newDocument() override {}
    bool read(const std::string&) override { return true; }
    bool write(const std::string&) override { return true; }
};

// Records the journal of undos so the replay order shows.
struct Journal {
    std::vector<std::string> entries;
};

// Sets a value; undoing puts the old one back. Empty when old equals new.
class UndoValue : public Undo {
public:
    // When an alive counter is given, each record adds one to it for its lifetime, so tests can
    // see when records are freed.
    UndoValue(int* value, int old, Journal* journal, std::string name, int* alive = nullptr)
        : m_value(value), m_old(old), m_journal(journal), m_name(std::move(name)), m_alive(alive)
    {
        if (m_alive)
            ++*m_alive;
    }
    ~UndoValue() override
    {
        if (m_alive)
            --*m_alive;
    }
    EditType editType() const override { return EditType(EditType::attributes, 7, m_value); }
    // Logs its name, then builds the reverse record from the current value before restoring the
    // old one. Undo followed by redo therefore toggles between the two values.
    Undo* undo() override
    {
        m_journal->entries.push_back(m_name);
        auto* const reverse = new UndoValue(m_value, *m_value, m_journal, m_name, m_alive);
        *m_value = m_old;
        return reverse;
    }
    // A record whose value never changed is empty, and the document drops such records at endEdit.
    bool isEmpty() const override { return *m_value == m_old; }

private:
    int* m_value;
    int m_old;
    Journal* m_journal;
    std::string m_name;
    int* m_alive;
};

// Absorbs every following record.
class MergingUndo : public UndoValue {
public:
    using UndoValue::UndoValue;
    bool merge(Undo*) override { return true; }
};

// ActiveThing whose activity a test can switch off.
class Owner : public ActiveThing {
public:
    bool isActive() const override { return active; }
    bool active = true;
};

// Records every notice it gets, and writes its name into the shared log when one is given.
// settingsIndex and storedIndex keep the last index passed in, with -1 meaning never called.
class TestView : public TypedVeskView<TestDoc, QWidget> {
public:
    TestView(QWidget* parent, ActiveThing* owner, TestDoc* document, std::vector<std::string>* log = nullptr,
             const char* name = "")
        : TypedVeskView(parent, owner, document), log(log), name(name)
    {
    }
    void update(const EditType& edit, void*) override
    {
        notices.push_back(edit);
        if (log)
            log->push_back(name);
    }
    void restoreSettings(int index) override { settingsIndex = index; }
    void storeSettings(int index) override { storedIndex = index; }

    std::vector<EditType> notices;
    std::vector<std::string>* log;
    std::string name;
    int settingsIndex = -1;
    int storedIndex = -1;
};

// A second view class, so the settings indexes can be seen counting each class separately.
class OtherView : public TestView {
public:
    using TestView::TestView;
};

// One value edit as a whole transaction.
void setValue(VeskDoc& doc, int& value, int to, Journal& journal, const std::string& name)
{
    // The record is made before the value changes, so it captures the old value.
    doc.beginEdit(EditType(EditType::attributes, 7, &value));
    doc.addUndo(new UndoValue(&value, value, &journal, name));
    value = to;
    doc.endEdit(&doc);
}

class DocFixture : public testing::Test {
protected:
    DocFixture()
    {
        window.resize(200, 200);
        auto* const layout = new QVBoxLayout(&window);
        view = new TestView(&window, &owner, &doc);
        layout->addWidget(view);
        window.show();
        doc.restoreState(); // ends the views' deferral
        // Notices from setup are dropped so that each test counts only its own.
        view->notices.clear();
    }

    TestDoc doc;
    Owner owner;
    QWidget window;
    TestView* view;
    Journal journal;
};

} // namespace

TEST_F(DocFixture, ModifyingFlagsMarkTheDocument)
{
    struct Case {
        int flags;
        bool modifies;
    };
    // In these cases 1, 2 and 4, alone or together, leave the document unmodified, while each
    // value from 16 up to 255 marks it.
    const Case cases[] = {{1, false}, {2, false}, {4, false}, {1 | 2 | 4, false}, {16, true},
                          {32, true}, {64, true}, {128, true}, {255, true}};
    for (const Case& c : cases) {
        TestDoc fresh;
        fresh.beginEdit(EditType(c.flags, 0, nullptr));
        fresh.endEdit(nullptr);
        EXPECT_EQ(fresh.isModified(), c.modifies) << c.flags;
    }
}

TEST_F(DocFixture, AnEmptyRecordLeavesNoGroupButTheViewsHear)
{
    int value = 5;
    doc.beginEdit(EditType(EditType::attributes, 7, &value));
    // The old and new values are equal, so the record is empty: endEdit returns false and no group
    // is kept, yet the view still gets the notice.
    doc.addUndo(new UndoValue(&value, value, &journal, "same"));
    EXPECT_FALSE(doc.endEdit(&doc));
    EXPECT_TRUE(doc.undoStack().empty());
    ASSERT_EQ(view->notices.size(), 1u);
    EXPECT_EQ(view->notices[0].flags, EditType::attributes);
}

TEST_F(DocFixture, MergedRecordsLeaveOne)
{
    int value = 0;
    int alive = 0;
    doc.beginEdit(EditType(EditType::attributes, 7, &value));
    // MergingUndo absorbs the next record, so the group holds one record and the absorbed one is
    // freed at once, leaving alive at 1.
    doc.addUndo(new MergingUndo(&value, 0, &journal, "first", &alive));
    doc.addUndo(new UndoValue(&value, 1, &journal, "second", &alive));
    value = 2;
    EXPECT_TRUE(doc.endEdit(&doc));
    ASSERT_EQ(doc.undoStack().groupCount(), 1);
    EXPECT_EQ(doc.undoStack().group(0).size(), 1u);
    EXPECT_EQ(alive, 1);
    // The record counts into this frame's alive: free it here, not in ~VeskDoc.
    doc.clearUndo();
    EXPECT_EQ(alive, 0);
}

TEST_F(DocFixture, TheHistoryKeeps128Groups)
{
    int value = 0;
    // Each group records the value from before its step. Once 128 groups remain, the oldest kept
    // group is the one that set 3, and its undo restores 2.
    for (int i = 1; i <= 130; ++i)
        setValue(doc, value, i, journal, std::to_string(i));
    EXPECT_EQ(doc.undoStack().groupCount(), 128);
    // The two oldest are gone: undoing everything stops at 2.
    while (!doc.undoStack().empty())
        doc.undo();
    EXPECT_EQ(value, 2);
    EXPECT_EQ(doc.redoStack().groupCount(), 128);
}

TEST_F(DocFixture, UndoAndRedoReplayGroupsInOrder)
{
    int a = 0;
    int b = 0;
    doc.beginEdit(EditType(EditType::attributes, 7, &a));
    doc.addUndo(new UndoValue(&a, a, &journal, "a"));
    a = 1;
    doc.addUndo(new UndoValue(&b, b, &journal, "b"));
    b = 1;
    doc.endEdit(&doc);
    view->notices.clear();

    // The listener takes no capture, so it reaches the vector through a static. Resetting the
    // static after the undo keeps later busy changes from writing to a vector that no longer
    // exists.
    static std::vector<bool>* busy = nullptr;
    std::vector<bool> changes;
    busy = &changes;
    BusyState::addListener([](bool on) {
        if (busy)
            busy->push_back(on);
    });
    doc.undo();
    busy = nullptr;
    // Undo replays a group's records in reverse order, and redo replays them in the order they
    // were recorded.
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    // The busy state goes on for the replay and off after it.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    // One notice with the replay flag and the records' merged flags.
    ASSERT_EQ(view->notices.size(), 1u);
    EXPECT_EQ(view->notices[0].flags, EditType::replay | EditType::attributes);
    EXPECT_EQ(view->notices[0].type, 7);
    // Both records share type 7, so the notice keeps that type.
    EXPECT_EQ(view->notices[0].object, nullptr); // a and b differ

    journal.entries.clear();
    doc.redo();
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);

    // Undo does not clear the redo history; a new recorded edit does.
    doc.undo();
    EXPECT_EQ(doc.redoStack().groupCount(), 1);
    setValue(doc, a, 5, journal, "new");
    EXPECT_TRUE(doc.redoStack().empty());

    // The undo command follows the history.
    EXPECT_TRUE(FrameworkCommands::undo()->getState().enabled);
    EXPECT_FALSE(FrameworkCommands::redo()->getState().enabled);
    FrameworkCommands::undo()->doCommand();
    EXPECT_EQ(a, 0);
    EXPECT_TRUE(FrameworkCommands::redo()->getState().enabled);
}

TEST_F(DocFixture, NestedEditsNotifyOnceWithMergedFlags)
{
    EXPECT_FALSE(doc.endEdit(&doc)); // without its beginEdit: nothing happens
    EXPECT_TRUE(view->notices.empty());

    int x = 0;
    int y = 0;
    doc.beginEdit(EditType(EditType::attributes, 7, &x));
    doc.beginEdit(EditType(EditType::fileName, 7, &x));
    // The inner endEdit does not notify; only the outermost one does, with the flags of every
    // bracket merged.
    doc.endEdit(&doc);
    EXPECT_TRUE(view->notices.empty());
    doc.beginEdit(EditType(EditType::attributes, 9, &y));
    doc.endEdit(&doc);
    doc.endEdit(&doc);
    ASSERT_EQ(view->notices.size(), 1u);
    EXPECT_EQ(view->notices[0].flags, EditType::attributes | EditType::fileName);
    // The inner brackets differ in type and object, so the notice carries type 0 and no object.
    EXPECT_EQ(view->notices[0].type, 0);
    EXPECT_EQ(view->notices[0].object, nullptr);

    view->notices.clear();
    doc.beginEdit(EditType(0, 0, nullptr));
    doc.beginEdit(EditType(EditType::attributes, 7, &x));
    doc.endEdit(&doc);
    doc.endEdit(&doc);
    ASSERT_EQ(view->notices.size(), 1u);
    EXPECT_EQ(view->notices[0].type, 7); // an empty bracket takes the inner type and object
    EXPECT_EQ(view->notices[0].object, &x);
}

TEST_F(DocFixture, AnImmediateInnerEditReachesTheViewsAtOnce)
{
    int x = 0;
    doc.beginEdit(EditType(EditType::displayState, 0, nullptr));
    doc.beginEdit(EditType(EditType::attributes | EditType::immediate, 7, &x));
    // The immediate inner edit notifies at its own end, with the outer flags merged in. The outer
    // end notifies again with the whole bracket's flags but without the immediate flag.
    doc.endEdit(&doc);
    ASSERT_EQ(view->notices.size(), 1u);
    EXPECT_EQ(view->notices[0].flags, EditType::displayState | EditType::attributes | EditType::immediate);
    doc.endEdit(&doc);
    ASSERT_EQ(view->notices.size(), 2u);
    EXPECT_EQ(view->notices[1].flags, EditType::displayState | EditType::attributes);
}

TEST_F(DocFixture, AViewInACollapsedSplitterGetsOneMergedNoticeAtFlush)
{
    QSplitter splitter;
    splitter.resize(200, 100);
    auto* const visible = new QWidget(&splitter);
    auto* const hidden = new TestView(&splitter, &owner, &doc);
    splitter.addWidget(visible);
    splitter.addWidget(hidden);
    splitter.show();
    splitter.setSizes({200, 0});
    QApplication::processEvents();
    // The zero-width pane counts as not shown, so the view holds its notices as pending.
    EXPECT_FALSE(isWidgetShown(hidden));
    hidden->flushUpdate(); // the late view's first full reload
    hidden->notices.clear();

    int x = 0;
    doc.beginEdit(EditType(EditType::attributes, 7, &x));
    doc.endEdit(&doc);
    doc.beginEdit(EditType(EditType::fullReload, 0, nullptr));
    doc.endEdit(&doc);
    EXPECT_TRUE(hidden->notices.empty());
    // The pending notice merges both edits' flags. Once the pane gets width, flushUpdate delivers
    // them as one notice with no object, because the two edits' objects differ.
    EXPECT_EQ(hidden->pending().flags, EditType::attributes | EditType::fullReload);

    splitter.setSizes({100, 100});
    QApplication::processEvents();
    EXPECT_TRUE(hidden->flushUpdate());
    ASSERT_EQ(hidden->notices.size(), 1u);
    EXPECT_EQ(hidden->notices[0].flags, EditType::attributes | EditType::fullReload);
    EXPECT_EQ(hidden->notices[0].object, nullptr);
}

TEST_F(DocFixture, ViewsOfAFreshDocumentWaitForTheFirstReload)
{
    TestDoc fresh;
    TestView waiting(nullptr, &owner, &fresh);
    waiting.show();
    fresh.beginEdit(EditType(EditType::attributes, 0, nullptr));
    fresh.endEdit(nullptr);
    // Until the document restores its state, the view holds off: flushUpdate has nothing to
    // deliver and the attribute edit is never sent on its own. restoreState then delivers a single
    // full reload.
    EXPECT_FALSE(waiting.flushUpdate());
    fresh.restoreState();
    ASSERT_EQ(waiting.notices.size(), 1u);
    EXPECT_EQ(waiting.notices[0].flags, EditType::fullReload);

    // A view made for a document already restored reloads at its first flush.
    TestView late(nullptr, &owner, &fresh);
    late.show();
    EXPECT_TRUE(late.flushUpdate());
    ASSERT_EQ(late.notices.size(), 1u);
    EXPECT_EQ(late.notices[0].flags, EditType::fullReload);
}

TEST_F(DocFixture, ActiveViewsHearFirstAndSettingsFollowScreenPosition)
{
    std::vector<std::string> log;
    TestDoc fresh;
    Owner idle;
    idle.active = false;
    QWidget top;
    top.resize(300, 300);
    auto* const lower = new TestView(&top, &owner, &fresh, &log, "lower");
    auto* const upper = new TestView(&top, &idle, &fresh, &log, "upper");
    auto* const right = new OtherView(&top, &owner, &fresh, &log, "right");
    auto* const left = new OtherView(&top, &owner, &fresh, &log, "left");
    // Upper sits above lower, and left sits to the left of right, so each class's settings indexes
    // follow that screen order.
    lower->setGeometry(0, 150, 100, 100);
    upper->setGeometry(0, 0, 100, 100);
    right->setGeometry(150, 0, 100, 100);
    left->setGeometry(20, 0, 100, 100);
    top.show();

    // In this case the active views hear in the order they were made.
    fresh.restoreState();
    EXPECT_EQ(upper->settingsIndex, 0);
    EXPECT_EQ(lower->settingsIndex, 1);
    EXPECT_EQ(left->settingsIndex, 0);
    EXPECT_EQ(right->settingsIndex, 1);
    // The inactive view hears last.
    EXPECT_EQ(log, (std::vector<std::string>{"lower", "right", "left", "upper"}));
    // prepareSave stores each view's settings under the same index it was restored with.
    EXPECT_TRUE(fresh.prepareSave("x"));
    EXPECT_EQ(upper->storedIndex, 0);
    EXPECT_EQ(right->storedIndex, 1);
}

TEST_F(DocFixture, StatusTextIsClearedByTheNextEditThatSetsNone)
{
    QSignalSpy status(&doc, &VeskDoc::statusSignal);
    // The status goes out at the edit's end. The second edit sets none, so an empty string
    // follows.
    doc.beginEdit(EditType(EditType::displayState, 0, nullptr));
    doc.setStatus(QStringLiteral("picked"));
    doc.endEdit(&doc);
    doc.beginEdit(EditType(EditType::displayState, 0, nullptr));
    doc.endEdit(&doc);
    ASSERT_EQ(status.count(), 2);
    EXPECT_EQ(status[0][0].toString(), QStringLiteral("picked"));
    EXPECT_EQ(status[1][0].toString(), QString());
}

TEST_F(DocFixture, ADocumentDestroyedFirstLeavesItsViewsSafe)
{
    auto doomed = std::make_unique<TestDoc>();
    TestView orphan(nullptr, &owner, doomed.get());
    // document() returns null once the document has been destroyed before its view.
    doomed.reset();
    EXPECT_EQ(orphan.document(), nullptr);
}

TEST_F(DocFixture, FileNameRecordsSwapNamesBackAndForth)
{
    const RefCount<TexChunk> texture(new TexChunk);
    texture->setFilename("graphics|old.tga");
    const RefCount<FileChunk> file(new FileChunk);
    file->setFilename("old.lum");

    // One group holds records for two chunk types. Undo puts both old names back, counts as a
    // change of the texture, and notifies with the replay flag.
    doc.beginEdit(EditType(EditType::fileName, texture.get()));
    doc.addUndo(new UndoFilename<TexChunk>(texture.get()));
    doc.addUndo(new UndoFilename<FileChunk>(file.get()));
    texture->setFilename("graphics|new.tga");
    file->setFilename("new.lum");
    doc.endEdit(&doc);
    EXPECT_TRUE(doc.isModified());

    const int changes = texture->changeCount();
    doc.undo();
    EXPECT_EQ(texture->filename(), "graphics|old.tga");
    EXPECT_EQ(file->filename(), "old.lum");
    EXPECT_GT(texture->changeCount(), changes);
    EXPECT_EQ(view->notices.back().flags, EditType::replay | EditType::fileName);
    doc.redo();
    EXPECT_EQ(texture->filename(), "graphics|new.tga");
    EXPECT_EQ(file->filename(), "new.lum");
    EXPECT_EQ(UndoFilename<TexChunk>(texture.get()).editType().type, texture->tag());
}

// A script may delete the chunk a file-name record names; the record keeps
// it alive, so undo and redo write a live chunk.
TEST_F(DocFixture, FileNameRecordsOutliveTheirChunk)
{
    RefCount<RootChunk> root(new RootChunk);
    auto* const texture = new TexChunk;
    texture->setFilename("old.tga");
    root->addKid(texture);
    doc.beginEdit(EditType(EditType::fileName, texture));
    doc.addUndo(new UndoFilename<TexChunk>(texture));
    texture->setFilename("new.tga");
    doc.endEdit(&doc);

    // From here on, only the record holds the texture.
    root->removeKid(texture);
    doc.undo();
    EXPECT_EQ(texture->filename(), "old.tga");
    doc.redo();
    EXPECT_EQ(texture->filename(), "new.tga");
}

// Ctrl+Z during a drag: the drag's edit owns the newest group, so undo and
// redo are refused until it ends, and the drag's next steps join its group.
TEST_F(DocFixture, UndoAndRedoWaitForTheOpenEdit)
{
    int value = 0;
    setValue(doc, value, 1, journal, "before");
    // With no edit open, undo and redo work as usual.
    doc.undo();
    doc.redo();
    ASSERT_EQ(value, 1);

    // An empty outer bracket stands for the drag. While it is open, the state queries report
    // disabled, and undo and redo change nothing.
    doc.beginEdit(EditType());
    doc.beginEdit(EditType(EditType::attributes, 7, &value));
    doc.addUndo(new UndoValue(&value, value, &journal, "drag"));
    value = 2;
    doc.endEdit(&doc);
    CommandState state{true, 0};
    EXPECT_FALSE(doc.undoState(&state));
    EXPECT_FALSE(doc.redoState(&state));
    doc.undo();
    doc.redo();
    EXPECT_EQ(value, 2);
    doc.beginEdit(EditType(EditType::attributes, 7, &value));
    doc.addUndo(new UndoValue(&value, value, &journal, "drag"));
    value = 3;
    doc.endEdit(&doc);
    // Closing the outer bracket ends the drag's group and reports a recorded change.
    EXPECT_TRUE(doc.endEdit(&doc));

    ASSERT_EQ(doc.undoStack().groupCount(), 2);
    EXPECT_TRUE(doc.undoState(&state));
    // Undoing the drag replays its two records in reverse, ending at the first record's old value,
    // 1. The next undo reaches the group from before the drag.
    doc.undo();
    EXPECT_EQ(value, 1);
    doc.undo();
    EXPECT_EQ(value, 0);
}

TEST(VeskDocModes, ModesAreCheckedAndUnknownCommandsSelectTheFirst)
{
    class ModeDoc : public TestDoc {
    public:
        // createModesAndTools runs in the constructor, after which the mode commands act on this
        // document. The list is static, so the reference returned stays valid.
        ModeDoc() { createModesAndTools(); }
        const std::vector<Command*>& modeCommands() const override
        {
            static const std::vector<Command*> modes = {FrameworkCommands::mode(0), FrameworkCommands::mode(1)};
            return modes;
        }
    };
    ModeDoc doc;
    EXPECT_TRUE(FrameworkCommands::mode(1)->getState().enabled);
    // Running a mode command selects that mode, checks only its command, and does not mark the
    // document modified.
    FrameworkCommands::mode(1)->doCommand();
    EXPECT_EQ(doc.mode(), 1);
    EXPECT_EQ(FrameworkCommands::mode(1)->getState().checked, 1);
    EXPECT_EQ(FrameworkCommands::mode(0)->getState().checked, 0);
    EXPECT_FALSE(doc.isModified());
    // A command outside modeCommands falls back to the first mode.
    doc.setMode(FrameworkCommands::mode(3));
    EXPECT_EQ(doc.mode(), 0);
}
