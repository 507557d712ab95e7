#pragma once

#include <QObject>

#include <set>

class QPushButton;
class QWidget;

// Takes the default state from a dialog's default buttons while a field holds an
// uncommitted change, so that Return commits the field, and gives it back afterwards.
class LazyDefaultButtons : public QObject {
    Q_OBJECT
public:
    LazyDefaultButtons() = default;
    ~LazyDefaultButtons() override;

    void suspendDefaults(QWidget* field);
    void restoreDefaults();
    bool isSuspended() const { return !m_buttons.empty(); }

public slots:
    void removeWidget(QObject* object);

private:
    std::set<QPushButton*> m_buttons;
};
