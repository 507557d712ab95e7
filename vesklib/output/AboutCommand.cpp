/*
 * Builds and shows the Help/About box. Pages sit in a map keyed by name, so they appear in name
 * order and a second page under the same name replaces the first. setAboutInfo files the program's
 * own page under the empty name, which sorts first. Each time the command runs, html() joins every
 * page's fixed text and generator output, and emitCommand shows the result read-only in a modal
 * dialog in the set colours. The free functions reach the command through
 * FrameworkCommands::about.
 */
#include "vesklib/output/AboutCommand.h"

#include "vesklib/app/AppInfo.h"
#include "vesklib/app/MainWidget.h"
#include "vesklib/commands/FrameworkCommands.h"

#include "oss_factory.h"

#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// The maintainer field holds a name; the mail link adds this domain.
constexpr const char* maintainerMailDomain = "@orvane.com";

// Program data passes through here before it enters the markup, so characters such as < and & show
// as text rather than as tags.
QString escaped(const std::string& text)
{
    return QString::fromStdString(text).toHtmlEscaped();
}

} // namespace

AboutCommand::AboutCommand() : Command("z:Help/z:About...", nullptr, nullptr, nullptr)
{
    setEnabledByDefault(true);
}

void AboutCommand::addPage(const std::string& name, Generator generator)
{
    // With empty fixed text, the page is whatever the generator returns, computed again each time
    // html() runs.
    m_pages[name] = Page{QString(), std::move(generator)};
}

void AboutCommand::addText(const std::string& name, const QString& html)
{
    m_pages[name] = Page{html, nullptr};
}

void AboutCommand::setColors(const QColor& background, const QColor& text)
{
    m_background = background;
    m_text = text;
}

QString AboutCommand::html() const
{
    QString html;
    bool first = true;
    for (const auto& [name, page] : m_pages) {
        if (!first)
            html += QStringLiteral("<br><br><hr><br><br>");
        first = false;
        // A page may close this cell and open another with </td><td>, as the program's own page
        // does for its picture; the closing tags below end whichever cell is last.
        html += QStringLiteral("<table width=100%><tr><td>") + page.text;
        if (page.generator)
            html += page.generator();
        html += QStringLiteral("</td></tr></table>");
    }
    return html + QStringLiteral("<br><br><hr>");
}

AboutCommand::AboutText::AboutText(QWidget* parent) : QTextBrowser(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::NoFrame);
    // Links are not followed inside the pane; anchorClicked hands them to the desktop's handler.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& link) { QDesktopServices::openUrl(link); });
}

// Swallowed, so a double-click neither selects a word nor does anything else.
void AboutCommand::AboutText::mouseDoubleClickEvent(QMouseEvent*) {}

// No context menu, so there is no copy or select-all.
void AboutCommand::AboutText::contextMenuEvent(QContextMenuEvent*) {}

void AboutCommand::emitCommand()
{
    QDialog dialog(mainWidget(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                     | Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(QStringLiteral("About"));
    QPalette palette = dialog.palette();
    palette.setColor(QPalette::Window, m_background);
    palette.setColor(QPalette::WindowText, m_text);
    palette.setColor(QPalette::Base, m_background);
    palette.setColor(QPalette::Text, m_text);
    // Highlight takes the background colour and HighlightedText the text colour, in active and
    // inactive windows, so a selection looks like plain text.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, m_background);
        palette.setColor(group, QPalette::HighlightedText, m_text);
    }
    dialog.setPalette(palette);

    auto* const column = new QVBoxLayout(&dialog);
    auto* const text = new AboutText(&dialog);
    text->setPalette(palette);
    text->setHtml(html());
    // Laying the document out at 500 pixels gives its height for that width; the pane gets 512
    // wide and 16 more than that height.
    text->document()->setTextWidth(500);
    int height = static_cast<int>(text->document()->size().height());
    if (height > 800)
        height = 700;
    text->setMinimumWidth(512);
    text->setMinimumHeight(height + 16);
    column->addWidget(text);

    auto* const row = new QHBoxLayout;
    auto* const ok = new QPushButton(QStringLiteral("OK"), &dialog);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    row->addStretch();
    row->addWidget(ok);
    row->addStretch();
    column->addLayout(row);
    column->addSpacing(8);
    dialog.exec();
}

void setAboutInfo(const char* image, const QColor& background, const QColor& text)
{
    const AppInfo info;
    const std::string name = info.displayName();
    const std::string buildLine = "Build " + std::to_string(info.build) + ", " + info.buildDate;
    // The build line serves as the second heading and, with the name, as the subject of the mail
    // link.
    QString html = QStringLiteral("<h1>") + escaped(name) + QStringLiteral("</h1><h2>") + escaped(buildLine)
                   + QStringLiteral("</h2><h2>Maintained by <a href='mailto:")
                   + escaped(info.maintainer + maintainerMailDomain + "?subject=" + name + " " + buildLine)
                   + QStringLiteral("'>") + escaped(info.maintainer) + QStringLiteral("</a></h2>");
    if (!info.installServer.empty()) {
        html += QStringLiteral("<h3>Install server: <a href='") + escaped(info.installServer) + QStringLiteral("'>")
                + escaped(info.installServer) + QStringLiteral("</a></h3>");
    }
    // The picture goes into a second table cell on the right, opened by closing the cell that
    // html() starts.
    if (image) {
        html += QStringLiteral("</td><td><img align=right src=\"") + escaped(ossNativePath(image))
                + QStringLiteral("\">");
    }
    AboutCommand* const about = FrameworkCommands::about();
    // The empty name sorts before every other key, so this page comes first, and a second call
    // replaces it.
    about->addText("", html);
    about->setColors(background, text);
}

void addAboutPage(const std::string& name, AboutCommand::Generator generator)
{
    FrameworkCommands::about()->addPage(name, std::move(generator));
}

void addAboutText(const std::string& name, const QString& html)
{
    FrameworkCommands::about()->addText(name, html);
}
