#pragma once

// File-name helpers of the documents; the path functions come from
// PathNames.h, which the editor widgets share.
#include "vesklib/paths/PathNames.h"

#include <QString>

#include <string>
#include <vector>

class QWidget;

// The folder and, depth first, every folder below it, as resource names.
std::vector<std::string> collectSubfolders(const std::string& folder);

// "Supported files (*.a *.b);;A files (*.a);;B files (*.b);;All files (*)".
QString makeFileFilter(const char* const* extensions);
// The chosen path, or "" when cancelled. A save dialog adds the filter's
// first extension to a chosen name without one.
std::string fileDialog(bool open, QWidget* parent, const QString& caption, const std::string& initialName,
                       const QString& filter);
std::string imageFileDialog(QWidget* parent, const QString& caption, const std::string& initialName);
