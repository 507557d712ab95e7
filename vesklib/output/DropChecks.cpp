/*
 * Checks whether a widget may take input now and whether a drag carries local files;
 * acceptsFileDrop combines both with an extension test for each file.
 */
#include "vesklib/output/DropChecks.h"

#include <QApplication>
#include <QMimeData>
#include <QUrl>
#include <QWidget>


namespace {

std::string extensionOfPath(const std::string& path)
{
    // The extension is the text after the last '.', unless that dot lies in a directory name:
    // "a/b.tar.gz" gives "gz", "dir.v/file" gives nothing.
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

bool equalNoCase(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

} // namespace


bool acceptsInput(const QWidget* widget)
{
    if (QApplication::activePopupWidget())
        return false;
    const QWidget* const modal = QApplication::activeModalWidget();
    if (!modal)
        return true;
    return widget && (widget == modal || modal->isAncestorOf(widget));
}

std::vector<std::string> localFilesOf(const QMimeData* source)
{
    std::vector<std::string> files;
    if (!source || !source->hasUrls())
        return files;
    for (const QUrl& url : source->urls()) {
        // A single URL that is not a local file empties the whole result, so a mixed drag counts
        // as no files.
        if (!url.isLocalFile())
            return {};
        files.push_back(url.toLocalFile().toStdString());
    }
    return files;
}

bool acceptsFileDrop(const QMimeData* source, const QWidget* target, const std::vector<std::string>& extensions,
                     bool multiple)
{
    if (!acceptsInput(target))
        return false;
    const std::vector<std::string> files = localFilesOf(source);
    // With multiple false, exactly one file is allowed; with multiple true, any count above zero.
    // An empty extension list rejects every file.
    if (multiple ? files.empty() : files.size() != 1)
        return false;
    for (const std::string& file : files) {
        const std::string extension = extensionOfPath(file);
        bool known = false;
        for (const std::string& accepted : extensions)
            known = known || equalNoCase(extension, accepted);
        if (!known)
            return false;
    }
    return true;
}
