/*
 * A filename field made of a lazy line edit, a Browse button and, when known values are given, a
 * combo whose entries are their keys. Typing, Return and focus loss are forwarded as signals,
 * while browsing, dropping a file or picking a combo entry set the text, mark it modified and emit
 * browsed. updateCombo keeps the combo on the key whose value equals the current text, or on a
 * trailing blank item. expressFilename stores a chosen path as a factory prefix and subpath under
 * the deepest matching resource folder, else relative to the base file.
 */
#include "vesklib/widgets/FilenameEdit.h"

#include "vesklib/paths/PathNames.h"
#include "vesklib/widgets/WidgetServices.h"

#include "ossarium/oss_factory.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <iterator>

FilenameEdit::FilenameEdit(QWidget* parent, const QString& caption, const std::vector<std::string>& extensions,
                           const std::string& baseFilename, int widthHint, const KnownValues& knownValues)
    : QWidget(parent), m_caption(caption), m_extensions(extensions), m_baseFilename(baseFilename),
      m_widthHint(widthHint), m_knownValues(knownValues) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // DisableUndo leaves Ctrl+Z and Ctrl+Y to the application's undo and redo.
    m_edit = new DisableUndo<LazyLineEdit>(this);
    layout->addWidget(m_edit);
    if (!m_knownValues.empty()) {
        m_combo = new QComboBox(this);
        for (const auto& [key, value] : m_knownValues)
            m_combo->addItem(QString::fromStdString(key));
        layout->addWidget(m_combo);
    }
    m_browseButton = new QPushButton(QStringLiteral("Browse"), this);
    m_browseButton->setAutoDefault(false);
    layout->addWidget(m_browseButton);

    setAcceptDrops(true);
    // The inner edit refuses drops, so a dropped file reaches this widget's dropEvent instead of
    // being pasted as text.
    m_edit->setAcceptDrops(false);
    connect(m_edit, &QLineEdit::textChanged, this, &FilenameEdit::textChanged);
    connect(m_edit, &QLineEdit::returnPressed, this, &FilenameEdit::returnPressed);
    connect(m_edit, &LazyLineEdit::lostFocus, this, &FilenameEdit::lostFocus);
    connect(m_browseButton, &QPushButton::clicked, this, &FilenameEdit::browse);
    // Without known values there is no combo, so none of the combo connections are made.
    if (!m_combo)
        return;
    connect(m_edit, &QLineEdit::textChanged, this, &FilenameEdit::updateCombo);
    connect(m_edit, &QLineEdit::returnPressed, this, &FilenameEdit::updateCombo);
    connect(m_edit, &LazyLineEdit::lostFocus, this, &FilenameEdit::updateCombo);
    connect(this, &FilenameEdit::browsed, this, &FilenameEdit::updateCombo);
    connect(m_combo, &QComboBox::activated, this, &FilenameEdit::comboChanged);
}

QString FilenameEdit::text() const { return m_edit->text(); }

QSize FilenameEdit::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    // The width is at least widthHint, however narrow the children are.
    hint.setWidth(std::max(hint.width(), m_widthHint));
    return hint;
}

void FilenameEdit::setText(const QString& text) {
    m_edit->setText(text);
    updateCombo();
}

void FilenameEdit::setBaseFilename(const std::string& name) { m_baseFilename = name; }

void FilenameEdit::updateCombo() {
    if (!m_combo)
        return;
    const std::string current = text().toStdString();
    int position = 0;
    // Combo items were added in the map's key order, so counting along the map gives the matching
    // combo index.
    for (const auto& [key, value] : m_knownValues) {
        if (value == current) {
            if (m_blankItem) {
                m_combo->removeItem(m_combo->count() - 1);
                m_blankItem = false;
            }
            m_combo->setCurrentIndex(position);
            return;
        }
        ++position;
    }
    // Text that matches no known value selects a blank trailing item, added once.
    if (!m_blankItem) {
        m_combo->addItem(QString());
        m_blankItem = true;
    }
    m_combo->setCurrentIndex(m_combo->count() - 1);
}

void FilenameEdit::comboChanged(int index) {
    // The blank item sits past the known entries at index size, so picking it is ignored.
    if (index < 0 || index >= static_cast<int>(m_knownValues.size()))
        return;
    auto entry = m_knownValues.begin();
    std::advance(entry, index);
    m_edit->setText(QString::fromStdString(entry->second));
    updateCombo();
    // The text is marked modified as if it had been typed.
    m_edit->setModified(true);
    emit browsed();
}

void FilenameEdit::takeChosen(const std::string& name) {
    m_edit->setText(QString::fromStdString(expressFilename(name, m_baseFilename)));
    updateCombo();
    m_edit->setModified(true);
    emit browsed();
}

void FilenameEdit::browse() {
    // Listeners commit a typed change before the dialog opens.
    const QPointer<FilenameEdit> self(this);
    // Emitting lostFocus first commits any typed change; a listener may delete this widget, so
    // self is checked.
    emit lostFocus();
    if (!self)
        return;
    const std::string current = text().toStdString();
    // The start location is resolved against the base file; empty text leaves it to the dialog.
    const QString start =
        current.empty() ? QString() : QString::fromStdString(resolvePath(current, m_baseFilename));
    QString chosen;
    // With no extensions, the image file dialog is used.
    if (m_extensions.empty()) {
        chosen = WidgetServices::imageFileDialog(this, m_caption, start);
    } else {
        QStringList extensions;
        for (const std::string& extension : m_extensions)
            extensions << QString::fromStdString(extension);
        chosen = WidgetServices::fileDialog(true, this, m_caption, start, WidgetServices::makeFileFilter(extensions));
    }
    // self is checked again in case the widget was deleted while the dialog was open; a cancelled
    // dialog returns an empty name and changes nothing.
    if (self && !chosen.isEmpty())
        takeChosen(chosen.toStdString());
}

QStringList FilenameEdit::acceptedExtensions() const {
    if (m_extensions.empty())
        return WidgetServices::imageExtensions();
    QStringList extensions;
    for (const std::string& extension : m_extensions)
        extensions << QString::fromStdString(extension);
    return extensions;
}

void FilenameEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (WidgetServices::acceptsFileDrop(event->mimeData(), this, acceptedExtensions(), false))
        event->acceptProposedAction();
}

void FilenameEdit::dropEvent(QDropEvent* event) {
    const QStringList files = WidgetServices::localFiles(event->mimeData());
    // Only a single local file is taken; any other drop is ignored.
    if (files.size() != 1)
        return;
    takeChosen(files.front().toStdString());
    event->acceptProposedAction();
}

std::string FilenameEdit::expressFilename(const std::string& path, const std::string& base) {
    const std::string full = fullPath(path);
    std::string best;
    size_t bestInside = 0;
    bool found = false;
    for (int i = 0; i < ossFactoryCount(); ++i) {
        const OssFactory* factory = ossFactoryAt(i);
        const char* name = factory ? factory->prefix() : nullptr;
        const char* folder = factory ? factory->baseFolder() : nullptr;
        if (!name || !*name || !folder || !*folder)
            continue;
        // Folder names compare exactly and only at a path boundary.
        std::string root = folder;
        // Trailing slashes are stripped, so folders /res/ and /res match alike.
        while (!root.empty() && root.back() == '/')
            root.pop_back();
        // The path must start with the folder and continue with a slash: folder /res matches
        // /res/a.png but not /resources/a.png or /res itself.
        if (full.compare(0, root.size(), root) != 0 || full.size() <= root.size() || full[root.size()] != '/')
            continue;
        const std::string inside = full.substr(root.size() + 1);
        // The shortest remainder wins: with folders /res and /res/tex, /res/tex/a.png is stored as
        // the /res/tex factory's prefix, a bar and a.png. On equal lengths the first factory found
        // is kept.
        if (!found || inside.size() < bestInside) {
            best = std::string(name) + "|" + inside;
            bestInside = inside.size();
            found = true;
        }
    }
    return found ? best : relativePath(path, base);
}
