#include "vesklib/paths/PathNames.h"

#include "oss_factory.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

bool isSeparator(char c) { return c == '/' || c == '\\'; }

size_t lastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

bool hasResourcePrefix(const std::string& path) { return path.find('|') != std::string::npos; }

std::string forwardSlashes(std::string path) {
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// Where the folder really is: symbolic links followed as far as it exists;
// the folder itself when even that fails (a loop of links).
fs::path realFolder(const fs::path& folder) {
    std::error_code error;
    const fs::path real = fs::weakly_canonical(folder, error);
    return error ? folder : real;
}

// An absolute path without "." and ".." steps, naming what the system opens
// for it: a ".." leaves the real folder of what precedes it, so after a
// symbolic link it goes up from where the link leads. Names that no ".."
// follows stay as written, links included.
fs::path systemNormal(const fs::path& absolute) {
    fs::path walked;
    bool endsInFolder = false;
    for (const fs::path& part : absolute) {
        endsInFolder = part.empty() || part == "." || part == "..";
        if (part == "..")
            walked = realFolder(walked).parent_path();
        else if (!endsInFolder)
            walked /= part;
    }
    if (endsInFolder)
        walked /= "";
    return walked;
}

}  // namespace

std::string fullPath(const std::string& path) {
    std::string result = path;
    if (!hasResourcePrefix(path)) {
        std::error_code error;
        const fs::path absolute = fs::absolute(forwardSlashes(path), error);
        if (!error)
            result = systemNormal(absolute).string();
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
    // The folder already ends in its separator.
    return fullPath(folder.empty() ? name : folder + name);
}

std::string relativePath(const std::string& path, const std::string& base) {
    const std::string a = forwardSlashes(fullPath(path));
    if (base.empty())
        return a;
    const std::string b = forwardSlashes(fullPath(base));
    const std::string fa = addSeparator(folderOf(a));
    const std::string written = addSeparator(folderOf(b));
    if (fa.starts_with(written))
        return a.substr(written.size());
    // The system takes "../" steps from where the base's folder really is.
    std::string fb = addSeparator(realFolder(written).string());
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
