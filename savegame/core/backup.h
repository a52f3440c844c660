// A verified copy of a savegame in a backups folder beside it, made before a
// save writes anything.
#pragma once

#include "savegame/core/file_system.h"
#include "savegame/core/stream.h"

#include <cstdint>
#include <ctime>
#include <string>

inline constexpr int64_t MaximumBackupSize = int64_t{256} << 20;

enum class BackupStatus {
    Made,
    ReadFailed,  // the savegame itself could not be read
    TooLarge,
    NoSpace,
    NoPermission,
    NameTooLong,
    NotAFolder,  // backups is a file, a dangling link, or gone
    NamesTaken,  // every name of that second
    WriteError,
    ReadError,   // the copy could not be read back
    Differs,     // the copy read back is not the file
    CannotName,  // the file system can neither link nor rename without replacing
};
struct BackupResult {
    BackupStatus status = BackupStatus::Made;
    std::string path;  // the copy made, when made
};
// Copies the whole savegame, read through `stream`, to a new file in the
// folder backups beside `workingPath`, flushes the copy, reads it back and
// compares it, then names it backups/STEM-YYYYMMDD-HHMMSS.EXT (adding -2,
// -3 ... before the extension rather than replacing anything) and flushes
// the folder. A copy that failed is deleted; no copy ever has a backup's name
// before it is whole.
BackupResult MakeBackup(FileSystem& files, const std::string& workingPath, TStream& stream, const std::tm& now);

// The local time now, for a backup's name.
std::tm LocalTime();

// Why no backup could be made, as the user is told it ("not enough space",
// "backups is not a folder" ...): the window's question and zarnok-save's
// refusal say the same.
const char* BackupReasonText(BackupStatus status);

