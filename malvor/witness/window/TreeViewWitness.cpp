/*
 * Implements the TreeView command. work() builds a modal dialog whose splitter holds a tree of
 * ChunkViewItem rows beside a read-only text pane. It fills one shared TreeViewOptions from the
 * parameters and connects the tree's expand, collapse and current-item signals to the rows'
 * setOpen and setSelected. invoke runs the same command from program code by setting the
 * parameters directly. Rows hold a reference to the options, so the options must outlive the tree.
 */
#include "malvor/witness/window/TreeViewWitness.h"

#include "malvor/witness/window/ChunkViewItem.h"
#include "malvor/witness/window/GuiAppGuard.h"
#include "malvor/witness/window/WindowFrame.h"

#include "scene/base/BusyState.h"
#include "scene/model/RootChunk.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QTextEdit>
#include <QTreeWidget>

#include <algorithm>

TreeViewWitness::TreeViewWitness(Malvor& owner) : GeneralWitness(owner) {
    addParameter(m_lum);
    addParameter(m_columns);
    addParameter(m_title);
    addParameter(m_width);
    addParameter(m_height);
    addParameter(m_showHidden);
    addParameter(m_tess);
    addParameter(m_tessTangents);
    addParameter(m_tessTopology);
}

WitnessInfo TreeViewWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "TreeView", "Displays the structure and contents of a LUM file in a Qt tree view",
                       "gui", generalAuthor, "TreeView", false, false, createWitness<TreeViewWitness>);
}

void TreeViewWitness::invoke(Malvor& owner, const lumVariable& lum, const stringListVariable& columns,
                             const std::string& title, int width, int height, bool showHidden, bool tess,
                             int tessTangents, bool tessTopology) {
    TreeViewWitness command(owner);
    command.m_lum.assign(&lum);
    command.m_columns.assign(&columns);
    command.m_title.value = title;
    command.m_width.value = width;
    command.m_height.value = height;
    command.m_showHidden.value = showHidden;
    command.m_tess.value = tess;
    command.m_tessTangents.value = tessTangents;
    command.m_tessTopology.value = tessTopology;
    // A null block: the command runs without statements of its own.
    command.execute(nullptr);
}

void TreeViewWitness::work() {
    GuiAppGuard guard;
    if (!guard.application()) {
        error("%s", noGuiApplicationMessage);
        return;
    }
    // Made before the dialog, so the rows that refer to it go first.
    TreeViewOptions options;
    QDialog dialog(GuiAppGuard::mainWidget(), viewerWindowFlags);
    dialog.setModal(true);
    dialog.setWindowTitle(QString::fromStdString(m_title.value));
    // windowSide keeps each side within 1 to 4096; for example 10000 becomes 4096 and 0 becomes 1.
    dialog.resize(windowSide(m_width.value), windowSide(m_height.value));

    auto* const splitter = new QSplitter(&dialog);
    splitter->setOpaqueResize(true);
    auto* const tree = new QTreeWidget(splitter);
    // With sorting off, rows keep the order in which they are added.
    tree->setSortingEnabled(false);
    // The first two columns are fixed, followed by one per requested attribute; columns {"name",
    // "id"} give type, kids, name, id.
    QStringList headings{QStringLiteral("type"), QStringLiteral("kids")};
    for (const stringVariable& column : m_columns)
        headings << QString::fromStdString(column.value);
    tree->setHeaderLabels(headings);
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto* const text = new QTextEdit(splitter);
    text->setReadOnly(true);
    text->setAcceptRichText(false);
    text->setLineWrapMode(QTextEdit::NoWrap);
    text->setFrameStyle(QFrame::NoFrame);
    text->setFont(QFont(QStringLiteral("courier new"), 8));

    options.text = text;
    options.columns = &m_columns;
    options.showHidden = m_showHidden.value;
    options.tess = m_tess.value;
    // Only modes 0 to 3 exist; for example 7 becomes 3 and -1 becomes 0.
    options.tangentMode = std::clamp(m_tessTangents.value, 0, 3);
    options.topology = m_tessTopology.value;

    // The static casts hold because every item put into this tree is a ChunkViewItem.
    QObject::connect(tree, &QTreeWidget::itemExpanded,
                     [](QTreeWidgetItem* item) { static_cast<ChunkViewItem*>(item)->setOpen(true); });
    QObject::connect(tree, &QTreeWidget::itemCollapsed,
                     [](QTreeWidgetItem* item) { static_cast<ChunkViewItem*>(item)->setOpen(false); });
    // The current item can become null, for instance when rows are deleted, so null is ignored.
    QObject::connect(tree, &QTreeWidget::currentItemChanged, [](QTreeWidgetItem* current) {
        if (current)
            static_cast<ChunkViewItem*>(current)->setSelected();
    });

    // If the file has no root chunk, this makes an empty row.
    auto* const root = new ChunkViewItem(tree, m_lum.root(), options);
    tree->setRootIsDecorated(true);
    // Expanding emits itemExpanded, which calls setOpen and builds the root's child rows. That is
    // why the connections are made first.
    root->setExpanded(true);
    tree->setFrameStyle(QFrame::NoFrame);

    auto* const layout = new QHBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    // Equal sizes start the tree and the text pane at half the width each.
    splitter->setSizes({100, 100});

    BusyState idle(false);
    // Blocks until the window closes; the dialog then deletes its widgets and rows before the
    // options leave scope.
    dialog.exec();
}
