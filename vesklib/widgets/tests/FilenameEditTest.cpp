/*
 * Tests FilenameEdit's conversion of paths into group-prefixed or document-relative names, its
 * known-values combo, its file drops and its Browse button. These run against resource groups that
 * are mounted once for the whole program. A drop is offered as drag-enter and then, if accepted, a
 * drop. Browsing goes through WidgetServices::setFileDialog with lambdas that record the dialog's
 * arguments and return a scripted answer. Each test's teardown restores the platform dialog.
 */
#include "WidgetTestSupport.h"

#include "vesklib/widgets/FilenameEdit.h"
#include "vesklib/widgets/WidgetServices.h"

#include "ossarium/oss_factory.h"
#include "ossarium/win/oss_winfile.h"

#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Folders mounted as resource groups for the whole test program.
struct Mounts {
    // This member is declared first because the paths below are built from it, and members are
    // initialised in declaration order.
    QTemporaryDir dir;
    // The canonical form makes the expected strings match however the temporary folder is reached.
    std::string root = QDir(dir.path()).canonicalPath().toStdString();
    std::string graphics = root + "/graphics/";
    std::string deep = root + "/graphics/sub/";
    // twin repeats deep's folder, so the choice between two equally deep mounts is exercised.
    std::string twin = root + "/graphics/sub/";
    // The factories come after the strings whose c_str() they are given.
    WinFileFactory graphicsGroup{"graphics", graphics.c_str()};
    WinFileFactory deepGroup{"deep", deep.c_str()};
    WinFileFactory twinGroup{"twin", twin.c_str()};
    WinFileFactory emptyGroup{"nofolder", ""};

    Mounts() {
        // ossInit runs before any factory is registered. Registration order is graphics, deep,
        // twin, then nofolder.
        ossInit();
        for (OssFactory* factory : {static_cast<OssFactory*>(&graphicsGroup), static_cast<OssFactory*>(&deepGroup),
                                    static_cast<OssFactory*>(&twinGroup), static_cast<OssFactory*>(&emptyGroup)})
            ossRegisterFactory(factory);
    }
};

Mounts& mounts() {
    // A single instance mounts the groups once and keeps the temporary folder until the program
    // exits.
    static Mounts instance;
    return instance;
}

class FilenameEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        testApplication();
        // This call is made only for its side effect of mounting on first use.
        mounts();
    }
    // The test lambdas capture locals by reference, so the hook is reset before a later test could
    // call it.
    void TearDown() override { WidgetServices::setFileDialog(nullptr); }
};

std::unique_ptr<QMimeData> filesData(const QStringList& files) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    data->setUrls(urls);
    return data;
}

bool offerDrop(QWidget* target, const QMimeData* data) {
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return true;
}

}  // namespace

TEST_F(FilenameEditTest, ExpressesFilesThroughTheDeepestGroup) {
    const std::string& root = mounts().root;
    const std::string document = root + "/docs/scene.lum";
    struct Case {
        std::string path;
        std::string expressed;
    };
    const Case cases[] = {
        {root + "/graphics/grid.lum", "graphics|grid.lum"},
        {root + "/graphics/maps/detail.tga", "graphics|maps/detail.tga"},
        {root + "/graphics/sub/detail.tga", "deep|detail.tga"},  // deepest mount; "twin" ties and comes later
        {root + "/graphics/./sub/../sub/a/b.tga", "deep|a/b.tga"},
        {root + "/Graphics/grid.lum", "../Graphics/grid.lum"},  // folder names compare exactly
        {root + "/graphicsX/grid.lum", "../graphicsX/grid.lum"},
        {root + "/docs/textures/t.tga", "textures/t.tga"},
        {root + "/t.tga", "../t.tga"},
        {"graphics|grid.lum", "graphics|grid.lum"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilenameEdit::expressFilename(c.path, document), c.expressed) << c.path;
    // With an empty document path, a file outside every group stays absolute.
    EXPECT_EQ(FilenameEdit::expressFilename(root + "/elsewhere/t.tga", ""), root + "/elsewhere/t.tga");
}

TEST_F(FilenameEditTest, KnownValuesComboFollowsTheText) {
    const FilenameEdit::KnownValues known = {{"b", "y.lum"}, {"a", "x.lum"}};
    FilenameEdit field(nullptr, "Scene", {"lum"}, "", 0, known);
    QComboBox* combo = field.combo();
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 2);
    // Items are ordered by key, so "a" comes first although it is listed second.
    EXPECT_EQ(combo->itemText(0), "a");

    field.setText("other.lum");
    ASSERT_EQ(combo->count(), 3);
    // Text matching no known value adds a blank third item and selects it.
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(combo->currentText(), "");

    QSignalSpy browsed(&field, &FilenameEdit::browsed);
    field.comboChanged(2);  // the blank item changes nothing
    EXPECT_EQ(field.text(), "other.lum");
    EXPECT_EQ(browsed.size(), 0);
    field.comboChanged(0);
    EXPECT_EQ(field.text(), "x.lum");
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), 0);
    // Choosing a key sets its value, drops the blank item, marks the edit modified and emits
    // browsed.
    EXPECT_TRUE(field.edit()->isModified());
    EXPECT_EQ(browsed.size(), 1);

    // Typing a known value selects its key and drops the blank item.
    field.setText("zzz");
    EXPECT_EQ(combo->count(), 3);
    field.edit()->selectAll();
    QTest::keyClicks(field.edit(), "y.lum");
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), "b");

    FilenameEdit plain(nullptr, "Scene", {"lum"}, "", 0, {});
    EXPECT_EQ(plain.combo(), nullptr);
}

TEST_F(FilenameEditTest, TakesOneDroppedFileOfAnAcceptedKind) {
    const std::string& root = mounts().root;
    // An empty extension list makes the field take image files, such as tga.
    FilenameEdit images(nullptr, "Texture", {}, root + "/docs/scene.lum", 0, {});
    QSignalSpy browsed(&images, &FilenameEdit::browsed);
    const QString tga = QString::fromStdString(root + "/graphics/detail.TGA");
    EXPECT_FALSE(offerDrop(&images, filesData({QString::fromStdString(root + "/notes.txt")}).get()));
    // Two copies of an acceptable file are still refused, because the field takes exactly one.
    EXPECT_FALSE(offerDrop(&images, filesData({tga, tga}).get()));
    QMimeData text;
    text.setText(tga);
    EXPECT_FALSE(offerDrop(&images, &text));
    EXPECT_EQ(browsed.size(), 0);
    EXPECT_TRUE(offerDrop(&images, filesData({tga}).get()));
    // The upper-case suffix still matches, and the path is expressed through the graphics group.
    EXPECT_EQ(images.text(), "graphics|detail.TGA");
    EXPECT_EQ(browsed.size(), 1);
    EXPECT_TRUE(images.edit()->isModified());
    // The inner edit takes no drops itself, which leaves them to FilenameEdit's own check.
    EXPECT_FALSE(images.edit()->acceptDrops());

    FilenameEdit scenes(nullptr, "Scene", {"lum"}, "", 0, {});
    EXPECT_FALSE(offerDrop(&scenes, filesData({tga}).get()));
    EXPECT_TRUE(offerDrop(&scenes, filesData({QString::fromStdString(root + "/graphics/grid.lum")}).get()));
}

TEST_F(FilenameEditTest, BrowseCommitsTypedTextThenOpensAtIt) {
    const std::string& root = mounts().root;
    FilenameEdit field(nullptr, "Scene", {"lum", "ovm"}, root + "/docs/scene.lum", 384, {});
    // The width argument, 384, is a lower bound for the hint's width.
    EXPECT_GE(field.sizeHint().width(), 384);
    EXPECT_EQ(field.browseButton()->text(), "Browse");
    field.setText("old.lum");
    QStringList order;
    QObject::connect(&field, &FilenameEdit::lostFocus, [&] { order << "lostFocus:" + field.text(); });
    QObject::connect(&field, &FilenameEdit::browsed, [&] { order << "browsed"; });
    QString start;
    QString filter;
    QString answer = QString::fromStdString(root + "/graphics/sub/new.lum");
    WidgetServices::setFileDialog([&](bool open, QWidget*, const QString&, const QString& initial,
                                      const QString& filterText) {
        EXPECT_TRUE(open);
        order << "dialog";
        start = initial;
        filter = filterText;
        return answer;
    });
    field.edit()->selectAll();
    QTest::keyClicks(field.edit(), "typed.lum");
    field.browseButton()->click();

    // Browse first commits the typed text, which lostFocus already sees as typed.lum. It then
    // opens the dialog, and reports browsed last.
    EXPECT_EQ(order, (QStringList{"lostFocus:typed.lum", "dialog", "browsed"}));
    // The dialog starts at the typed name resolved against the document's folder, root/docs.
    EXPECT_EQ(start, QString::fromStdString(root + "/docs/typed.lum"));
    EXPECT_EQ(filter, "Supported files (*.lum *.ovm);;LUM files (*.lum);;OVM files (*.ovm);;All files (*)");
    // The chosen file lies in the folder that both deep and twin mount, and deep is picked.
    EXPECT_EQ(field.text(), "deep|new.lum");
    EXPECT_TRUE(field.edit()->isModified());

    answer.clear();  // cancelled
    field.browseButton()->click();
    // An empty answer counts as a cancel: the text stays the same and browsed is not emitted.
    EXPECT_EQ(field.text(), "deep|new.lum");
    EXPECT_EQ(order.count("browsed"), 1);
}

TEST_F(FilenameEditTest, ImageFieldsBrowseWithTheImageFilter) {
    FilenameEdit field(nullptr, "Texture", {}, "graphics|scenes/grid.lum", 0, {});
    field.setText("maps/detail.tga");
    QString start;
    QString filter;
    WidgetServices::setFileDialog([&](bool, QWidget*, const QString&, const QString& initial, const QString& text) {
        start = initial;
        filter = text;
        return QString();
    });
    // The document is itself a grouped name, so the relative name is resolved inside scenes under
    // the graphics mount.
    field.browse();
    // A name beside a resource file opens at the real file (one path implementation with the documents).
    EXPECT_EQ(start.toStdString(), mounts().graphics + "scenes/maps/detail.tga");
    // The extensions appear in the order of the image library's loader table.
    EXPECT_EQ(filter, "Supported files (*.bmp *.psd *.tga *.pxgv);;BMP files (*.bmp);;PSD files (*.psd);;"
                      "TGA files (*.tga);;PXGV files (*.pxgv);;All files (*)");
}
