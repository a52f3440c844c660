#include "savegame/core/backup.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

BackupStatus StatusOf(IoError error) {
    return error == IoError::NoSpace ? BackupStatus::NoSpace : BackupStatus::NoPermission;
}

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

    std::unique_ptr<RandomAccessFile> copy;
    std::string path;
    for (int n = 1; !copy; ++n) {
        if (n > 999) return {BackupStatus::NoPermission, {}};
        // Built by appending: GCC 12 takes the concatenation of temporaries
        // here for an overlapping copy.
        std::string copyName = stem;
        copyName.append(stamp);
        if (n > 1) copyName.append("-").append(std::to_string(n));
        copyName.append(extension);
        path = JoinPath(folder, copyName);
        IoError error = IoError::None;
        copy = files.CreateNew(path, error);
        if (!copy && error != IoError::Exists) return {StatusOf(error), {}};
    }

    auto fail = [&](BackupStatus status) {
        copy.reset();
        files.Remove(path);
        return BackupResult{status, {}};
    };
    if (!original.empty() && !copy->WriteAt(0, original.data(), original.size())) return fail(StatusOf(copy->LastError()));
    if (!copy->Sync()) return fail(StatusOf(copy->LastError()));
    std::vector<uint8_t> back(original.size());
    if (copy->Size() != size || (!back.empty() && !copy->ReadAt(0, back.data(), back.size())) || back != original)
        return fail(BackupStatus::Differs);
    return {BackupStatus::Made, path};
}

