/*
 * Builds the framework's dialog frame. The constructor lays out an empty content row and an empty
 * button row, with spacing chosen by the flags. The first addWidget or addLayout fills the content
 * row and creates the buttons.
 */
#include "vesklib/output/OKDialog.h"

#include "vesklib/app/MainWidget.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

OKDialog::OKDialog(QWidget* parent, const QString& caption, Flags flags)
    : QDialog(parent ? parent : mainWidget(),
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_flags(flags)
{
    setWindowTitle(caption);
    setModal(!(flags & Modeless));
    if (flags & DeleteOnClose)
        setAttribute(Qt::WA_DeleteOnClose);

    auto* const column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_contentRow = new QHBoxLayout;
    m_buttonRow = new QHBoxLayout;
    const bool stretch = !(flags & NoStretch);
    // Without Compact the order is stretch, 12, content, 24, stretch, buttons, 8; with Compact it
    // is content, 12, buttons, 8. NoStretch drops both stretches.
    if (!(flags & Compact)) {
        if (stretch)
            column->addStretch();
        column->addSpacing(12);
    }
    column->addLayout(m_contentRow);
    if (flags & Compact) {
        column->addSpacing(12);
    } else {
        column->addSpacing(24);
        if (stretch)
            column->addStretch();
    }
    column->addLayout(m_buttonRow);
    column->addSpacing(8);
}

void OKDialog::addWidget(QWidget* widget)
{
    addItemSpacing();
    m_contentRow->addWidget(widget);
    addItemSpacing();
    makeButtons();
}

void OKDialog::addLayout(QLayout* layout)
{
    addItemSpacing();
    m_contentRow->addLayout(layout);
    addItemSpacing();
    makeButtons();
}

void OKDialog::addItemSpacing()
{
    if (!(m_flags & Compact))
        m_contentRow->addSpacing(16);
}

void OKDialog::makeButtons()
{
    // Buttons are made only once: a later addWidget or addLayout adds content beside the first but
    // no second set of buttons.
    if (m_okButton)
        return;
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    if (!(m_flags & NoConnect))
        connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    if (m_flags & WithCancel) {
        m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
        if (!(m_flags & NoConnect))
            connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    }
    // Equal stretches on both sides centre the buttons, with 12 pixels at each end and 8 between
    // OK and Cancel.
    m_buttonRow->addStretch();
    m_buttonRow->addSpacing(12);
    m_buttonRow->addWidget(m_okButton);
    if (m_cancelButton) {
        m_buttonRow->addSpacing(8);
        m_buttonRow->addWidget(m_cancelButton);
    }
    m_buttonRow->addSpacing(12);
    m_buttonRow->addStretch();
}
