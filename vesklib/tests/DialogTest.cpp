// Dialog frame, drop checks, the event filter's ticks, about box and logo.
#include "vesklib/app/FrameworkHooks.h"
#include "vesklib/app/MainWidget.h"
#include "vesklib/commands/FrameworkCommands.h"
#include "vesklib/output/AboutCommand.h"
#include "vesklib/output/DropChecks.h"
#include "vesklib/output/EventFilter.h"
#include "vesklib/output/LogoWindow.h"
#include "vesklib/output/OKDialog.h"

#include "Core/Debug.h"
#include "scene/base/BusyState.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <functional>

#include <unistd.h>

namespace {

// Wraps each path as a local-file URL in new mime data. The caller owns the result, which the drop
// test holds in a unique_ptr.
QMimeData* filesDrag(const QStringList& paths)
{
    auto* const data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

// Closes the next modal dialog that opens.
void closeNextModal()
{
    // The shot runs once the event loop spins, so it can be armed before the call that opens the
    // dialog. While no modal widget is active yet, it re-arms itself for the next pass.
    QTimer::singleShot(0, [] {
        if (QWidget* const modal = QApplication::activeModalWidget())
            modal->close();
        else
            closeNextModal();
    });
}

} // namespace

TEST(OKDialog, FlagsChooseButtonsModalityAndDeletion)
{
    // With this flag set the dialog gets both buttons, is not modal and deletes itself on close;
    // the QPointer shows the deletion by turning null.
    QPointer<OKDialog> dialog = new OKDialog(nullptr, QStringLiteral("Settings"), OKDialog::Flags::fromInt(0x35));
    dialog->addWidget(new QLabel(QStringLiteral("content")));
    ASSERT_NE(dialog->okButton(), nullptr);
    ASSERT_NE(dialog->cancelButton(), nullptr);
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Settings"));
    QSignalSpy accepted(dialog.data(), &QDialog::accepted);
    dialog->show();
    dialog->okButton()->click();
    EXPECT_EQ(accepted.count(), 0); // not connected
    dialog->close();
    QTRY_VERIFY(dialog.isNull()); // deleted on close

    // With no flags the dialog is modal, has only an OK button, and OK accepts.
    OKDialog plain(nullptr, QStringLiteral("Plain"), {});
    plain.addWidget(new QLabel(QStringLiteral("x")));
    EXPECT_EQ(plain.cancelButton(), nullptr);
    EXPECT_TRUE(plain.isModal());
    QSignalSpy done(&plain, &QDialog::accepted);
    // exec blocks, so the click is queued to run inside its loop.
    QTimer::singleShot(0, plain.okButton(), &QPushButton::click);
    plain.exec();
    EXPECT_EQ(done.count(), 1);
}

TEST(DropChecks, FileDropsNeedOneLocalFileOfAKnownExtension)
{
    QWidget target;
    const std::vector<std::string> extensions{"lum", "ovm"};
    struct Case {
        QStringList files;
        bool multiple;
        bool accepted;
    };
    // The extension check ignores case and looks only at the file name, not at dots in folder
    // names. Several files pass only when multiple is allowed and every one matches, and an empty
    // list never passes.
    const Case cases[] = {
        {{"/data/grid.lum"}, false, true},
        {{"/data/GRID.LUM"}, false, true},
        {{"/data/grid.tga"}, false, false},
        {{"/data/a.lum", "/data/b.lum"}, false, false},
        {{"/data/a.lum", "/data/b.ovm"}, true, true},
        {{"/data/a.lum", "/data/b.txt"}, true, false},
        {{}, true, false},
        {{"/data.dir/noextension"}, false, false},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<QMimeData> drag(filesDrag(c.files));
        EXPECT_EQ(acceptsFileDrop(drag.get(), &target, extensions, c.multiple), c.accepted)
            << c.files.join(',').toStdString();
    }
    // A URL that is not a local file is refused even when it has a known extension.
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.com/grid.lum"))});
    EXPECT_FALSE(acceptsFileDrop(&remote, &target, extensions, false));
    // The drag header names the current process by its id.
    EXPECT_EQ(TypedDragHeader::current().processId, static_cast<std::uint32_t>(getpid()));
}

TEST(DropChecks, AModalDialogBlocksInputOutsideIt)
{
    QWidget main;
    QDialog dialog(&main);
    auto* const inside = new QLabel(&dialog);
    bool checked = false;
    // exec blocks, so the checks run from a timer inside the dialog's loop, which they then end by
    // rejecting the dialog.
    QTimer::singleShot(0, [&] {
        // While the modal dialog is open, its parent refuses input, but the dialog and its
        // children accept it.
        EXPECT_FALSE(acceptsInput(&main));
        EXPECT_TRUE(acceptsInput(&dialog));
        EXPECT_TRUE(acceptsInput(inside));
        checked = true;
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(checked);
    // Once exec has returned, the parent accepts input again.
    EXPECT_TRUE(acceptsInput(&main));
}

TEST(EventFilter, IdleOnceAfterInputAndBackgroundAfterTheWait)
{
    std::uint32_t clock = 100000;
    EventFilter* const filter = EventFilter::instance();
    // The filter is one shared instance. Its clock is swapped for this local counter, so the
    // background ticks follow the test's steps rather than real time.
    filter->setClock([&] { return clock; });
    QWidget main;
    setMainWidget(&main);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QTest::qWait(30); // the window's own show and activation events pass
    QSignalSpy idle(filter, &EventFilter::idle);
    QSignalSpy background(filter, &EventFilter::background);

    // One key press yields exactly one idle, which does not repeat while nothing else happens.
    QTest::keyPress(&main, Qt::Key_A);
    QTRY_COMPARE(idle.count(), 1);
    QTest::qWait(20);
    EXPECT_EQ(idle.count(), 1);
    EXPECT_EQ(background.count(), 0);

    // Releases and mouse moves are no input: idle does not come again.
    QTest::keyRelease(&main, Qt::Key_A);
    QTest::mouseMove(&main, QPoint(5, 5));
    QTest::qWait(20);
    EXPECT_EQ(idle.count(), 1);

    // Stepping the clock by 1001 and then by 501 each yields one more background signal, and the
    // second carries the first one's value plus one.
    clock += 1001;
    QTRY_COMPARE(background.count(), 1);
    const int first = background[0][0].toInt();
    clock += 501;
    QTRY_COMPARE(background.count(), 2);
    EXPECT_EQ(background[1][0].toInt(), first + 1);

    // A held mouse button on a toolbar holds idle back until the release.
    QMainWindow window;
    auto* const toolbar = window.addToolBar(QStringLiteral("t"));
    auto* const button = new QPushButton(QStringLiteral("b"));
    toolbar->addWidget(button);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(20);
    const int before = idle.count();
    QTest::mousePress(button, Qt::LeftButton);
    QTest::qWait(30);
    EXPECT_EQ(idle.count(), before);
    QTest::mouseRelease(button, Qt::LeftButton);
    QTRY_COMPARE(idle.count(), before + 1);
    // Both settings are reset because the instance outlives this test, and its clock lambda refers
    // to a local variable.
    setMainWidget(nullptr);
    filter->setClock(nullptr);
}

TEST(AboutBox, PagesInNameOrderWithTextThenGeneratedHtml)
{
    // addAboutText under an existing name replaces that page's generator, so "generated" never
    // appears. Pages follow name order after the built-in "Maintained by" section.
    setAboutInfo(nullptr, Qt::white, Qt::black);
    addAboutText("b", QStringLiteral("<p>second</p>"));
    addAboutPage("a", [] { return QStringLiteral("<p>generated</p>"); });
    addAboutText("a", QStringLiteral("<p>replaced</p>"));
    addAboutPage("c", [] { return QStringLiteral("<p>made</p>"); });
    const QString html = FrameworkCommands::about()->html();
    const int own = html.indexOf(QStringLiteral("<h2>Maintained by"));
    const int a = html.indexOf(QStringLiteral("replaced"));
    const int b = html.indexOf(QStringLiteral("second"));
    const int c = html.indexOf(QStringLiteral("made"));
    EXPECT_TRUE(own >= 0 && own < a && a < b && b < c) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("generated")));
    EXPECT_EQ(html.count(QStringLiteral("<hr>")), 4);
    EXPECT_TRUE(html.endsWith(QStringLiteral("<br><br><hr>")));

    // The about command opens a modal box, so the closer is armed before it runs.
    closeNextModal();
    FrameworkCommands::about()->doCommand();
}

TEST(LogoWindow, PaintsTextOnlyWithoutALogo)
{
    // An empty logo name leaves only the background colour, which shows at a corner pixel.
    LogoWindow::setLogo("", QColor(10, 20, 30));
    QMainWindow window;
    auto* const logo = new LogoWindow(&window);
    window.setCentralWidget(logo);
    window.resize(400, 300);
    const QImage image = logo->grab().toImage();
    EXPECT_EQ(image.pixelColor(5, 5), QColor(10, 20, 30));
}

TEST(FrameworkHooks, CoreBoxesAndTheBusyStateGoThroughQt)
{
    // Once the hooks are installed, a BusyState holds a wait cursor for its lifetime and removes
    // it when destroyed.
    installFrameworkHooks();
    {
        const BusyState busy(true);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    QString caption;
    // The std::function captures itself by reference so it can reschedule every 10 ms until the
    // message box is the active modal widget; it then reads the caption and clicks Yes.
    std::function<void()> answerYes = [&] {
        auto* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, answerYes);
            return;
        }
        caption = box->windowTitle();
        box->button(QMessageBox::Yes)->click();
    };
    QTimer::singleShot(0, answerYes);
    // The Core box returns true for the Yes button and shows its first argument as the caption.
    EXPECT_TRUE(Core::yesNoBox("Update", "Install now?"));
    EXPECT_EQ(caption, QStringLiteral("Update"));
}
