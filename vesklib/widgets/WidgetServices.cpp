/*
 * Provides the input, drop and file-dialog helpers the editor widgets share. Drop checks build on
 * localFiles, which turns a drag's URLs into local paths, and then on acceptsInput, which refuses
 * input while a popup is open or while a modal widget outside the target is active. Every
 * file-dialog request passes through fileDialog to a function held in a function-local static.
 * That function starts as the platform dialog, and setFileDialog swaps it. The image dialog builds
 * its filter from the image library's loader table.
 */
#include "vesklib/widgets/WidgetServices.h"

#include "pixelgrove/image_file.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace WidgetServices {

namespace {

// The run of letters and digits after the filter's first "*.".
QString defaultSuffix(const QString& filter) {
    // Scanning stops at the first character that is not a letter or digit. For "Supported files
    // (*.lum *.ovm);;..." the result is "lum". A filter with no "*." gives an empty suffix, so the
    // save dialog then adds none.
    const qsizetype start = filter.indexOf(QStringLiteral("*."));
    if (start < 0)
        return {};
    qsizetype end = start + 2;
    while (end < filter.size() && filter[end].isLetterOrNumber())
        ++end;
    return filter.mid(start + 2, end - start - 2);
}

QString platformFileDialog(bool open, QWidget* parent, const QString& title, const QString& initial,
                           const QString& filter) {
    // The open case can use the static convenience call. The save case needs a dialog instance so
    // that the default suffix can be set on it.
    if (open)
        return QFileDialog::getOpenFileName(parent, title, initial, filter);
    // The dialog adds the suffix itself, so its overwrite question sees the final name.
    QFileDialog dialog(parent, title, initial, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix(filter));
    // A cancelled dialog yields an empty string, which callers treat as no choice.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) gives an empty string rather than failing if nothing was selected.
    return dialog.selectedFiles().value(0);
}

FileDialog& currentDialog() {
    // The static is initialised on the first call and lives for the rest of the program;
    // setFileDialog assigns into this same object.
    static FileDialog dialog = platformFileDialog;
    return dialog;
}

}  // namespace

bool acceptsInput(const QWidget* widget) {
    if (QApplication::activePopupWidget())
        return false;
    const QWidget* modal = QApplication::activeModalWidget();
    // A widget inside the active modal one, or the modal widget itself, still takes input.
    return !modal || modal == widget || modal->isAncestorOf(widget);
}

QStringList localFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        // One non-local URL empties the whole result, so a mixed drag is refused as a whole rather
        // than partly taken.
        if (!url.isLocalFile())
            return {};
        files << url.toLocalFile();
    }
    return files;
}

bool acceptsFileDrop(const QMimeData* data, const QWidget* target, const QStringList& extensions, bool several) {
    const QStringList files = localFiles(data);
    // With several false, exactly one file is required; two copies of the same file still fail.
    if (files.isEmpty() || (!several && files.size() != 1))
        return false;
    for (const QString& file : files)
        if (!extensions.contains(QFileInfo(file).suffix(), Qt::CaseInsensitive))
            return false;
    return acceptsInput(target);
}

QString makeFileFilter(const QStringList& extensions) {
    QStringList entries;
    // The combined entry appears only for two or more extensions. For {"lum"} the filter is just
    // "LUM files (*.lum);;All files (*)".
    if (extensions.size() >= 2) {
        QStringList patterns;
        for (const QString& extension : extensions)
            patterns << QStringLiteral("*.") + extension;
        entries << QStringLiteral("Supported files (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    for (const QString& extension : extensions)
        entries << extension.toUpper() + QStringLiteral(" files (*.") + extension + QLatin1Char(')');
    entries << QStringLiteral("All files (*)");
    return entries.join(QStringLiteral(";;"));
}

QStringList imageExtensions() {
    QStringList extensions;
    // The loop stops at the first entry whose extension is null, so the table must end with such
    // an entry.
    for (const ImageLoaderEntry* entry = imageLoaders; entry->extension; ++entry)
        extensions << QString::fromLatin1(entry->extension);
    return extensions;
}

QString fileDialog(bool open, QWidget* parent, const QString& title, const QString& initial, const QString& filter) {
    return currentDialog()(open, parent, title, initial, filter);
}

QString imageFileDialog(QWidget* parent, const QString& caption, const QString& start) {
    return fileDialog(true, parent, caption, start, makeFileFilter(imageExtensions()));
}

// An empty std::function restores the platform dialog, so a test can reset the hook by passing
// nullptr.
void setFileDialog(FileDialog dialog) { currentDialog() = dialog ? std::move(dialog) : platformFileDialog; }

}  // namespace WidgetServices
