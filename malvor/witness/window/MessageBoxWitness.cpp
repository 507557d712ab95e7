/*
 * Implements the MessageBox command. Up to three button words are looked up case-insensitively in
 * a fixed table. Each word found becomes a code, with a default or escape flag for the first
 * matching button. The codes become standard buttons on a modal warning box, and the clicked
 * button is mapped back to its code and then to the caller's text.
 */
#include "malvor/witness/window/MessageBoxWitness.h"

#include "malvor/witness/window/GuiAppGuard.h"

#include "scene/base/BusyState.h"

#include <QMessageBox>
#include <QPushButton>

#include <strings.h>

namespace {

// Button codes with the flags the first "ok"/"yes" and the first
// "cancel"/"no" carry.
constexpr int buttonCodeMask = 0xff;
// The flags sit above the bits of buttonCodeMask, so a code and its flags share one int.
constexpr int defaultButtonFlag = 0x100;
constexpr int escapeButtonFlag = 0x200;

struct ButtonWord {
    const char* word;
    int code;
    QMessageBox::StandardButton button;
};

// Each code equals its index plus one; the addButton loop relies on this when it indexes back into
// the table.
constexpr ButtonWord buttonWords[] = {
    {"ok", 1, QMessageBox::Ok},       {"cancel", 2, QMessageBox::Cancel}, {"yes", 3, QMessageBox::Yes},
    {"no", 4, QMessageBox::No},       {"abort", 5, QMessageBox::Abort},   {"retry", 6, QMessageBox::Retry},
    {"ignore", 7, QMessageBox::Ignore},
};

// Returns null for an unknown word; matching ignores case, so "OK" and "Yes" are accepted.
const ButtonWord* findButtonWord(const std::string& text) {
    for (const ButtonWord& entry : buttonWords) {
        if (strcasecmp(entry.word, text.c_str()) == 0)
            return &entry;
    }
    return nullptr;
}

// Returns 0 for a button not in the table, which the result loop treats as "no choice".
int codeOfButton(QMessageBox::StandardButton button) {
    for (const ButtonWord& entry : buttonWords) {
        if (entry.button == button)
            return entry.code;
    }
    return 0;
}

}  // namespace

MessageBoxWitness::MessageBoxWitness(Malvor& owner) : GeneralWitness(owner) {
    addParameter(m_message);
    addParameter(m_button1);
    addParameter(m_button2);
    addParameter(m_button3);
    addParameter(m_title);
}

WitnessInfo MessageBoxWitness::makeInfo(Malvor& owner) {
    return generalInfo<MessageBoxWitness>(
        owner, "MessageBox",
        "Displays a popup message box. Button texts can be any of ok, cancel, yes, no, abort, retry, ignore, or an "
        "empty string for an unused button. The return value is the text of whatever button was selected",
        "gui");
}

void MessageBoxWitness::work() {
    // Cleared so that an error, or a box closed without a recognised button, yields an empty
    // result.
    m_result.value.clear();
    GuiAppGuard guard;
    if (!guard.application()) {
        error("%s", noGuiApplicationMessage);
        return;
    }

    const std::string* const texts[3] = {&m_button1.value, &m_button2.value, &m_button3.value};
    int codes[3] = {0, 0, 0};
    bool defaultTaken = false;
    bool escapeTaken = false;
    // Example: button1=cancel, button2=ok gives codes[0] = 2|escape and codes[1] = 1|default. The
    // defaults (ok, empty, empty) give only codes[0] = 1|default and no escape button.
    for (int i = 0; i < 3; ++i) {
        if (texts[i]->empty())
            continue;
        const ButtonWord* const word = findButtonWord(*texts[i]);
        if (!word) {
            print("Unknown MessageBox button %s: was expecting ok, cancel, yes, no, abort, retry, or ignore",
                  texts[i]->c_str());
            // An unknown word keeps code 0, so its slot gets no button and can never be returned.
            continue;
        }
        codes[i] = word->code;
        // Only the first ok or yes becomes the default button, and only the first cancel or no
        // becomes the escape button.
        if ((word->code == 1 || word->code == 3) && !defaultTaken) {
            codes[i] |= defaultButtonFlag;
            defaultTaken = true;
        }
        if ((word->code == 2 || word->code == 4) && !escapeTaken) {
            codes[i] |= escapeButtonFlag;
            escapeTaken = true;
        }
    }

    QMessageBox box(QMessageBox::Warning, QString::fromStdString(m_title.value),
                    QString::fromStdString(m_message.value), QMessageBox::NoButton, GuiAppGuard::mainWidget(),
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setModal(true);
    for (int i = 0; i < 3; ++i) {
        // Empty and unknown slots are skipped.
        if ((codes[i] & buttonCodeMask) == 0)
            continue;
        QPushButton* const button = box.addButton(buttonWords[(codes[i] & buttonCodeMask) - 1].button);
        if (codes[i] & defaultButtonFlag)
            box.setDefaultButton(button);
        if (codes[i] & escapeButtonFlag)
            box.setEscapeButton(button);
    }
    {
        BusyState idle(false);
        box.exec();
    }

    QAbstractButton* const clicked = box.clickedButton();
    // Without a clicked button the choice stays 0, and the loop below leaves the result empty.
    const int chosen = clicked ? codeOfButton(box.standardButton(clicked)) : 0;
    // The first slot whose code matches wins. Its text is returned exactly as the caller wrote it,
    // so "YES" stays "YES".
    for (int i = 0; i < 3; ++i) {
        if (chosen != 0 && chosen == (codes[i] & buttonCodeMask)) {
            m_result.value = *texts[i];
            return;
        }
    }
}
