#include "vesklib/docs/FileNames.h"

#include "ossarium/oss_factory.h"
#include "ossarium/oss_finder.h"
#include "pixelgrove/image_file.h"

#include <QFileDialog>
#include <QRegularExpression>

#include <filesystem>
#include <set>
#include <utility>

#include <sys/stat.h>

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

size_t lastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

bool hasResourcePrefix(const std::string& path) { return path.find('|') != std::string::npos; }

std::string forwardSlashes(std::string path) {
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

}  // namespace

std::string fullPath(const std::string& path) {
    std::string result = path;
    if (!hasResourcePrefix(path)) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(forwardSlashes(path), error);
        if (!error)
            result = absolute.lexically_normal().string();
    }
    return ossNativePath(result.c_str());
}

std::string fileTitle(const std::string& path) { return fileNameOf(path); }

std::string folderOf(const std::string& path) {
    const size_t separator = lastSeparator(path);
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string fileNameOf(const std::string& path) {
    const size_t separator = lastSeparator(path);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string extensionOf(const std::string& path) {
    for (size_t i = path.size(); i-- > 0;) {
        if (path[i] == '.')
            return path.substr(i + 1);
        if (isSeparator(path[i]))
            break;
    }
    return {};
}

std::string addSeparator(const std::string& path) {
    if (!path.empty() && isSeparator(path.back()))
        return path.substr(0, path.size() - 1) + "/";
    return path + "/";
}

std::string resolvePath(const std::string& path, const std::string& base) {
    if (hasResourcePrefix(path))
        return path;
    const std::string name = forwardSlashes(path);
    if (!name.empty() && name[0] == '/')
        return fullPath(name);
    const std::string folder = folderOf(base);
    return fullPath(folder.empty() ? name : folder + "/" + name);
}

std::string relativePath(const std::string& path, const std::string& base) {
    const std::string a = forwardSlashes(fullPath(path));
    if (base.empty())
        return a;
    const std::string b = forwardSlashes(fullPath(base));
    const std::string fa = addSeparator(folderOf(a));
    std::string fb = addSeparator(folderOf(b));
    if (fa.starts_with(fb))
        return a.substr(fb.size());
    std::string steps;
    while (fb.size() > 1 && !fa.starts_with(fb)) {
        const size_t previous = fb.find_last_of('/', fb.size() - 2);
        fb.erase(previous == std::string::npos ? 0 : previous + 1);
        steps += "../";
    }
    // Sharing only the root: the absolute path is the shortest name.
    if (fb.size() <= 1)
        return a;
    return steps + a.substr(fb.size());
}

namespace {

using FolderIdentity = std::pair<dev_t, ino_t>;

// Adds folder and the folders below it; a real folder already searched (a
// symbolic link back up the tree, or a second link to one place) is skipped.
void collectSubfoldersInto(const std::string& folder, std::vector<std::string>& folders,
                           std::set<FolderIdentity>& searched) {
    // A bare group name stands for the group's own folder.
    const std::string named = hasResourcePrefix(folder) ? folder : folder + "|";
    struct stat info;
    const char* const native = ossNativePath(named.c_str());
    if (native && ::stat(native, &info) == 0 && !searched.insert({info.st_dev, info.st_ino}).second)
        return;
    folders.push_back(folder);
    const char* const separator = hasResourcePrefix(folder) ? "/" : "|";
    const std::string group = folder.substr(0, folder.find('|'));
    const std::string pattern = folder + separator + "*";
    std::vector<std::string> found;
    {
        FileFinder finder(pattern.c_str(), 1);
        while (const char* name = finder.next())
            found.push_back(group + "|" + name);
    }
    for (const std::string& sub : found)
        collectSubfoldersInto(sub, folders, searched);
}

}  // namespace

std::vector<std::string> collectSubfolders(const std::string& folder) {
    std::vector<std::string> folders;
    std::set<FolderIdentity> searched;
    collectSubfoldersInto(folder, folders, searched);
    return folders;
}

namespace {

QString filterOf(const std::vector<QString>& extensions, const QString& combinedName, bool alwaysCombined) {
    QStringList entries;
    QStringList patterns;
    for (const QString& extension : extensions) {
        entries << extension.toUpper() + " files (*." + extension + ")";
        patterns << "*." + extension;
    }
    QString filter = entries.join(";;");
    if (alwaysCombined || extensions.size() >= 2)
        filter = combinedName + "(" + patterns.join(' ') + ");;" + filter;
    return filter + ";;All files (*)";
}

}  // namespace

QString makeFileFilter(const char* const* extensions) {
    std::vector<QString> list;
    for (; extensions && *extensions; ++extensions)
        list.push_back(QString::fromUtf8(*extensions));
    return filterOf(list, QStringLiteral("Supported files "), false);
}

std::string fileDialog(bool open, QWidget* parent, const QString& caption, const std::string& initialName,
                       const QString& filter) {
    const QString initial = QString::fromStdString(initialName);
    const QString chosen = open ? QFileDialog::getOpenFileName(parent, caption, initial, filter)
                                : QFileDialog::getSaveFileName(parent, caption, initial, filter);
    return chosen.toStdString();
}

std::string imageFileDialog(QWidget* parent, const QString& caption, const std::string& initialName) {
    std::vector<QString> list;
    for (const ImageLoaderEntry* entry = imageLoaders; entry->extension; ++entry)
        list.push_back(QString::fromUtf8(entry->extension));
    return fileDialog(true, parent, caption, initialName, filterOf(list, QStringLiteral("Image files "), true));
}
