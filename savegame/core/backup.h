// A verified copy of a savegame in a backups folder beside it, made before a
// save writes anything.
#pragma once

#include "savegame/core/file_system.h"
#include "savegame/core/stream.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

// A backup is copied, and read back, this many bytes at a time: the copy of a
// savegame of any size takes two such buffers.
inline constexpr size_t BackupChunk = size_t{4} << 20;

enum class BackupStatus {
    Made,
    ReadFailed,  // the savegame itself could not be read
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
// Copies the whole savegame, read through `stream` a chunk at a time, to a new
// file in the folder backups beside `workingPath`, flushes the copy, reads it
// back and compares it with the savegame, then names it
// backups/STEM-YYYYMMDD-HHMMSS.EXT (adding -2, -3 ... before the extension
// rather than replacing anything) and flushes the folder. A copy that failed
// is deleted; no copy ever has a backup's name before it is whole. Made
// through the savegame's writer (a save's stream), it first removes the
// savegame's .partial copies that a crash or a kill left behind: no writer
// can be making one then.
// `progress` is told before each chunk of the savegame is read, for the copy
// and again for the comparison, where that chunk starts and the savegame's
// size: a window knows from the first whether the user will be kept waiting.
using BackupProgress = std::function<void(int64_t at, int64_t size)>;
BackupResult MakeBackup(FileSystem& files, const std::string& workingPath, TStream& stream, const std::tm& now,
                        const BackupProgress& progress = {});

// The local time now, for a backup's name.
std::tm LocalTime();

// Why no backup could be made, as the user is told it ("not enough space",
// "backups is not a folder" ...): the window's question and zarnok-save's
// refusal say the same.
const char* BackupReasonText(BackupStatus status);


// The folder a savegame's backups go to: backups beside it.
std::string BackupFolder(const std::string& workingPath);

// What a file in the backups folder is to one savegame: a backup of it
// (STEM-YYYYMMDD-HHMMSS[-N].EXT), a copy cut short (the same with .partial
// after it), or edits kept unsaved (STEM-unsaved-YYYYMMDD-HHMMSS[-N].EXT.json,
// or ending -declined.json). Letters' case is ignored on Windows.
enum class BackupKind { Backup, Incomplete, Kept };
struct BackupName {
    BackupKind kind = BackupKind::Backup;
    std::tm time{};         // from the name, local time
    int number = 1;         // the N of -N; 1 without one
    bool declined = false;  // kept edits the user declined to save
};
// Nothing when `fileName` is none of these of the savegame named
// `savegameName` (a file name, without its folder).
std::optional<BackupName> ParseBackupName(const std::string& fileName, const std::string& savegameName);
