/*
 * Implements the ViewHTML command, whose block generates every page. The browser sets $url, runs
 * the block and shows $html. Followed links come back through doSetSource to the same setSource.
 * runBlock builds the modal dialog and generates the first page before showing anything. If that
 * first run raised the script error flag, it returns without opening the window.
 */
#include "malvor/witness/window/ViewHTMLWitness.h"

#include "malvor/StatementList.h"
#include "malvor/witness/window/GuiAppGuard.h"
#include "malvor/witness/window/WindowFrame.h"

#include "scene/base/BusyState.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>

namespace {

const StringToken urlName("url");
const StringToken htmlName("html");

}  // namespace

ViewHTMLBrowser::ViewHTMLBrowser(Malvor& owner, StatementList* block, QWidget* parent)
    : QTextBrowser(parent), m_owner(owner), m_block(block) {
    setFont(QFont(QStringLiteral("Helvetica"), 9));
}

// The resource type is ignored, so every followed link reruns the block rather than loading a
// resource.
void ViewHTMLBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType) { setSource(name.toString()); }

void ViewHTMLBrowser::setSource(const QString& link) {
    BusyState busy(true);
    m_owner.variables.setString(urlName, link.toStdString());
    // Without a block, $url is still set and the page is whatever $html already holds.
    if (m_block)
        m_block->execute(MalvorTokens::cmd);
    if (m_owner.errorFlag) {
        // An error ends the page run here, so the override cursor is restored directly before the
        // dialog is rejected.
        QApplication::restoreOverrideCursor();
        if (auto* const dialog = qobject_cast<QDialog*>(window()))
            dialog->reject();
        return;
    }
    setText(QString::fromStdString(pageText()));
}

// An unset $html gives an empty page. A list is joined element by element, so ["<b>", "hi",
// "</b>"] gives "<b>hi</b>". Any other value shows as its own text.
std::string ViewHTMLBrowser::pageText() const {
    const Variable* const html = m_owner.variables.get(htmlName);
    if (!html)
        return {};
    const auto* const list = dynamic_cast<const ListVariable*>(html);
    if (!list)
        return html->toString();
    std::string page;
    for (int i = 0; i < list->size(); ++i)
        page += list->at(i)->toString();
    return page;
}

ViewHTMLWitness::ViewHTMLWitness(Malvor& owner) : GeneralWitness(owner) {
    addParameter(m_title);
    addParameter(m_url);
    addParameter(m_scale);
    addParameter(m_width);
    addParameter(m_height);
}

WitnessInfo ViewHTMLWitness::makeInfo(Malvor& owner) {
    return generalInfo<ViewHTMLWitness>(
        owner, "ViewHTML",
        "Runs the nested code block to generate a page of HTML, and displays this in a Qt widget. The nested code "
        "should return data by setting the variable $html. If this page contains links, clicking one will re-run "
        "the nested code to generate a new page, setting the variable $url to indicate what type of data should "
        "be returned",
        "gui");
}

void ViewHTMLWitness::runBlock(StatementList* block) {
    GuiAppGuard guard;
    if (!guard.application()) {
        error("%s", noGuiApplicationMessage);
        return;
    }
    QDialog dialog(GuiAppGuard::mainWidget(), viewerWindowFlags);
    dialog.setModal(true);
    dialog.setWindowTitle(QString::fromStdString(m_title.value));
    dialog.resize(windowSide(m_width.value), windowSide(m_height.value));
    // The browser is a Qt child of the dialog and is deleted with it.
    auto* const browser = new ViewHTMLBrowser(owner, block, &dialog);
    browser->setFrameStyle(QFrame::NoFrame);
    // The first page is made before the window shows.
    browser->setSource(QString::fromStdString(m_url.value));
    // If the first page failed, the dialog is dropped unshown and the error stays with the script.
    if (owner.errorFlag)
        return;
    auto* const layout = new QHBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    BusyState idle(false);
    dialog.exec();
}
