#pragma once

#include <functional>
#include <string>

// backupFolder + "/" + base + "-" + n + extension (extension with its dot).
// A name longer than the system takes is cut to fit: base loses its end for
// "~" and a hash of base + extension, and a long extension is cut too.
std::string backupName(const std::string& backupFolder, const std::string& base, const std::string& extension,
                       int n);

// Runs save, which must replace target atomically (the file system's saver
// does), and keeps the version it replaced as backup/<base>-1<ext> beside
// target, older copies rotating up to -8. The old version is linked into the
// backup folder before save runs, so target always holds the old or the new
// file; a failed save leaves target and the backups as they were. When the
// backup folder cannot be made or written, the save goes on without a
// backup and the output says why. Otherwise the replaced version is not
// deleted: when the first place cannot be had, it stays in the backup folder
// under a name the output gives. Every entry of the rotation but a folder is
// moved and dropped as itself (a symbolic link as the link, never through
// it); folders stay where they are.
// Returns what save returned.
bool commitWithBackups(const std::string& target, const std::function<bool()>& save);
