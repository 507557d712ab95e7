/*
 * Lists a scene's log in a dialog: logOf takes the root's first kid tagged LOG, and each entry
 * becomes a row of time, user, tool and text in log order. A blank row is added last and made
 * current; without a root or a log it is the only row.
 */
#include "vesklib/dialogs/FileHistoryDialog.h"

#include "vesklib/app/MainWidget.h"

#include "scene/chunks/LogChunk.h"
#include "scene/model/ChunkTag.h"
#include "scene/model/RootChunk.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <ctime>

namespace {

const LogChunk* logOf(const RootChunk* root)
{
    if (!root)
        return nullptr;
    ChunkVector kids;
    root->getKids(kids);
    for (const RefCount<Chunk>& kid : kids)
        if (kid->tag() == ChunkTag::LOG)
            return static_cast<const LogChunk*>(kid.get());
    return nullptr;
}

// Time 0, or a time that cannot be converted, gives an empty cell; otherwise chop drops the
// newline asctime_r ends with.
QString whenText(int32_t time)
{
    if (time == 0)
        return {};
    const std::time_t seconds = time;
    char buffer[64];
    struct tm local;
    if (!localtime_r(&seconds, &local) || !asctime_r(&local, buffer))
        return {};
    QString text = QString::fromLatin1(buffer);
    text.chop(1);
    return text;
}

} // namespace

// With CustomizeWindowHint only the listed title and system menu hints apply.
FileHistoryDialog::FileHistoryDialog(RootChunk* root)
    : QDialog(mainWidget(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint),
      m_list(new QTreeWidget(this))
{
    setWindowTitle(QStringLiteral("LUM File History"));
    resize(960, 640);
    m_list->setFrameShape(QFrame::NoFrame);
    // Unsorted, so rows keep the log's order.
    m_list->setSortingEnabled(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("when"), QStringLiteral("who"), QStringLiteral("with"),
                             QStringLiteral("what")});
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    if (const LogChunk* const log = logOf(root)) {
        for (const LogEntry& entry : log->entries())
            new QTreeWidgetItem(m_list, {whenText(entry.time), QString::fromStdString(entry.user),
                                         QString::fromStdString(entry.tool), QString::fromStdString(entry.text)});
    }
    // Scrolling to the blank last row shows the newest entries.
    QTreeWidgetItem* const last = new QTreeWidgetItem(m_list);
    m_list->scrollToItem(last);
    m_list->setCurrentItem(last);

    auto* const ok = new QPushButton(QStringLiteral("OK"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* const buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->addSpacing(8);
}
