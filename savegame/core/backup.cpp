#include "savegame/core/backup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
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

// A savegame's name as its backups' names take it apart.
struct StemAndExtension {
    std::string stem, extension;
};
StemAndExtension SplitName(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

// Names the way the file system tells them apart: Windows ignores letters' case.
bool SameText(const std::string& a, const std::string& b) {
#ifdef _WIN32
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
#else
    return a == b;
#endif
}

// Reads `expected` at `at` in `text`, moving past it.
bool Take(const std::string& text, size_t& at, const std::string& expected) {
    if (text.size() - at < expected.size() || !SameText(text.substr(at, expected.size()), expected)) return false;
    at += expected.size();
    return true;
}

// `count` decimal digits at `at`, moving past them.
std::optional<int> TakeDigits(const std::string& text, size_t& at, size_t count) {
    if (text.size() - at < count) return std::nullopt;
    int n = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    at += count;
    return n;
}

// YYYYMMDD-HHMMSS, then -N (2 or more) when there is one.
bool TakeStamp(const std::string& text, size_t& at, BackupName& out) {
    const auto year = TakeDigits(text, at, 4), month = TakeDigits(text, at, 2), day = TakeDigits(text, at, 2);
    if (!year || !month || !day || !Take(text, at, "-")) return false;
    const auto hour = TakeDigits(text, at, 2), minute = TakeDigits(text, at, 2), second = TakeDigits(text, at, 2);
    if (!hour || !minute || !second) return false;
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60) return false;
    out.time.tm_year = *year - 1900;
    out.time.tm_mon = *month - 1;
    out.time.tm_mday = *day;
    out.time.tm_hour = *hour;
    out.time.tm_min = *minute;
    out.time.tm_sec = *second;
    out.number = 1;
    if (at < text.size() && text[at] == '-' && at + 1 < text.size() && text[at + 1] >= '1' && text[at + 1] <= '9') {
        size_t end = at + 1;
        int n = 0;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - at <= 9) n = n * 10 + (text[end++] - '0');
        if (n < 2) return false;
        out.number = n;
        at = end;
    }
    return true;
}

// Removes the savegame's copies that were cut short, as only its one writer may.
void RemoveCopiesCutShort(FileSystem& files, const std::string& folder, const std::string& savegameName) {
    std::vector<FolderEntry> entries;
    if (files.ListFolder(folder, entries) != IoError::None) return;
    for (const FolderEntry& e : entries) {
        const std::optional<BackupName> name = ParseBackupName(e.name, savegameName);
        if (e.file && name && name->kind == BackupKind::Incomplete) files.Remove(JoinPath(folder, e.name));
    }
}

bool AllZero(const uint8_t* p, size_t n) {
    return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

}  // namespace

std::string BackupFolder(const std::string& workingPath) { return JoinPath(FolderOf(workingPath), "backups"); }

std::optional<BackupName> ParseBackupName(const std::string& fileName, const std::string& savegameName) {
    const StemAndExtension split = SplitName(savegameName);
    BackupName name;
    size_t at = 0;
    if (!Take(fileName, at, split.stem + "-")) return std::nullopt;
    const size_t afterStem = at;
    if (Take(fileName, at, "unsaved-") && TakeStamp(fileName, at, name) && Take(fileName, at, split.extension)) {
        const std::string rest = fileName.substr(at);
        name.kind = BackupKind::Kept;
        if (SameText(rest, ".json")) return name;
        name.declined = true;
        if (SameText(rest, "-declined.json")) return name;
    }
    at = afterStem;
    name = BackupName{};
    if (!TakeStamp(fileName, at, name) || !Take(fileName, at, split.extension)) return std::nullopt;
    const std::string rest = fileName.substr(at);
    if (rest.empty()) return name;
    name.kind = BackupKind::Incomplete;
    if (SameText(rest, ".partial")) return name;
    return std::nullopt;
}

BackupResult MakeBackup(FileSystem& files, const std::string& workingPath, TStream& stream, const std::tm& now,
                        const BackupProgress& progress) {
    const int64_t size = stream.Size();
    const std::string folder = BackupFolder(workingPath);
    if (const IoError e = files.MakeFolder(folder); e != IoError::None) return {StatusOf(e), {}};

    const std::string name = FileNameOf(workingPath);
    const StemAndExtension split = SplitName(name);
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d%02d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
                  now.tm_hour, now.tm_min, now.tm_sec);
    auto backupName = [&](int n) {
        // Built by appending: GCC 12 takes the concatenation of temporaries
        // here for an overlapping copy.
        std::string copyName = split.stem;
        copyName.append(stamp);
        if (n > 1) copyName.append("-").append(std::to_string(n));
        copyName.append(split.extension);
        return JoinPath(folder, copyName);
    };

    // The savegame's writer holds its lock: no other writer is making a copy
    // of it now, so each of its .partial copies is one a crash or a kill cut
    // short.
    if (stream.IsWriter()) RemoveCopiesCutShort(files, folder, name);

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
    // Two buffers of a chunk at the most, whatever the savegame's size, and
    // not cleared first: every byte is read into before it is used.
    const auto chunk = static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(size, 1), int64_t(BackupChunk)));
    const std::unique_ptr<uint8_t[]> original(new uint8_t[chunk]);
    for (int64_t at = 0; at < size; at += static_cast<int64_t>(chunk)) {
        const auto n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(chunk), size - at));
        if (progress) progress(at, size);
        if (!stream.Seek(at) || !stream.Read(original.get(), n)) return fail(BackupStatus::ReadFailed);
        // A chunk of zeros before the last is left to the file system, which
        // reads it back as zeros: a sparse savegame's copy stays sparse.
        if (at + static_cast<int64_t>(n) < size && AllZero(original.get(), n)) continue;
        if (!copy->WriteAt(at, original.get(), n)) return fail(StatusOf(copy->LastError()));
    }
    if (!copy->Sync()) return fail(StatusOf(copy->LastError()));

    // Read back, a chunk of the copy against the same chunk of the savegame.
    const int64_t copySize = copy->Size();
    if (copySize < 0) return fail(StatusOf(copy->LastError(), BackupStatus::ReadError));
    if (copySize != size) return fail(BackupStatus::Differs);
    const std::unique_ptr<uint8_t[]> back(new uint8_t[chunk]);
    for (int64_t at = 0; at < size; at += static_cast<int64_t>(chunk)) {
        const auto n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(chunk), size - at));
        if (progress) progress(at, size);
        if (!copy->ReadAt(at, back.get(), n)) return fail(StatusOf(copy->LastError(), BackupStatus::ReadError));
        if (!stream.Seek(at) || !stream.Read(original.get(), n)) return fail(BackupStatus::ReadFailed);
        if (std::memcmp(back.get(), original.get(), n) != 0) return fail(BackupStatus::Differs);
    }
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
