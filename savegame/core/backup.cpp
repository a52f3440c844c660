#include "savegame/core/backup.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// What a failed step ran into, as the user is told it; `otherwise` for an
// input/output error and the rest.
BackupStatus StatusOf(IoError error, BackupStatus otherwise = BackupStatus::WriteError) {
    switch (error) {
        case IoError::NoSpace: return BackupStatus::NoSpace;
        case IoError::NoPermission: return BackupStatus::NoPermission;
        case IoError::NameTooLong: return BackupStatus::NameTooLong;
        case IoError::NotAFolder:
        case IoError::NotFound: return BackupStatus::NotAFolder;
        case IoError::Unsupported: return BackupStatus::CannotName;
        case IoError::None:
        case IoError::Exists:
        case IoError::Busy:
        case IoError::Other: break;
    }
    return otherwise;
}

// The backups of one second: STEM-YYYYMMDD-HHMMSS.EXT, then -2, -3 ... before
// the extension.
constexpr int MaximumNamesPerSecond = 999;

}  // namespace

BackupResult MakeBackup(FileSystem& files, const std::string& workingPath, TStream& stream, const std::tm& now) {
    const int64_t size = stream.Size();
    if (size > MaximumBackupSize) return {BackupStatus::TooLarge, {}};
    std::vector<uint8_t> original(static_cast<size_t>(size));
    if (!stream.Seek(0) || !stream.Read(original.data(), original.size())) return {BackupStatus::ReadFailed, {}};

    const std::string folder = JoinPath(FolderOf(workingPath), "backups");
    if (const IoError e = files.MakeFolder(folder); e != IoError::None) return {StatusOf(e), {}};

    const std::string name = FileNameOf(workingPath);
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d%02d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
                  now.tm_hour, now.tm_min, now.tm_sec);
    auto backupName = [&](int n) {
        // Built by appending: GCC 12 takes the concatenation of temporaries
        // here for an overlapping copy.
        std::string copyName = stem;
        copyName.append(stamp);
        if (n > 1) copyName.append("-").append(std::to_string(n));
        copyName.append(extension);
        return JoinPath(folder, copyName);
    };

    // The copy is written under a name of its own, made new (so it neither
    // replaces a file nor writes through a link planted there), and gets a
    // backup's name only once it is whole and verified: a copy cut short by
    // a crash or a kill stays a .partial, and a .partial already there, from
    // such a copy, is passed over, never taken for a backup.
    std::unique_ptr<RandomAccessFile> copy;
    std::string partial;
    for (int n = 1; !copy; ++n) {
        if (n > MaximumNamesPerSecond) return {BackupStatus::NamesTaken, {}};
        partial = backupName(n) + ".partial";
        IoError error = IoError::None;
        copy = files.CreateNew(partial, error);
        if (!copy && error != IoError::Exists) return {StatusOf(error), {}};
    }

    auto fail = [&](BackupStatus status) {
        copy.reset();
        files.Remove(partial);
        return BackupResult{status, {}};
    };
    if (!original.empty() && !copy->WriteAt(0, original.data(), original.size())) return fail(StatusOf(copy->LastError()));
    if (!copy->Sync()) return fail(StatusOf(copy->LastError()));
    std::vector<uint8_t> back(original.size());
    const int64_t copySize = copy->Size();
    if (copySize < 0 || (copySize == size && !back.empty() && !copy->ReadAt(0, back.data(), back.size())))
        return fail(StatusOf(copy->LastError(), BackupStatus::ReadError));
    if (copySize != size || back != original) return fail(BackupStatus::Differs);
    copy.reset();  // closed before it is named: Windows renames no open file

    std::string path;
    for (int n = 1;; ++n) {
        if (n > MaximumNamesPerSecond) return fail(BackupStatus::NamesTaken);
        path = backupName(n);
        const IoError error = files.NameNew(partial, path);
        if (error == IoError::None) break;
        if (error != IoError::Exists) return fail(StatusOf(error));
    }
    if (const IoError e = files.SyncFolder(folder); e != IoError::None) {
        // Named, but the name may not outlast a crash: not a backup to count on.
        files.Remove(path);
        return {StatusOf(e), {}};
    }
    return {BackupStatus::Made, path};
}

const char* BackupReasonText(BackupStatus status) {
    switch (status) {
        case BackupStatus::NoSpace: return "not enough space";
        case BackupStatus::NoPermission: return "no permission";
        case BackupStatus::TooLarge: return "the file is larger than 256 MiB";
        case BackupStatus::NameTooLong: return "the name is too long";
        case BackupStatus::NotAFolder: return "backups is not a folder";
        case BackupStatus::NamesTaken: return "every name for this second is taken";
        case BackupStatus::WriteError: return "a write error";
        case BackupStatus::ReadError:
        case BackupStatus::ReadFailed: return "a read error";
        case BackupStatus::Differs: return "the copy differs from the file";
        case BackupStatus::CannotName: return "the file system cannot name it safely";
        case BackupStatus::Made: break;
    }
    return "";
}

std::tm LocalTime() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    return local;
}
