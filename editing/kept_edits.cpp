/*
 * Turns the window's unsaved values into an apply patch kept in the backups folder, and finds such
 * a patch again after a load. KeptEditsText plans a save of the values and diffs its decoded bytes
 * with the savegame. Keep writes that text under a temporary name, swaps it in and holds the
 * result open read-write. Newest skips files another editor holds, checks the newest one's size
 * and field hash against the load, and replays it through apply's code; Decline renames it so it
 * is not offered again.
 */
#include "editing/kept_edits.h"

#include "savegame/core/backup.h"
#include "savegame/core/kept.h"
#include "tools/zarnok-save/character_json.h"
#include "tools/zarnok-save/commands.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

// Kept edits are a patch: far below what apply reads at most.
constexpr int64_t kLargestKept = int64_t{1} << 20;

std::string TemporaryOf(const std::string& path) { return path + ".partial"; }

// Newest sorts by this in descending order: the name's time field by field, then its number, so -2
// within one second comes before -1.
auto Order(const std::tm& t, int number) {
    return std::make_tuple(t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, number);
}

std::optional<std::string> ReadText(FileSystem& files, const std::string& path) {
    const auto file = files.Open(path, OpenMode::Read);
    if (!file) return std::nullopt;
    const int64_t size = file->Size();
    // A failed size query or a file over the limit is not read; Newest then returns it as found
    // but not matching.
    if (size < 0 || size > kLargestKept) return std::nullopt;
    std::string text(static_cast<size_t>(size), '\0');
    if (size > 0 && !file->ReadAt(0, text.data(), text.size())) return std::nullopt;
    return text;
}

// The file as apply sees it, from the bytes the load read.
void Loaded(const Savegame& saved, const FileBlocks& file, LoadedSave& loaded) {
    loaded.save = saved;
    loaded.read = file;
    SeeRegion(loaded);
}

}  // namespace

std::string KeptEditsText(const Savegame& saved, const FileBlocks& file, const Roster& roster, const Party& party) {
    // Values equal to the load's need no plan: the empty text makes Keep remove this run's file.
    if (roster == saved.Characters && party == saved.Values) return {};
    // The values as the file would hold them after a save: a number's low
    // bytes, a level's low bits, a name cut to its field.
    SavePlan plan = PlanSave(FileBlocks(file), roster, party, &saved.Characters);
    if (plan.Empty()) return {};
    Savegame written;
    // Reading the planned bytes back gives the values as the file would hold them, so the patch
    // holds only what a save would write.
    DecodeSavegame(plan.after, written);
    const nlohmann::ordered_json changes = cli::PatchOf(saved, written);
    if (changes.empty()) return {};
    nlohmann::ordered_json doc;
    // The ordered JSON keeps these keys first; Newest returns a patch unmatched when its size or
    // field hash differs from the loaded file.
    doc[cli::json_key::Schema] = 1;
    doc[cli::json_key::Size] = saved.Size;
    doc[cli::json_key::FieldsSha256] = FieldsSha256(saved);
    for (const auto& [key, value] : changes.items()) doc[key] = value;
    return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

void KeptEdits::Keep(FileSystem& files, const std::string& working, const Savegame& saved, const FileBlocks& file,
                     const Roster& roster, const Party& party, const std::tm& now, bool flush) {
    const std::string text = KeptEditsText(saved, file, roster, party);
    if (text.empty()) {
        if (path_.empty()) return;
        held_.reset();
        files.Remove(path_);
        path_.clear();
        return;
    }
    const std::string folder = BackupFolder(working);
    std::unique_ptr<RandomAccessFile> temporary;
    if (path_.empty()) {
        if (files.MakeFolder(folder) != IoError::None) return;
        // A name no other file has, this run's from here on. Its temporary
        // name, made new, keeps two editors starting in one second apart.
        for (int n = 1; n <= 100 && !temporary; ++n) {
            const std::string candidate = KeptEditsPath(working, now, false, n);
            IoError error = IoError::None;
            // A name already taken, or one whose check fails other than as not found, is passed
            // over; CreateNew failing with Exists means another editor made that temporary first,
            // so the next number is tried.
            if (files.Open(candidate, OpenMode::Read, error) || error != IoError::NotFound) continue;
            temporary = files.CreateNew(TemporaryOf(candidate), error);
            if (temporary) {
                path_ = candidate;
                number_ = n;
            } else if (error != IoError::Exists) {
                return;
            }
        }
        if (!temporary) return;
    } else {
        IoError error = IoError::None;
        temporary = files.CreateNew(TemporaryOf(path_), error);
        if (!temporary && error == IoError::Exists) {
            // Left by a run of ours that a crash or a kill cut short.
            files.Remove(TemporaryOf(path_));
            temporary = files.CreateNew(TemporaryOf(path_), error);
        }
        if (!temporary) return;
    }
    // Synced only when flush is set; a failed write or sync goes to the cleanup below.
    const bool written = temporary->WriteAt(0, text.data(), text.size()) && (!flush || temporary->Sync());
    temporary.reset();
    // Windows replaces no file that is open.
    held_.reset();
    // On failure the temporary goes, and the last whole file stays at path_, held again.
    if (!written || files.Replace(TemporaryOf(path_), path_) != IoError::None) {
        files.Remove(TemporaryOf(path_));
        Hold(files);
        return;
    }
    if (flush) files.SyncFolder(folder);
    Hold(files);
}

void KeptEdits::Hold(FileSystem& files) {
    IoError error = IoError::None;
    // Held read-write so that another editor's Newest passes this file over; if the open fails,
    // held_ stays empty and nothing is reported.
    held_ = files.Open(path_, OpenMode::ReadWrite, error);
}

void KeptEdits::LetGo() {
    held_.reset();
    path_.clear();
    number_ = 1;
}

void KeptEdits::Adopt(FileSystem& files, const std::string& path) {
    // Adopting the file already held changes nothing; otherwise the last one is let go, not
    // removed.
    if (path == path_) return;
    LetGo();
    path_ = path;
    Hold(files);
}

std::optional<KeptFound> KeptEdits::Newest(FileSystem& files, const std::string& working, const Savegame& saved,
                                           const FileBlocks& file) const {
    const std::string folder = BackupFolder(working);
    std::vector<FolderEntry> entries;
    if (files.ListFolder(folder, entries) != IoError::None) return std::nullopt;
    struct Candidate {
        std::string path;
        BackupName name;
    };
    std::vector<Candidate> candidates;
    for (const FolderEntry& e : entries) {
        const std::optional<BackupName> name = ParseBackupName(e.name, FileNameOf(working));
        // Only files whose name parses as kept, not declined, edits of this savegame are
        // candidates.
        if (e.file && name && name->kind == BackupKind::Kept && !name->declined)
            candidates.push_back({JoinPath(folder, e.name), *name});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return Order(a.name.time, a.name.number) > Order(b.name.time, b.name.number);
    });
    for (const Candidate& c : candidates) {
        // This run's own file is held by this process, so it skips the busy probe.
        if (c.path != path_) {
            // Held by its writer: another editor is still keeping its edits.
            IoError error = IoError::None;
            if (!files.Open(c.path, OpenMode::ReadWrite, error) && error == IoError::Busy) continue;
        }
        KeptFound found;
        found.path = c.path;
        found.time = c.name.time;
        found.number = c.name.number;
        try {
            const std::optional<std::string> text = ReadText(files, c.path);
            // Unreadable or too large: returned with matches false.
            if (!text) return found;
            const nlohmann::json patch = cli::ParseJson(*text, c.path);
            if (!patch.is_object() || patch.value(cli::json_key::Size, nlohmann::json()) != nlohmann::json(saved.Size) ||
                patch.value(cli::json_key::FieldsSha256, nlohmann::json()) != nlohmann::json(FieldsSha256(saved)))
                return found;
            LoadedSave loaded;
            Loaded(saved, file, loaded);
            cli::Edits edits(loaded.save);
            // Replaying through apply's own code means a patch that apply would refuse throws a
            // Refusal here, leaving matches false.
            cli::EditByPatch(edits, loaded, patch);
            found.roster = edits.roster;
            found.party = edits.party;
            found.matches = true;
        } catch (const cli::Refusal&) {
            // Not edits apply takes on this file: not offered.
        } catch (const nlohmann::json::exception&) {
        }
        // Only the newest candidate not held elsewhere is read; older ones are never reached.
        return found;
    }
    return std::nullopt;
}

bool KeptEdits::Decline(FileSystem& files, const std::string& working, const KeptFound& found) {
    // Declining this run's own file lets it go first, so it is no longer held and the next Keep
    // starts another.
    if (found.path == path_) LetGo();
    // The new name has the same time and number with the declined mark; NotFound counts as done,
    // since nothing is left to offer.
    const IoError error = files.NameNew(found.path, KeptEditsPath(working, found.time, true, found.number));
    return error == IoError::None || error == IoError::NotFound;
}
