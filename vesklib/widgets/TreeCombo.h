#pragma once

#include <QComboBox>

#include <cstdint>
#include <map>

// A combo box whose items may carry a group path ("group/sub/item"); with any group,
// clicking it opens a popup of nested submenus instead of the plain list.
class TreeCombo : public QComboBox {
    Q_OBJECT
public:
    using Clock = int64_t (*)();

    explicit TreeCombo(QWidget* parent = nullptr);

    // Adds an item, splitting off its group at the last '/'; index -1 appends.
    void insertTreeItem(const QString& text, int index = -1);
    QString groupOf(const QString& itemText) const;
    bool hasGroups() const;

    void showPopup() override;
    virtual void showTreePopup();

    // Milliseconds from a monotonic clock; tests replace it.
    static void setClock(Clock clock);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::map<QString, QString> m_groups;
    int64_t m_lastClose = 0;
};
