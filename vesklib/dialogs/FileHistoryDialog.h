#pragma once

#include <QDialog>

class QTreeWidget;
class RootChunk;

// "LUM File History": the LOG entries of a scene, oldest first, then an
// empty row that is made current.
class FileHistoryDialog : public QDialog {
    Q_OBJECT
public:
    explicit FileHistoryDialog(RootChunk* root);

    QTreeWidget* list() const { return m_list; }

private:
    QTreeWidget* m_list;
};
