// backups and restore: a savegame's backups listed, compared with it and
// pruned, and one of them made the savegame's bytes again.
#include "tools/zarnok-save/character_json.h"

#include "savegame/core/kept.h"
#include "savegame/core/sha256.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <tuple>

namespace cli {

namespace {

// A file of the backups folder that is one of the savegame's.
struct Entry {
    // Listed entries keep this joined form, and the listing shows it through ShownPath.
    std::string path;  // the folder of FILE as given, joined with the name
    // Parsed from the file name by ParseBackupName against the savegame's own file name; it
    // supplies the kind, the time, the -N number and the declined flag that the listing, pruning
    // and restore rely on.
    BackupName name;
    // Taken from the folder listing, not from opening the file.
    int64_t size = 0;
};

// Newest first by the time in the name, then by its -N.
bool Newer(const Entry& x, const Entry& y) {
    const std::tm& a = x.name.time;
    const std::tm& b = y.name.time;
    // The time is compared field by field from year down to second, so a later time gives a
    // greater tuple. The -N number breaks ties within one second, so of two backups stamped alike,
    // -2 sorts before -1.
    const auto key = [](const std::tm& t, const Entry& e) {
        return std::make_tuple(t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, e.name.number);
    };
    // Greater means newer here, so the sort puts the newest first.
    if (key(a, x) != key(b, y)) return key(a, x) > key(b, y);
    // Entries equal in time and number fall back to path order, which keeps the sort order fixed
    // from run to run.
    return x.path < y.path;
}

// The savegame's backups, copies cut short and kept edits, newest first; an
// absent folder holds none.
bool ListEntries(FileSystem& files, const std::string& path, std::vector<Entry>& out, std::ostream& err) {
    // Cleared first, so the not-found return below leaves an empty list rather than stale entries.
    out.clear();
    const std::string folder = BackupFolder(path);
    std::vector<FolderEntry> entries;
    const IoError error = files.ListFolder(folder, entries);
    // A savegame that was never backed up has no folder; that counts as success with an empty
    // list, not as an error.
    if (error == IoError::NotFound) return true;
    if (error != IoError::None) {
        err << "zarnok-save: Unable to list " << ShownPath(folder) << "\n";
        return false;
    }
    for (const FolderEntry& e : entries) {
        // Subfolders are skipped; only plain files can be backups.
        if (!e.file) continue;
        // Only names that ParseBackupName accepts for this savegame's file name are kept, so other
        // savegames' backups in the same folder never appear.
        if (const std::optional<BackupName> name = ParseBackupName(e.name, FileNameOf(path)))
            out.push_back({JoinPath(folder, e.name), *name, e.size});
    }
    // This order fixes the numbers that the listing prints, and restore resolves a number through
    // the same ListEntries and sort, so both agree on what "2" means.
    std::sort(out.begin(), out.end(), Newer);
    return true;
}

// 1 MiB. Hashing and restore's comparison both read whole files in pieces of this size.
constexpr size_t kChunk = size_t{1} << 20;

// A heap buffer of kChunk bytes, left uninitialised; callers fill only the first n bytes of each
// chunk before using them.
std::unique_ptr<uint8_t[]> Buffer() { return std::unique_ptr<uint8_t[]>(new uint8_t[kChunk]); }

// The SHA-256 of the whole of `stream`, read a chunk at a time.
std::optional<Sha256Digest> StreamSha256(TStream& stream) {
    const auto buffer = Buffer();
    Sha256 sha;
    // A 2.5 MiB stream is read as 1 MiB, 1 MiB and 0.5 MiB. An empty stream skips the loop and
    // gets the digest of no bytes.
    for (int64_t at = 0; at < stream.Size(); at += static_cast<int64_t>(kChunk)) {
        const auto n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kChunk), stream.Size() - at));
        // The stream is seeked before every read, so the stream's earlier position does not
        // matter. Any failed seek or read gives no digest at all rather than the digest of part of
        // the file.
        if (!stream.Seek(at) || !stream.Read(buffer.get(), n)) return std::nullopt;
        sha.Update(buffer.get(), n);
    }
    return sha.Finish();
}

// tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1. The ISO form, with its 'T',
// goes into JSON; the spaced form goes into the text listing.
std::string Time(const std::tm& t, bool iso) {
    char text[96];
    std::snprintf(text, sizeof text, iso ? "%04d-%02d-%02dT%02d:%02d:%02d" : "%04d-%02d-%02d %02d:%02d:%02d",
                  t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

// 1 gives "1 value"; 0 or 3 give "0 values" or "3 values".
std::string Counted(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What the listing says of one entry, against the savegame as it is now.
struct Described {
    std::string sha256;            // of the whole file; "" when it cannot be read
    bool readable = false;         // as a savegame (a backup)
    std::string verdict;           // check's, or what the entry is
    std::string difference;        // against the savegame now
    // The entry's object for --json output, filled in step by step as Describe learns each fact.
    nlohmann::ordered_json json;
};

// The entry is judged by its kind. Incomplete copies are only hashed. Kept edits are applied in
// memory to `now` to count their values. Backups are loaded, checked and diffed against `now`.
// `number` is the entry's 1-based place in the listing.
Described Describe(FileSystem& files, const Entry& e, LoadedSave& now, int number) {
    Described d;
    nlohmann::ordered_json& j = d.json;
    j["number"] = number;
    j["kind"] = e.name.kind == BackupKind::Backup ? "backup" : e.name.kind == BackupKind::Kept ? "kept" : "incomplete";
    j["path"] = ShownPath(e.path);
    j["time"] = Time(e.name.time, true);
    j["size"] = e.size;
    // Every kind is hashed. If the file cannot be opened or read, sha256 stays empty and the JSON
    // gets null.
    if (auto stream = files.OpenStream(e.path, OpenMode::Read)) {
        if (const auto digest = StreamSha256(*stream)) d.sha256 = HexOf(*digest);
    }
    j["sha256"] = d.sha256.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(d.sha256);
    switch (e.name.kind) {
        // A copy cut short is not loaded or parsed; it only gets its size and hash.
        case BackupKind::Incomplete:
            d.verdict = "incomplete";
            d.difference = "-";
            return d;
        case BackupKind::Kept: {
            // Its values as apply would take them, on the savegame as it is.
            std::istringstream none;
            std::ostringstream quiet;
            // -1 marks kept edits that could not be read, parsed or applied.
            int values = -1;
            bool matches = false;
            if (const std::optional<std::string> text = ReadInput(files, e.path, none, quiet)) {
                try {
                    const nlohmann::json patch = ParseJson(*text, e.path);
                    Edits edits(now.save);
                    // Forced, so edits made on another state of the file are still counted.
                    // Whether they fit the file as it is now is worked out separately below.
                    EditByPatch(edits, now, patch, true);
                    values = static_cast<int>(edits.Count());
                    // Matches only when the patch's size and fields hash both equal the savegame's
                    // current ones. A missing key gives null, which never equals a number or a
                    // text.
                    matches = patch.value(json_key::Size, nlohmann::json()) == nlohmann::json(now.save.Size) &&
                              patch.value(json_key::FieldsSha256, nlohmann::json()) ==
                                  nlohmann::json(FieldsSha256(now.save));
                } catch (const Refusal&) {
                }
            }
            // For example, "kept (declined): 3 values" or "kept: unreadable".
            d.verdict = std::string(e.name.declined ? "kept (declined)" : "kept") + ": " +
                        (values < 0 ? std::string("unreadable") : Counted(values, "value", "values"));
            d.difference = values < 0 ? "-" : matches ? "matches" : "made on another state of the file";
            j["kept"] = {{"values", values < 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(values)},
                         {"matches", matches},
                         {"declined", e.name.declined}};
            return d;
        }
        case BackupKind::Backup: break;
    }
    LoadedSave backup;
    // A backup that does not load as a savegame gets a verdict, null check and null differs, and
    // nothing further.
    if (LoadSave(files, e.path, backup).status != ReadStatus::Ok) {
        d.verdict = "not a savegame";
        d.difference = "-";
        j["check"] = nullptr;
        j["differs"] = nullptr;
        return d;
    }
    d.readable = true;
    // Only the number of findings is kept, not the findings themselves.
    const size_t findings = CheckSave(backup).size();
    d.verdict = findings == 0 ? "clean" : Counted(static_cast<int64_t>(findings), "finding", "findings");
    j["check"] = {{"findings", findings}};
    const DiffResult diff = DiffSaves(now, backup);
    // Differing bytes that are not counted as values: those outside the values plus the raw ones.
    const int64_t elsewhere = diff.outsideBytes + diff.rawBytes;
    if (diff.readFailed) {
        d.difference = "unreadable";
        j["differs"] = nullptr;
    } else if (diff.Identical()) {
        d.difference = "identical";
    } else {
        // For example, "4 values (12 bytes elsewhere)". A size difference takes the place of the
        // elsewhere note.
        d.difference = Counted(diff.Values(), "value", "values");
        if (diff.sizesDiffer) d.difference += " (another size)";
        else if (elsewhere > 0) d.difference += " (" + Counted(elsewhere, "byte", "bytes") + " elsewhere)";
    }
    // When reading failed, "differs" stays the null set above.
    if (!diff.readFailed)
        j["differs"] = {{"identical", diff.Identical()},
                        {"values", diff.Values()},
                        {"bytes_elsewhere", elsewhere},
                        {"sizes_differ", diff.sizesDiffer}};
    return d;
}

struct BackupsOptions {
    std::string file;
    bool json = false;
    bool prune = false;
    int keep = 0;
    bool includeKept = false;
    bool dryRun = false;
};

// Deletes all but the newest `keep` backups (and kept edits, when asked).
int Prune(FileSystem& files, const BackupsOptions& o, const std::vector<Entry>& entries, std::ostream& out,
          std::ostream& err, RunOutcome* outcome) {
    // A failed removal sets the write-failed status but does not stop the loop; the later entries
    // are still pruned.
    int status = kExitSame;
    int backups = 0, kept = 0;
    for (const Entry& e : entries) {
        const bool isKept = e.name.kind == BackupKind::Kept;
        // Copies cut short are never pruned, and kept edits are pruned only with --include-kept.
        if (e.name.kind == BackupKind::Incomplete || (isKept && !o.includeKept)) continue;
        // Backups and kept edits are counted separately, and the entries come newest first. With
        // --keep 2 and five backups, the first two survive and the other three are removed.
        if (++(isKept ? kept : backups) <= o.keep) continue;
        if (o.dryRun) {
            out << "would remove " << ShownPath(e.path) << "\n";
        } else if (files.Remove(e.path)) {
            out << "removed " << ShownPath(e.path) << "\n";
            // `outcome` may be null; it is only counted when one is given.
            if (outcome) ++outcome->removed;
        } else {
            err << "zarnok-save: Unable to remove " << ShownPath(e.path) << "\n";
            status = kExitWriteFailed;
        }
    }
    return status;
}

int RunBackups(const BackupsOptions& o, Context& c) {
    // A --keep of 0 is the default and means "not given", so --prune and --keep must come
    // together; CLI::Range already refuses 0 when --keep is given.
    if (o.prune != (o.keep > 0)) {
        c.err << "zarnok-save: --prune goes with --keep N (N 1 or more)\n"
              << "Run 'zarnok-save backups --help' for more information.\n";
        return kExitError;
    }
    if ((o.includeKept || o.dryRun) && !o.prune) {
        c.err << "zarnok-save: --include-kept and --dry-run go with --prune\n"
              << "Run 'zarnok-save backups --help' for more information.\n";
        return kExitError;
    }
    LoadedSave now;
    // The savegame is loaded first, so a missing or unreadable FILE fails before any backup is
    // looked at.
    if (!Load(c.files, o.file, now, c.err)) return kExitError;
    std::vector<Entry> entries;
    if (!ListEntries(c.files, o.file, entries, c.err)) return kExitError;
    // Pruning neither loads nor diffs any backup, so it stays cheap for large folders.
    if (o.prune) return Prune(c.files, o, entries, c.out, c.err, c.outcome);

    auto doc = nlohmann::ordered_json::array();
    // Only the text form says there are no backups; the JSON form prints an empty array.
    if (entries.empty() && !o.json) c.out << "no backups of " << o.file << "\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        Described d = Describe(c.files, entries[i], now, static_cast<int>(i + 1));
        if (o.json) {
            doc.push_back(std::move(d.json));
            continue;
        }
        char number[32];
        // %3zu right-aligns the entry numbers to three columns.
        std::snprintf(number, sizeof number, "%3zu  ", i + 1);
        c.out << number << Time(entries[i].name.time, false) << "  " << entries[i].size << " bytes  "
              << (d.sha256.empty() ? std::string("-") : d.sha256.substr(0, 12)) << "  " << d.verdict << "  "
              << d.difference << "  " << ShownPath(entries[i].path) << "\n";
    }
    // Indented by 2. Invalid UTF-8 in a string is replaced instead of making the dump throw.
    if (o.json) c.out << doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    return kExitSame;
}

void SetupBackups(CLI::App& app, BackupsOptions& o) {
    app.add_option("FILE", o.file, "the savegame")->required();
    app.add_flag("--json", o.json, "the list as JSON (docs/zarnok-save.md describes it)");
    app.add_flag("--prune", o.prune, "delete all but the newest --keep N backups");
    app.add_option("--keep", o.keep, "with --prune: how many of the newest backups stay, 1 or more")
        ->check(CLI::Range(1, 1000000));
    app.add_flag("--include-kept", o.includeKept, "with --prune: kept edits too, the newest N of them staying");
    app.add_flag("--dry-run", o.dryRun, "with --prune: list what would be deleted and delete nothing");
    app.footer("Lists, newest first and numbered from 1, the backups in backups/ beside FILE: their time, size,\n"
               "the start of their SHA-256, what check says of them and how they differ from FILE now; and\n"
               "copies cut short (incomplete) and edits kept unsaved (kept).");
}

}  // namespace

const Command BackupsCommand = MakeCommand<BackupsOptions, SetupBackups, RunBackups>(
    "backups", "lists a savegame's backups, newest first, and how each differs from it; or prunes them",
    "zarnok-save backups party.dod\n"
    "zarnok-save backups --json party.dod\n"
    "zarnok-save backups party.dod --prune --keep 5");

// ---- restore --------------------------------------------------------------

namespace {


struct RestoreOptions {
    std::string file;
    std::string backup;  // a path, or a number of the list
    bool latest = false;
    bool noBackup = false;
    bool dryRun = false;
};

// The backup that `o` names, as a path, resolved before anything is made;
// nothing (and why on `err`) when it names none or one that cannot be restored.
std::optional<std::string> ResolveBackup(const RestoreOptions& o, Context& c) {
    const std::string nothing = "; nothing was written\n";
    // Up to six ASCII digits counts as a listing number. A longer digit string is taken as a path,
    // and std::stoul below never sees more than six digits.
    const bool number = !o.backup.empty() && o.backup.size() <= 6 &&
                        std::all_of(o.backup.begin(), o.backup.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    // Stays empty for a path whose name is not one of this savegame's backup names; such a file is
    // still restored, provided it loads as a savegame of the same size.
    std::optional<BackupKind> kind;
    std::string path = o.backup;
    if (o.latest || number) {
        std::vector<Entry> entries;
        if (!ListEntries(c.files, o.file, entries, c.err)) return std::nullopt;
        const Entry* chosen = nullptr;
        if (o.latest) {
            // The newest entry of kind Backup, so a newer kept edit or a newer copy cut short is
            // passed over.
            const auto newest = std::find_if(entries.begin(), entries.end(),
                                             [](const Entry& e) { return e.name.kind == BackupKind::Backup; });
            if (newest == entries.end()) {
                c.err << "zarnok-save: no backup of " << o.file << nothing;
                return std::nullopt;
            }
            chosen = &*newest;
        } else {
            // Numbers count every listed entry, kept and incomplete ones included, just as
            // `backups` prints them; the kind checks below then refuse any entry that is not a
            // backup.
            const size_t n = std::stoul(o.backup);
            // "0" and any number past the list are refused, and the message says how many entries
            // the list has.
            if (n < 1 || n > entries.size()) {
                c.err << "zarnok-save: no backup " << o.backup << " of " << o.file << " (zarnok-save backups "
                      << o.file << " lists " << entries.size() << ")" << nothing;
                return std::nullopt;
            }
            chosen = &entries[n - 1];
        }
        path = chosen->path;
        kind = chosen->name.kind;
    } else if (const std::optional<BackupName> name = ParseBackupName(FileNameOf(path), FileNameOf(o.file))) {
        kind = name->kind;
    }
    // A path typed by the user is echoed as typed; one taken from the list is shown through
    // ShownPath.
    const std::string shown = o.latest || number ? ShownPath(path) : path;
    // An empty kind compares unequal to both kinds, so unrecognised paths pass through.
    if (kind == BackupKind::Incomplete) {
        c.err << "zarnok-save: " << shown << " is a copy cut short, no backup" << nothing;
        return std::nullopt;
    }
    if (kind == BackupKind::Kept) {
        c.err << "zarnok-save: " << shown << " holds kept edits, no backup: zarnok-save apply " << o.file << " "
              << shown << " applies them" << nothing;
        return std::nullopt;
    }
    return path;
}

int RunRestore(const RestoreOptions& o, Context& c) {
    const std::string nothing = "; nothing was written\n";
    // Exactly one of BACKUP and --latest must be given.
    if (o.latest == !o.backup.empty()) {
        c.err << "zarnok-save: give BACKUP or --latest, one of them\n"
              << "Run 'zarnok-save restore --help' for more information.\n";
        return kExitError;
    }
    const std::optional<std::string> backupPath = ResolveBackup(o, c);
    if (!backupPath) return kExitError;
    const std::string backupShown = o.backup.empty() || o.latest || o.backup != *backupPath ? ShownPath(*backupPath)
                                                                                              : *backupPath;
    LoadedSave backup;
    // The backup is fully loaded before FILE is opened for writing, so a bad backup never takes
    // the writer lock.
    const LoadResult backupRead = LoadSave(c.files, *backupPath, backup);
    if (backupRead.status != ReadStatus::Ok) {
        c.err << "zarnok-save: " << LoadErrorText(backupRead, backupShown) << nothing;
        return kExitError;
    }

    // The savegame, held as its one writer from its read to the last write.
    LoadedSave file;
    IoError openError = IoError::None;
    if (!o.dryRun) {
        // A dry run never opens a writer. Busy means another program holds FILE, and the restore
        // gives up without waiting further.
        std::unique_ptr<TStream> writer = OpenWriter(c.files, o.file, WriterWait, openError);
        if (openError == IoError::Busy) {
            c.err << "zarnok-save: " << o.file << " is being written by another program" << nothing;
            return kExitError;
        }
        // A null writer without Busy falls through to the check below, which reports why FILE
        // cannot be read or written.
        if (writer) {
            // The writer stream is handed to `file`, and `file.stream` is then the one stream that
            // backs up, writes and reads back FILE.
            const LoadResult loaded = LoadFrom(std::move(writer), file);
            if (loaded.status != ReadStatus::Ok) {
                c.err << "zarnok-save: " << LoadErrorText(loaded, o.file) << nothing;
                return kExitError;
            }
        }
    }
    // Without a stream, either this is a dry run or the open failed. Load is called first so a
    // load error is reported ahead of the open failure; a dry run goes on with this read-only
    // copy.
    if (!file.stream) {
        if (!Load(c.files, o.file, file, c.err)) return kExitError;
        if (!o.dryRun) {
            c.err << "zarnok-save: Unable to open " << o.file << " for writing" << nothing;
            return kExitError;
        }
    }
    // Only backups of the same size are restored, so the in-place write below never changes FILE's
    // length.
    if (file.save.Size != backup.save.Size) {
        c.err << "zarnok-save: " << backupShown << " has " << backup.save.Size << " bytes and " << o.file << " "
              << file.save.Size << ": a backup of another savegame, or of another time of play" << nothing;
        return kExitError;
    }
    const DiffResult diff = DiffSaves(file, backup);
    if (diff.readFailed) {
        c.err << "zarnok-save: Unable to read " << o.file << " or " << backupShown << nothing;
        return kExitError;
    }
    // An identical backup writes nothing and makes no backup of FILE.
    if (diff.Identical()) {
        c.out << "nothing to change\n";
        return kExitSame;
    }
    std::ostringstream changes;
    // The change list is built before any write. A dry run prints it; a real restore prints it
    // only after the read-back check has passed.
    PrintDiff(diff, file, backup, changes);
    if (o.dryRun) {
        c.out << changes.str();
        return kExitSame;
    }
    // The hash of the whole backup, computed before anything is written; the bytes read back from
    // FILE must match it.
    const std::optional<Sha256Digest> wanted = StreamSha256(*backup.stream);
    if (!wanted) {
        c.err << "zarnok-save: Unable to read " << backupShown << nothing;
        return kExitError;
    }

    // The savegame's present bytes first, so that the restore can be undone.
    TStream& stream = *file.stream;
    std::string made;
    if (!o.noBackup) {
        // The backup is made from the writer stream itself, so it holds FILE's bytes as they are
        // under this lock.
        const BackupResult result = MakeBackup(c.files, o.file, stream, LocalTime());
        if (result.status != BackupStatus::Made) {
            c.err << "zarnok-save: no backup of " << o.file << " could be made (" << BackupReasonText(result.status)
                  << ")" << nothing << "(--no-backup restores without one)\n";
            return kExitError;
        }
        made = ShownPath(result.path);
    }
    // Used in every failure message from here on, to tell the user how to undo a partial write.
    const std::string restore = made.empty() ? "no backup was made" : "restore the backup " + made;

    // Every run of bytes where the two differ, written in place, and nothing
    // else; then one flush.
    const auto mine = Buffer();
    const auto theirs = Buffer();
    bool wrote = false;
    // Records the outcome only once something was written, and is called before each return from
    // here on, so a partial restore is still reported.
    auto told = [&] {
        if (!c.outcome || !wrote) return;
        c.outcome->written = true;
        c.outcome->path = o.file;
        c.outcome->backup = made;
    };
    const int64_t size = file.save.Size;
    // FILE and the backup are read in the same chunks, so offsets line up; each chunk is compared
    // byte by byte.
    for (int64_t at = 0; at < size; at += static_cast<int64_t>(kChunk)) {
        const auto n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kChunk), size - at));
        if (!stream.Seek(at) || !stream.Read(mine.get(), n) || !backup.stream->Seek(at) ||
            !backup.stream->Read(theirs.get(), n)) {
            told();
            c.err << "zarnok-save: Unable to read " << o.file << " or " << backupShown << " while restoring; "
                  << (wrote ? "it may hold part of the backup: " + restore + "\n" : "nothing was written\n");
            // A failure before the first write is a plain error; after it, FILE may be half
            // restored and the exit says so.
            return wrote ? kExitWriteFailed : kExitError;
        }
        for (size_t i = 0; i < n;) {
            if (mine[i] == theirs[i]) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < n && mine[end] != theirs[end]) ++end;
            // The seek is needed because the reads moved the position; only the differing run is
            // written.
            if (!stream.Seek(at + static_cast<int64_t>(i)) || !stream.Write(theirs.get() + i, end - i)) {
                told();
                c.err << "zarnok-save: writing " << o.file << " failed, and it may hold part of the backup: " << restore
                      << "\n";
                return kExitWriteFailed;
            }
            wrote = true;
            // Skips past the run just written; the byte at `end` already matches.
            i = end;
        }
    }
    told();
    // One flush after all writes; a failed flush may leave FILE partly written.
    if (!stream.Flush()) {
        c.err << "zarnok-save: writing " << o.file << " failed, and it may hold part of the backup: " << restore
              << "\n";
        return kExitWriteFailed;
    }
    // Read back through the same open, under the same lock.
    const std::optional<Sha256Digest> now = StreamSha256(stream);
    if (!now) {
        c.err << "zarnok-save: " << o.file << " was written but could not be read back: " << restore << "\n";
        return kExitWriteFailed;
    }
    if (*now != *wanted) {
        c.err << "zarnok-save: " << o.file << " was written but does not hold the bytes of " << backupShown << ": "
              << restore << "\n";
        return kExitWriteFailed;
    }
    // Printed only after the read-back hash matched, so the user sees the changes only on a
    // restore that succeeded.
    c.out << changes.str();
    if (!made.empty()) c.out << "backup: " << made << "\n";
    return kExitSame;
}

void SetupRestore(CLI::App& app, RestoreOptions& o) {
    app.add_option("FILE", o.file, "the savegame")->required();
    app.add_option("BACKUP", o.backup, "the backup: its path, or its number in zarnok-save backups FILE");
    app.add_flag("--latest", o.latest, "the newest backup");
    app.add_flag("--dry-run", o.dryRun, "print what would change and write nothing");
    app.add_flag("--no-backup", o.noBackup, "make no copy of FILE's present bytes in backups/ first");
    app.footer("Makes FILE byte for byte the backup: writes in place the bytes where the two differ, after a\n"
               "copy of FILE's present bytes in backups/ beside it, so that a restore can be restored too.");
}

}  // namespace

const Command RestoreCommand = MakeCommand<RestoreOptions, SetupRestore, RunRestore>(
    "restore", "makes a savegame byte for byte one of its backups (a path, --latest or a number of the list)",
    "zarnok-save restore party.dod --latest\n"
    "zarnok-save restore party.dod 2\n"
    "zarnok-save restore party.dod backups/party-20260105-143000.dod");

}  // namespace cli
