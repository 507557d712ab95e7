#pragma once

#include "vesklib/docs/ActiveThing.h"

#include <QDialog>

class QHBoxLayout;
class QLayout;
class QPushButton;

// The framework's dialog frame: content in the middle, OK (and Cancel) below.
// A dialog gets exactly one addWidget or addLayout, which also makes the
// buttons; the caller then runs it.
class OKDialog : public QDialog, public ActiveThing {
    Q_OBJECT
public:
    enum Flag {
        WithCancel = 0x1,
        Compact = 0x2,        // less spacing around the content
        NoConnect = 0x4,      // the caller connects okButton and cancelButton
        NoStretch = 0x8,      // no stretch above and below the content
        Modeless = 0x10,
        DeleteOnClose = 0x20,
    };
    Q_DECLARE_FLAGS(Flags, Flag)

    // A null parent means the application's main widget.
    OKDialog(QWidget* parent, const QString& caption, Flags flags);

    void addWidget(QWidget* widget);
    void addLayout(QLayout* layout);

    bool isActive() const override { return isActiveWindow(); }
    Flags flags() const { return m_flags; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

private:
    void addItemSpacing();
    void makeButtons();

    Flags m_flags;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QHBoxLayout* m_contentRow;
    QHBoxLayout* m_buttonRow;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(OKDialog::Flags)
