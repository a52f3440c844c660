// set, apply and import: values changed through the core's save, as the
// savegame's one writer, every value checked before anything is written.
#include "tools/zarnok-save/character_json.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <functional>
#include <istream>
#include <ostream>

namespace cli {

namespace {

struct WriteOptions {
    bool dryRun = false;
    bool noBackup = false;
    bool force = false;  // apply: kept edits on a file that changed since
    RunOutcome* outcome = nullptr;  // told what was written
};

// Writes the values of `edits` that differ from the file's, through the
// core's save, on the file `file` was read from under the writer's lock.
int WriteValues(FileSystem& files, const std::string& path, LoadedSave& file, const Edits& edits,
                const std::vector<std::string>& lines, const WriteOptions& options, std::ostream& out,
                std::ostream& err);

// Loads the file, takes every change from `edit` (which throws a Refusal at
// the first it refuses, before anything is written), and writes those that
// change a value. The file is opened for writing first, as its one writer,
// and held to the end: a second command waits for the first and then works
// on what the first wrote, so neither loses a value.
int ChangeValues(FileSystem& files, const std::string& path, const WriteOptions& options, std::ostream& out,
                 std::ostream& err, const std::function<void(Edits&, const LoadedSave&)>& edit) {
    LoadedSave file;
    IoError openError = IoError::None;
    std::unique_ptr<TStream> writer;
    if (!options.dryRun) writer = OpenWriter(files, path, WriterWait, openError);
    if (openError == IoError::Busy) {
        err << "zarnok-save: " << path << " is being written by another program; nothing was written\n";
        return kExitError;
    }
    if (writer) {
        const LoadResult loaded = LoadFrom(std::move(writer), file);
        if (loaded.status != ReadStatus::Ok) {
            err << "zarnok-save: " << LoadErrorText(loaded, path) << "\n";
            return kExitError;
        }
    } else if (!Load(files, path, file, err)) {
        // Read only, to say why as every command says it; a file that can
        // be read but not written is told below, after its values are checked.
        return kExitError;
    }
    Edits edits(file.save);
    try {
        edit(edits, file);
    } catch (const Refusal& refusal) {
        err << "zarnok-save: " << refusal.line << "; nothing was written\n";
        return kExitError;
    }
    const std::vector<std::string> lines = ValueLines(file.save, edits.roster, edits.party);
    if (lines.empty()) {
        out << "nothing to change\n";
        return kExitSame;
    }
    if (options.dryRun) {
        for (const std::string& line : lines) out << line << "\n";
        return kExitSame;
    }
    if (!file.stream || openError != IoError::None) {
        err << "zarnok-save: Unable to open " << path << " for writing; nothing was written\n";
        return kExitError;
    }
    return WriteValues(files, path, file, edits, lines, options, out, err);
}

int Set(FileSystem& files, const std::string& path, const std::vector<std::string>& assignments,
        const WriteOptions& options, std::ostream& out, std::ostream& err) {
    return ChangeValues(files, path, options, out, err, [&](Edits& edits, const LoadedSave&) {
        for (const std::string& assignment : assignments) {
            const size_t equals = assignment.find('=');
            if (equals == std::string::npos)
                throw Refusal{assignment + ": NAME=VALUE expected, as in 3.might=200"};
            const std::string name = assignment.substr(0, equals);
            const std::string value = assignment.substr(equals + 1);
            edits.Set(name, NamedValue(name, value), Given{&value, nullptr});
        }
    });
}

int Apply(FileSystem& files, const std::string& path, const std::string& patchPath, std::istream& in,
          const WriteOptions& options, std::ostream& out, std::ostream& err) {
    const std::optional<std::string> text = ReadInput(files, patchPath, in, err);
    if (!text) return kExitError;
    return ChangeValues(files, path, options, out, err, [&](Edits& edits, const LoadedSave& file) {
        EditByPatch(edits, file, ParseJson(*text, patchPath == "-" ? "the standard input" : patchPath), options.force);
    });
}


int Import(FileSystem& files, const std::string& path, const std::string& number, const std::string& characterPath,
           std::istream& in, const WriteOptions& options, std::ostream& out, std::ostream& err) {
    const std::optional<int> index = CharacterArgument(number, err);
    if (!index) return kExitError;
    const std::optional<std::string> text = ReadInput(files, characterPath, in, err);
    if (!text) return kExitError;
    std::string keepsClass;
    const int status = ChangeValues(files, path, options, out, err, [&](Edits& edits, const LoadedSave& file) {
        const nlohmann::json character = ParseJson(*text, characterPath == "-" ? "the standard input" : characterPath);
        EditCharacter(edits, file, *index, character, true);
        // The class is the game's: the editor never writes it.
        const uint8_t code = file.blocks[static_cast<size_t>(*index)][ClassCodeOffset];
        const auto givenCode = character.find(json_key::ClassCode);
        const auto givenTitle = character.find(json_key::Class);
        std::string other;
        if (givenTitle != character.end() && *givenTitle != nlohmann::json(ClassTitle(code)))
            other = givenTitle->is_string() ? givenTitle->get<std::string>() : givenTitle->dump();
        else if (givenCode != character.end() && *givenCode != nlohmann::json(code))
            other = "class code " + givenCode->dump();
        if (!other.empty())
            keepsClass = "zarnok-save: character " + std::to_string(*index + 1) + " keeps its class, " +
                         ClassTitle(code) + "; the editor never writes a class (the imported character's: " + other +
                         ")\n";
    });
    // Said of an import that went ahead, not of one refused or failed.
    if (status == kExitSame) err << keepsClass;
    return status;
}

// The core's save, with the window's safety: the guard compares with the
// bytes this command read at its start, a changed file or a backup that
// cannot be made refuses the command, and the file read back must hold what
// the command left there: the values it asked for, and every other value as
// it read them.
int WriteValues(FileSystem& files, const std::string& path, LoadedSave& file, const Edits& edits,
                const std::vector<std::string>& lines, const WriteOptions& options, std::ostream& out,
                std::ostream& err) {
    Savegame saved = file.save;
    Roster roster = edits.roster;  // with the names the load found, for the name checks
    SaveRequest request;
    request.path = path;
    request.saved = &saved;
    request.roster = &roster;
    request.values = edits.party;
    request.backup = !options.noBackup;
    request.now = LocalTime();
    request.fileChanged = [] { return false; };
    request.noBackup = [](const BackupResult&) { return false; };
    request.readBack = true;
    const SaveResult result = SaveSavegame(files, *file.stream, request);
    file.stream.reset();  // lets the next writer in

    const std::string nothing = "; nothing was written\n";
    const std::string changed = "zarnok-save: " + path + " changed while it was being edited" + nothing;
    // The backup's path with the separators of the system, as a user types it.
    const std::string backup = ShownPath(result.backup.path);
    const bool backedUp = result.backup.status == BackupStatus::Made && result.backupTried;
    const std::string restore = backedUp ? "restore the backup " + backup : "no backup was made";
    if (options.outcome && result.writesDone > 0) {
        options.outcome->written = true;
        options.outcome->path = path;
        options.outcome->backup = backedUp ? backup : "";
    }
    switch (result.status) {
        case SaveStatus::NothingToWrite: out << "nothing to change\n"; return kExitSame;
        case SaveStatus::CannotOpen:
            err << "zarnok-save: Unable to open " << path << " for writing" << nothing;
            return kExitError;
        case SaveStatus::Busy:
            err << "zarnok-save: " << path << " is being written by another program" << nothing;
            return kExitError;
        case SaveStatus::TooSmall:
        case SaveStatus::TooLarge: err << changed; return kExitError;
        case SaveStatus::ReadFailed: err << "zarnok-save: Unable to read " << path << nothing; return kExitError;
        case SaveStatus::NamesDiffer: err << changed; return kExitError;
        case SaveStatus::Cancelled:
            if (result.fileChanged) {
                err << changed;
            } else {
                err << "zarnok-save: no backup of " << path << " could be made ("
                    << BackupReasonText(result.backup.status) << ")" << "; nothing was written (--no-backup writes "
                    << "without one)\n";
            }
            return kExitError;
        case SaveStatus::WriteFailed:
            err << "zarnok-save: writing " << path << " failed, and it may hold some of the new values: " << restore
                << "\n";
            return kExitWriteFailed;
        case SaveStatus::Written: break;
    }
    if (result.readBackStatus != ReadStatus::Ok) {
        err << "zarnok-save: " << path << " was written but could not be read back: " << restore << "\n";
        return kExitWriteFailed;
    }
    if (!result.readBackDiffers.empty()) {
        // Each as "what this command left there -> what the file holds".
        const std::vector<std::string> off =
            ValueLines(saved, result.readBackSave.Characters, result.readBackSave.Values);
        constexpr size_t kShown = 3;
        std::string listed;
        for (size_t i = 0; i < off.size() && i < kShown; ++i) listed += (i ? "; " : "") + off[i];
        if (off.size() > kShown) listed += "; and " + std::to_string(off.size() - kShown) + " more";
        err << "zarnok-save: " << path << " was written but does not hold what was written (" << listed
            << "): " << restore << "\n";
        return kExitWriteFailed;
    }
    for (const std::string& line : lines) out << line << "\n";
    if (result.backupTried) out << "backup: " << backup << "\n";
    return kExitSame;
}

// What every writing command takes besides its own arguments.
struct WriteArguments {
    std::string file;
    std::vector<std::string> assignments;  // set
    std::string number;                    // import
    std::string input;                     // apply's patch, import's character
    WriteOptions write;
};

void AddWriteFlags(CLI::App& app, WriteArguments& o) {
    app.add_flag("--dry-run", o.write.dryRun, "print what would change and write nothing");
    app.add_flag("--no-backup", o.write.noBackup, "make no copy in backups/ beside the file first");
    app.footer("Writes only the values that differ, after a copy of the file in backups/ beside it.");
}
WriteOptions Told(const WriteArguments& o, Context& c) {
    WriteOptions write = o.write;
    write.outcome = c.outcome;
    return write;
}

void SetupSet(CLI::App& app, WriteArguments& o) {
    app.add_option("FILE", o.file, "the savegame")->required();
    app.add_option("NAME=VALUE", o.assignments,
                   "gold, food, N.KEY (N 1 to 36, KEY a key of the dump: name, might ...), "
                   "N.skills.SKILL.level, N.skills.SKILL.rank, N.spells.SCHOOL.K")
        ->required();
    AddWriteFlags(app, o);
}
int RunSet(const WriteArguments& o, Context& c) {
    return Set(c.files, o.file, o.assignments, Told(o, c), c.out, c.err);
}

void SetupApply(CLI::App& app, WriteArguments& o) {
    app.add_option("FILE", o.file, "the savegame")->required();
    app.add_option("PATCH", o.input, "the patch, a file or - for the standard input")->required();
    app.add_flag("--force", o.write.force,
                 "apply kept edits (backups/*-unsaved-*.json) to a file whose values changed since they were kept");
    AddWriteFlags(app, o);
}
int RunApply(const WriteArguments& o, Context& c) {
    return Apply(c.files, o.file, o.input, c.in, Told(o, c), c.out, c.err);
}

void SetupImport(CLI::App& app, WriteArguments& o) {
    app.add_option("FILE", o.file, "the savegame")->required();
    app.add_option("N", o.number, "the character's number, 1 to 36")->required();
    app.add_option("CHARACTER", o.input, "the character, a file or - for the standard input")->required();
    AddWriteFlags(app, o);
}
int RunImport(const WriteArguments& o, Context& c) {
    return Import(c.files, o.file, o.number, o.input, c.in, Told(o, c), c.out, c.err);
}

}  // namespace

const Command SetCommand = MakeCommand<WriteArguments, SetupSet, RunSet>(
    "set", "changes values by name, as the dump names them",
    "zarnok-save set party.dod gold=5000 3.might=200 3.skills.body_building.rank=expert\n"
    "zarnok-save set party.dod $(for n in $(seq 36); do echo $n.luck=200; done)");
const Command ApplyCommand = MakeCommand<WriteArguments, SetupApply, RunApply>(
    "apply", "changes the values a JSON patch holds (of the dump's shape)",
    "zarnok-save apply party.dod changes.json\n"
    "zarnok-save apply party.dod backups/party-unsaved-20260105-143000.dod.json\n"
    "zarnok-save diff --patch party.dod edited.dod | zarnok-save apply party.dod -");
const Command ImportCommand = MakeCommand<WriteArguments, SetupImport, RunImport>(
    "import", "writes every value of an exported character into character N (not its class)",
    "zarnok-save import party.dod 5 belric.json\n"
    "zarnok-save export old.dod 3 | zarnok-save import party.dod 5 -");

}  // namespace cli
