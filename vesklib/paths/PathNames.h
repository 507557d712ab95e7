#pragma once

#include <string>

// The path functions shared by the documents and the editor widgets.
// Separators are '/' and '\\'; a name holding '|' is a resource name
// ("group|path").
//
// Paths are normalised as the system opens them: a ".." step goes up from
// the folder a symbolic link leads to, not from the folder the link sits in.

// Absolute and normalised (a resource name becomes its real file's path).
std::string fullPath(const std::string& path);
// Text after the last separator.
std::string fileTitle(const std::string& path);
// Everything up to and including the last separator; empty without one.
std::string folderOf(const std::string& path);
std::string fileNameOf(const std::string& path);
// Text after the last dot of the file name, without the dot; empty without one.
std::string extensionOf(const std::string& path);
// The path ending in exactly one '/'.
std::string addSeparator(const std::string& path);
// The path as seen from the folder of the file base.
std::string resolvePath(const std::string& path, const std::string& base);
// The path expressed from the folder of the file base, with "../" steps
// that the system takes from that folder's real place. Folder names compare
// case-sensitively.
std::string relativePath(const std::string& path, const std::string& base);
