/*
 * Runs the zarnok-save command line on streams and a FileSystem. Small helpers shared by the
 * commands format names, values and labels, and load a savegame into a LoadedSave, printing any
 * failure. RunZarnokSave checks the command name, builds CLI11 parsers for that command only (or
 * for every command when none is named), parses, and passes the command's options object to its
 * run with a Context of the streams, files and outcome. ExitStatus then turns that status into the
 * final one, depending on whether the standard output arrived and what the run wrote.
 */
#include "tools/zarnok-save/commands.h"

#include "savegame/core/messages.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <istream>
#include <ostream>
#include <span>
#include <sstream>

#ifndef ZARNOK_VERSION
// Used when the build defines no version; it is what --version prints after the program's name.
#define ZARNOK_VERSION "unknown"
#endif

namespace cli {

// On Windows every '/' becomes '\\', so "saves/a.sav" is shown as "saves\\a.sav"; on other
// platforms the path comes back unchanged.
std::string ShownPath(std::string path) {
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

// The bytes are taken as Windows-1252 and converted to UTF-8 before the quotes go around them.
std::string Quoted(const std::string& bytes) { return "\"" + Windows1252ToUtf8(bytes) + "\""; }

std::string NameOf(const RawBlock& block) { return DecodeName(std::span<const uint8_t>(block)); }

// The numeric code first, then its title in brackets: code 3 gives "3 (" followed by ClassTitle(3)
// and ")".
std::string ClassValue(uint8_t code) { return std::to_string(code) + " (" + ClassTitle(code) + ")"; }

std::string CharacterLabel(int index, const RawBlock& block) {
    // The label is one-based: index 0 gives "character 1", and the decoded name is appended only
    // when it is not empty.
    std::string label = "character " + std::to_string(index + 1);
    const std::string name = NameOf(block);
    if (!name.empty()) label += " " + Windows1252ToUtf8(name);
    return label;
}

// Width is counted in UTF-8 characters, not bytes. A byte whose top two bits are 10 continues a
// character and is skipped, so "é" (two bytes) counts 1 and padding it to width 4 adds 3 spaces.
// Text already at or past the width comes back whole, never cut.
std::string Padded(const std::string& text, size_t width) {
    size_t chars = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
    return chars >= width ? text : text + std::string(width - chars, ' ');
}

// True only for ReadStatus::Ok; any other status is printed once to `err` with the program's name
// in front, and the caller gets false.
bool Load(FileSystem& files, const std::string& path, LoadedSave& save, std::ostream& err) {
    const LoadResult result = LoadSave(files, path, save);
    if (result.status == ReadStatus::Ok) return true;
    err << "zarnok-save: " << LoadErrorText(result, path) << "\n";
    return false;
}

std::optional<int> CharacterArgument(const std::string& text, std::ostream& err) {
    // CharacterIndex's answer is returned as it is; an empty one also prints what characters are
    // allowed.
    const std::optional<int> index = CharacterIndex(text);
    if (!index) err << "zarnok-save: no character " << text << "; " << kCharactersAllowed << "\n";
    return index;
}

}  // namespace cli

using namespace cli;

// ---- Loading --------------------------------------------------------------------

LoadResult LoadSave(FileSystem& files, const std::string& path, LoadedSave& out) {
    // Read only: the tool never writes to a savegame it only shows.
    auto stream = files.OpenStream(path, OpenMode::Read);
    // A file that cannot be opened leaves size at its default of -1, because no size could be
    // taken.
    if (!stream) {
        LoadResult result;
        result.status = ReadStatus::CannotOpen;
        return result;
    }
    return LoadFrom(std::move(stream), out);
}

LoadResult LoadFrom(std::unique_ptr<TStream> stream, LoadedSave& out) {
    LoadResult result;
    // The size is taken before reading, so a read that fails still reports it to ReadStatusText.
    result.size = stream->Size();
    result.status = ReadSavegame(*stream, out.save, &out.read);
    if (result.status != ReadStatus::Ok) return result;
    // SeeRegion must come after ReadSavegame has filled out.read, because the blocks are spans
    // into that region; a failed read returns before this, and the stream goes away with its
    // unique_ptr.
    SeeRegion(out);
    // Kept in `out` only on success, so later comparisons can read the rest of the file.
    out.stream = std::move(stream);
    return result;
}

// The window's texts, naming the path as given.
std::string LoadErrorText(const LoadResult& result, const std::string& path) {
    return ReadStatusText(result.status, path, result.size);
}

// ---- The command line -----------------------------------------------------------

namespace {

// Every command, in the order help lists them.
const Command* const kCommands[] = {
    &InfoCommand,   &DumpCommand,   &DiffCommand,    &CheckCommand,  &SetCommand,
    &ApplyCommand,  &ExportCommand, &ImportCommand,  &BackupsCommand, &RestoreCommand,
};

// Linear search over kCommands by exact name; nullptr for any name not listed.
const Command* FindCommand(const std::string& name) {
    for (const Command* command : kCommands)
        if (name == command->name) return command;
    return nullptr;
}

// "info, dump ... or import"
std::string CommandList() {
    std::string text;
    const size_t n = std::size(kCommands);
    // No separator before the first name, " or " before the last, ", " between the others: for
    // three commands a, b, c this gives "a, b or c"; a single command gives just its name.
    for (size_t i = 0; i < n; ++i) text += (i == 0 ? "" : i + 1 == n ? " or " : ", ") + std::string(kCommands[i]->name);
    return text;
}

// The examples under a command's help, each on a line of its own.
std::string ExampleText(const char* example) {
    std::string text;
    std::istringstream lines(example);
    int count = 0;
    // Each example line becomes its own line, indented two spaces. The heading is plural only for
    // more than one line, so an empty example gives "Example:" alone.
    for (std::string line; std::getline(lines, line); ++count) text += "\n  " + line;
    return (count > 1 ? "Examples:" : "Example:") + text;
}

}  // namespace

// The steps run in a fixed order: the --commands listing, the unknown-name check, parser setup,
// parsing, and finally the run of whichever subcommand parsed. `outcome` only travels in the
// Context, for commands that write.
int RunZarnokSave(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
                  FileSystem& files, RunOutcome* outcome) {
    // The names of the commands, one a line, for the man page; not in the help.
    if (args.size() == 2 && args[1] == "--commands") {
        // One name per line in kCommands order, with kExitSame as the status.
        for (const Command* command : kCommands) out << command->name << "\n";
        return kExitSame;
    }
    // CLI11 would call an unknown command a missing one.
    if (args.size() > 1 && !args[1].empty() && args[1][0] != '-' && !FindCommand(args[1])) {
        // Only a first argument that is not an option is checked, so "--help", "--version" and
        // options placed first still reach CLI11.
        err << "zarnok-save: unknown command " << args[1] << " (" << CommandList() << ")\n"
            << "Run 'zarnok-save --help' for more information.\n";
        return kExitError;
    }

    const std::string version = std::string("zarnok-save ") + ZARNOK_VERSION;
    CLI::App app("Shows, compares, checks and changes savegames of the Zarnok savegame editor.", "zarnok-save");
    app.set_version_flag("--version", version);
    // Exactly one subcommand must be given; CLI11 rejects none or two at parse time.
    app.require_subcommand(1);
    app.footer("Exit status: 0 when all is well (diff: the files do not differ; check: nothing found;\n"
               "set, apply, import, restore: written, or nothing to change), 1 when diff finds differences\n"
               "or check finds something (set, apply, import, restore: a write, its flush or its read back\n"
               "failed, or the file was written but its report could not be printed: restore the backup it\n"
               "names if the values are wrong), 2 on an error or a refusal (nothing was written).\n"
               "set, apply, import and restore are the savegame's one writer from their read to their last\n"
               "write: another of them, or the editor's SAVE, waits for it (a command up to 5 seconds, then\n"
               "exit status 2; the editor says it cannot open the file), then works on what it wrote.\n"
               "Readers never wait. A program that takes no such lock, the game itself, can still write\n"
               "meanwhile: the read back then names what it changed.\n"
               "Run 'zarnok-save COMMAND --help' for a command's arguments and an example.");

    // Keeps each subcommand's parser together with the type-erased options object its setup
    // returned. The shared_ptr keeps that object alive through parsing and the run, because the
    // parser writes into it.
    struct Parsed {
        const Command* command;
        CLI::App* app;
        std::shared_ptr<void> options;
    };
    // Only the command asked for gets its parser: setting up all ten cost
    // more than most commands' own work. Without one (--help, --version, an
    // option first) every command is set up, and the help lists them all.
    const Command* asked = args.size() > 1 ? FindCommand(args[1]) : nullptr;
    std::vector<Parsed> commands;
    for (const Command* command : kCommands) {
        if (asked && command != asked) continue;
        CLI::App* sub = app.add_subcommand(command->name, command->summary);
        sub->set_version_flag("--version", version);
        // setup registers the command's options on `sub` and returns the object they are parsed
        // into.
        std::shared_ptr<void> options = command->setup(*sub);
        const std::string footer = sub->get_footer();
        // The example goes after any footer the setup already set, with a newline between them
        // only when that footer is not empty.
        sub->footer(footer + (footer.empty() ? "" : "\n") + ExampleText(command->example));
        commands.push_back({command, sub, std::move(options)});
    }

    // The pointers point into the strings of `args`, which outlive the parse.
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        // An exit code of 0 marks --help or --version; app.exit prints their text to `out` and
        // returns that status.
        if (e.get_exit_code() == 0) return app.exit(e, out, err);  // --help, --version
        // Every message of the program starts with its name, the parser's too.
        std::string help = "zarnok-save";
        // The hint names the subcommand that was reached, so a bad option to dump points at
        // "zarnok-save dump --help".
        for (const Parsed& p : commands)
            if (p.app->parsed()) help += " " + p.app->get_name();
        err << "zarnok-save: " << e.what() << "\nRun '" << help << " --help' for more information.\n";
        return kExitError;
    }
    Context context{files, in, out, err, outcome};
    // At most one subcommand can have parsed. Its run gets the raw options pointer, which its own
    // setup created, together with the Context.
    for (const Parsed& p : commands)
        if (p.app->parsed()) return p.command->run(p.options.get(), context);
    // require_subcommand(1) leaves no way here.
    err << "zarnok-save: A subcommand is required\n";
    return kExitError;
}

int RunZarnokSave(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, FileSystem& files) {
    // An empty stream, so a "-" argument reads nothing.
    std::istringstream nothing;
    return RunZarnokSave(args, nothing, out, err, files);
}

// The cases are checked in this order: output that arrived keeps the status; with nothing written,
// removed backups give kExitWriteFailed, otherwise kExitError; a written savegame gives
// kExitWriteFailed and names its path and backup.
int ExitStatus(int status, bool outputWritten, const RunOutcome& outcome, std::ostream& err) {
    if (outputWritten) return status;
    if (!outcome.written && outcome.removed > 0) {
        err << "zarnok-save: " << outcome.removed << (outcome.removed == 1 ? " file was" : " files were")
            << " removed from the backups folder, but the list of them could not be written to the standard output\n";
        return kExitWriteFailed;
    }
    if (!outcome.written) {
        err << "zarnok-save: Unable to write to the standard output\n";
        return kExitError;
    }
    // The backup is named when one was made, so the user can restore it if the changes cannot be
    // seen.
    err << "zarnok-save: " << outcome.path << " was written, but the list of changes could not be written to the "
        << "standard output; " << (outcome.backup.empty() ? "no backup was made" : "backup: " + outcome.backup) << "\n";
    return kExitWriteFailed;

}
