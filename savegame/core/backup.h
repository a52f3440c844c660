// A verified copy of a savegame in a backups folder beside it, made before a
// save writes anything.
#pragma once

#include "savegame/core/file_system.h"
#include "savegame/core/stream.h"

#include <cstdint>
#include <ctime>
#include <string>

inline constexpr int64_t MaximumBackupSize = int64_t{256} << 20;

enum class BackupStatus { Made, ReadFailed, NoSpace, NoPermission, TooLarge, Differs };
struct BackupResult {
    BackupStatus status = BackupStatus::Made;
    std::string path;  // the copy made, when made
};
// Copies the whole savegame, read through `stream`, to
// backups/STEM-YYYYMMDD-HHMMSS.EXT in the folder of `workingPath` (adding -2,
// -3 ... before the extension rather than overwriting anything), flushes the
// copy, reads it back and compares it; a copy that failed is deleted.
BackupResult MakeBackup(FileSystem& files, const std::string& workingPath, TStream& stream, const std::tm& now);

