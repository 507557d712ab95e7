/*
 * Provides the document's file-name helpers: walking a resource folder tree, building Qt
 * file-dialog filters from null-ended extension lists, and running dialogs through WidgetServices.
 * The folder walk recurses depth first. It remembers the device and inode of each folder it can
 * stat, so links back up the tree do not loop. For save dialogs, fileDialog adds a default
 * extension taken from the filter's first pattern.
 */
#include "vesklib/docs/FileNames.h"

#include "vesklib/widgets/WidgetServices.h"

#include "ossarium/oss_factory.h"
#include "ossarium/oss_finder.h"
#include "pixelgrove/image_file.h"

#include <set>
#include <utility>

#include <sys/stat.h>

namespace {

// Resource names contain a '|', as in group|folder.
bool hasResourcePrefix(const std::string& path) { return path.find('|') != std::string::npos; }


using FolderIdentity = std::pair<dev_t, ino_t>;

// Adds folder and the folders below it; a real folder already searched (a
// symbolic link back up the tree, or a second link to one place) is skipped.
void collectSubfoldersInto(const std::string& folder, std::vector<std::string>& folders,
                           std::set<FolderIdentity>& searched) {
    // A bare group name stands for the group's own folder.
    const std::string named = hasResourcePrefix(folder) ? folder : folder + "|";
    struct stat info;
    const char* const native = ossNativePath(named.c_str());
    // A folder whose native path is unknown, or that cannot be stat'ed, is still listed but is not
    // tracked against repeats.
    if (native && ::stat(native, &info) == 0 && !searched.insert({info.st_dev, info.st_ino}).second)
        return;
    folders.push_back(folder);
    const char* const separator = hasResourcePrefix(folder) ? "/" : "|";
    const std::string group = folder.substr(0, folder.find('|'));
    const std::string pattern = folder + separator + "*";
    // Matches are gathered and the finder closed before recursing, so only one finder is open at a
    // time. Each match is joined to the group part, which is the text before the first '|'.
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
    // A single extension gets no combined entry unless alwaysCombined is set; for example, {"a"}
    // gives "A files (*.a);;All files (*)".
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

namespace {

// The run of letters and digits after the filter's first "*.".
std::string defaultExtension(const QString& filter) {
    const qsizetype start = filter.indexOf(QStringLiteral("*."));
    if (start < 0)
        return {};
    std::string extension;
    // For example, "Supported files (*.a *.b);;..." gives "a".
    for (qsizetype i = start + 2; i < filter.size() && filter[i].isLetterOrNumber(); ++i)
        extension += static_cast<char>(filter[i].toLatin1());
    return extension;
}

}  // namespace

std::string fileDialog(bool open, QWidget* parent, const QString& caption, const std::string& initialName,
                       const QString& filter) {
    std::string chosen =
        WidgetServices::fileDialog(open, parent, caption, QString::fromStdString(initialName), filter).toStdString();
    // Open dialogs, cancels and names that already have an extension are returned as chosen.
    if (open || chosen.empty() || !extensionOf(chosen).empty())
        return chosen;
    const std::string extension = defaultExtension(filter);
    // A filter without "*." yields no extension, and the name is returned unchanged.
    return extension.empty() ? chosen : chosen + "." + extension;
}

std::string imageFileDialog(QWidget* parent, const QString& caption, const std::string& initialName) {
    std::vector<QString> list;
    // imageLoaders ends with an entry whose extension is null. The combined Image files entry is
    // always present, even with a single loader.
    for (const ImageLoaderEntry* entry = imageLoaders; entry->extension; ++entry)
        list.push_back(QString::fromUtf8(entry->extension));
    return fileDialog(true, parent, caption, initialName, filterOf(list, QStringLiteral("Image files "), true));
}
