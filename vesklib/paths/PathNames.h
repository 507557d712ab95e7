#pragma once

#include <string>

// The path functions shared by the documents and the editor widgets.
// Separators are '/' and '\\'; a name holding '|' is a resource name
// ("group|path").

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
// The path expressed from the folder of the file base, with "../" steps.
// Folder names compare case-sensitively.
std::string relativePath(const std::string& path, const std::string& base);
