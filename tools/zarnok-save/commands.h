// What zarnok-save's commands share: the JSON's own keys, the exit
// statuses, a savegame loaded once with its errors told, and the texts every
// command prints a character or a value with.
#pragma once

#include "tools/zarnok-save/zarnok_save.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace cli {

// The JSON's own keys, of its shape; a value's key comes from the core's
// table of values.
namespace json_key {
constexpr const char* Schema = "schema";
constexpr const char* Size = "size";
constexpr const char* FieldsSha256 = "fields_sha256";  // kept edits': the field bytes they were made on
constexpr const char* PartyKey = "party";
constexpr const char* Characters = "characters";
constexpr const char* Number = "number";
constexpr const char* Offset = "offset";
constexpr const char* ClassCode = "class_code";
constexpr const char* Class = "class";
constexpr const char* Skills = "skills";
constexpr const char* SkillName = "name";  // a skill's, as the skill list names it
constexpr const char* Level = "level";
constexpr const char* Rank = "rank";
constexpr const char* Spells = "spells";
}  // namespace json_key

inline constexpr int kExitSame = 0;
inline constexpr int kExitDiffers = 1;
inline constexpr int kExitError = 2;
inline constexpr int kExitWriteFailed = 1;  // set, apply, import: something may have been written

// Loads `path`, or says on `err` why it cannot, as every command says it.
bool Load(FileSystem& files, const std::string& path, LoadedSave& save, std::ostream& err);

// A path this program made (a backup's, a listing's) with the system's
// separators, as a user types it: backslashes on Windows.
std::string ShownPath(std::string path);

// A name's bytes as quoted UTF-8 text.
std::string Quoted(const std::string& bytes);
std::string NameOf(const RawBlock& block);
std::string ClassValue(uint8_t code);
// "character 3 Belric", by the name in `block`.
std::string CharacterLabel(int index, const RawBlock& block);
// Pads to `width` characters, counting UTF-8 sequences as one.
std::string Padded(const std::string& text, size_t width);
std::string Lower(std::string s);
std::string Listed(const std::vector<std::string>& items);

// "12" of 1 to 36, as a character's index.
std::optional<int> CharacterIndex(const std::string& text);
inline const std::string kCharactersAllowed = "characters 1 to 36 allowed";
// The same as a command's argument, said on `err` when it is none.
std::optional<int> CharacterArgument(const std::string& text, std::ostream& err);

// The values of `after` that differ from `before`, one line each as diff
// prints them: each character in block order, then gold and food. A
// character is named by its name in `before`.
std::vector<std::string> ValueLines(const Savegame& before, const Roster& after, const Party& party);

// The differences as diff prints them, a line each, then their count.
void PrintDiff(const DiffResult& d, const LoadedSave& a, const LoadedSave& b, std::ostream& out);

// What a command runs on: the files, the standard input (what "-" names) and
// the two outputs, and where a writing command tells what it wrote.
struct Context {
    FileSystem& files;
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    RunOutcome* outcome = nullptr;
};

// A command of the program. Help, the dispatch and the man page's list of
// commands read the table of these (zarnok_save.cpp), so a command is its
// file and its line there. `setup` declares the command's arguments on its
// own parser, bound to an options object of its own, which `run` then reads.
struct Command {
    const char* name;
    const char* summary;  // one line
    const char* example;  // whole command lines, one a line
    std::shared_ptr<void> (*setup)(CLI::App& app);
    int (*run)(const void* options, Context& context);
};

// A command whose options are an `Options`, set up by `Setup` and run by `Run`.
template <class Options, void (*Setup)(CLI::App&, Options&), int (*Run)(const Options&, Context&)>
constexpr Command MakeCommand(const char* name, const char* summary, const char* example) {
    return Command{name, summary, example,
                   [](CLI::App& app) -> std::shared_ptr<void> {
                       auto options = std::make_shared<Options>();
                       Setup(app, *options);
                       return options;
                   },
                   [](const void* options, Context& context) {
                       return Run(*static_cast<const Options*>(options), context);
                   }};
}

extern const Command InfoCommand, DumpCommand, ExportCommand;  // show.cpp
extern const Command DiffCommand;
extern const Command CheckCommand;
extern const Command SetCommand, ApplyCommand, ImportCommand;  // write.cpp
extern const Command BackupsCommand, RestoreCommand;           // backups.cpp

}  // namespace cli
