#pragma once

#include <functional>
#include <string>

// backupFolder + "/" + base + "-" + n + extension (extension with its dot).
std::string backupName(const std::string& backupFolder, const std::string& base, const std::string& extension,
                       int n);

// Moves temporary over target, keeping the previous target as
// backup/<name>-1<ext> and older copies up to -8. Steps that find nothing to
// move are skipped. When the final move fails the rotation is undone, so the
// old target and its backups stay as they were; returns false then.
bool commitWithBackups(const std::string& temporary, const std::string& target);

// The rename that commitWithBackups uses (tests replace it to make a step fail).
using RenameFunction = std::function<bool(const std::string& from, const std::string& to)>;
void setBackupRename(RenameFunction rename);
