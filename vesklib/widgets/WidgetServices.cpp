#include "vesklib/widgets/WidgetServices.h"

#include "pixelgrove/image_file.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace WidgetServices {

namespace {

QString platformFileDialog(bool open, QWidget* parent, const QString& title, const QString& initial,
                           const QString& filter) {
    if (open)
        return QFileDialog::getOpenFileName(parent, title, initial, filter);
    return QFileDialog::getSaveFileName(parent, title, initial, filter);
}

FileDialog& currentDialog() {
    static FileDialog dialog = platformFileDialog;
    return dialog;
}

bool isGroupName(const std::string& path) { return path.find('|') != std::string::npos; }

}  // namespace

bool acceptsInput(const QWidget* widget) {
    if (QApplication::activePopupWidget())
        return false;
    const QWidget* modal = QApplication::activeModalWidget();
    return !modal || modal == widget || modal->isAncestorOf(widget);
}

QStringList localFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        files << url.toLocalFile();
    }
    return files;
}

bool acceptsFileDrop(const QMimeData* data, const QWidget* target, const QStringList& extensions, bool several) {
    const QStringList files = localFiles(data);
    if (files.isEmpty() || (!several && files.size() != 1))
        return false;
    for (const QString& file : files)
        if (!extensions.contains(QFileInfo(file).suffix(), Qt::CaseInsensitive))
            return false;
    return acceptsInput(target);
}

QString makeFileFilter(const QStringList& extensions) {
    QStringList entries;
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
    for (const ImageLoaderEntry* entry = imageLoaders; entry->extension; ++entry)
        extensions << QString::fromLatin1(entry->extension);
    return extensions;
}

std::string fullPath(const std::string& path) {
    if (path.empty() || isGroupName(path))
        return path;
    const QString absolute = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    return QDir::cleanPath(absolute).toStdString();
}

std::string relativePath(const std::string& path, const std::string& base) {
    const std::string full = fullPath(path);
    if (base.empty() || isGroupName(full) || isGroupName(base))
        return full;
    const QDir folder = QFileInfo(QString::fromStdString(fullPath(base))).absoluteDir();
    return folder.relativeFilePath(QString::fromStdString(full)).toStdString();
}

std::string resolvePath(const std::string& path, const std::string& base) {
    if (path.empty() || isGroupName(path) || path.front() == '/' || base.empty())
        return fullPath(path);
    if (isGroupName(base))
        return base.substr(0, base.find_last_of("/|") + 1) + path;
    const QDir folder = QFileInfo(QString::fromStdString(fullPath(base))).absoluteDir();
    return fullPath(folder.filePath(QString::fromStdString(path)).toStdString());
}

QString fileDialog(bool open, QWidget* parent, const QString& title, const QString& initial, const QString& filter) {
    return currentDialog()(open, parent, title, initial, filter);
}

QString imageFileDialog(QWidget* parent, const QString& caption, const QString& start) {
    return fileDialog(true, parent, caption, start, makeFileFilter(imageExtensions()));
}

void setFileDialog(FileDialog dialog) { currentDialog() = dialog ? std::move(dialog) : platformFileDialog; }

}  // namespace WidgetServices
