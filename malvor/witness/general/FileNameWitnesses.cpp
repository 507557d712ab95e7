/*
 * Cuts file names into extension, base, name and path by finding the last dot and the last
 * separator, and builds the help records of the four commands that use these cuts. Each returned
 * view points into the text it was given.
 */
#include "malvor/witness/general/FileNameWitnesses.h"

namespace {

const char* const category = "operator";
constexpr std::string_view separators = "\\/";

}  // namespace

// The text after the last dot that follows the last separator; a dot at
// position 0 counts.
std::string_view fileExtensionOf(std::string_view name) {
    // "c:\myfile.dat" gives "dat"; "dir.v1\file" gives empty because the last mark is a separator;
    // ".profile" gives "profile".
    const size_t mark = name.find_last_of(".\\/");
    if (mark == std::string_view::npos || name[mark] != '.')
        return {};
    return name.substr(mark + 1);
}

std::string_view fileBaseOf(std::string_view name) {
    name = fileNameOf(name);
    // Folders are stripped first, so a dot in a folder name is ignored; "a.b.c" gives "a.b" and
    // ".profile" gives empty.
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

std::string_view fileNameOf(std::string_view name) {
    const size_t separator = name.find_last_of(separators);
    // A trailing separator gives an empty name; "c:myfile.dat" has no separator and comes back
    // whole.
    return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

std::string_view filePathOf(std::string_view name) {
    const size_t separator = name.find_last_of(separators);
    // The path keeps its last separator, so path and name joined give the input back; without a
    // separator the path is empty.
    return separator == std::string_view::npos ? std::string_view() : name.substr(0, separator + 1);
}

FileNameWitness::FileNameWitness(Malvor& owner) : GeneralWitness(owner) {
    addParameter(m_name);
}

WitnessInfo extensionWitness::makeInfo(Malvor& owner) {
    return generalInfo<extensionWitness>(
        owner, "extension",
        "Returns only the extension of a filename, eg. extension(c:\\myfile.dat) returns dat", category);
}

WitnessInfo filebaseWitness::makeInfo(Malvor& owner) {
    return generalInfo<filebaseWitness>(
        owner, "filebase",
        "Returns only the name portion of a filename, eg. filebase(c:\\myfile.dat) returns myfile", category);
}

WitnessInfo filenameWitness::makeInfo(Malvor& owner) {
    return generalInfo<filenameWitness>(
        owner, "filename",
        "Returns the filename portion of a fully qualified path, eg. filename(c:\\myfile.dat) returns "
        "myfile.dat",
        category);
}

WitnessInfo filepathWitness::makeInfo(Malvor& owner) {
    return generalInfo<filepathWitness>(
        owner, "filepath",
        "Returns only the path portion of a fully qualified filename, eg. filepath(c:\\myfile.dat) returns "
        "c:\\",
        category);
}
