// info, dump and export: a savegame shown, as text or as JSON.
#include "tools/zarnok-save/commands.h"
#include "tools/zarnok-save/character_json.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <ostream>

namespace cli {

namespace {

// Loads the file before anything reaches out, so a file that fails to load returns kExitError and
// leaves out empty.
int Info(FileSystem& files, const std::string& path, std::ostream& out, std::ostream& err) {
    LoadedSave s;
    if (!Load(files, path, s, err)) return kExitError;
    const int64_t size = s.save.Size;
    const int64_t first = BlockPosition(size, 0);
    // end is the block position for index CharacterCount, one block past the last, so the roster
    // line prints first to end - 1 as an inclusive byte range.
    const int64_t end = BlockPosition(size, CharacterCount);
    out << "file:   " << path << "\n";
    out << "size:   " << size << " bytes\n";
    out << "roster: " << CharacterCount << " blocks of " << CharacterBlockSize << " bytes at offsets " << first << "-"
        << end - 1 << " (" << RosterAnchor << " bytes before the end)\n";
    out << "gold:   " << s.save.Values.Gold << " (offset " << GoldPosition(size) << ")\n";
    out << "food:   " << s.save.Values.Food << " (offset " << FoodPosition(size) << ")\n";
    out << "characters:\n";
    for (int i = 0; i < CharacterCount; ++i) {
        const auto& c = s.save.Characters[static_cast<size_t>(i)];
        // The width of 3 right-aligns the character numbers so the names start in one column; 8
        // bytes hold three digits, two blanks and the NUL.
        char number[8];
        std::snprintf(number, sizeof number, "%3d  ", i + 1);
        // Names are held as Windows-1252 bytes and are converted to UTF-8 before padding.
        out << number << Padded(Windows1252ToUtf8(c.Name), MaxNameLength) << "  " << c.ClassTitle << "\n";
    }
    return kExitSame;
}


// Writes the text form of dump: the party's values, then for each character its block offset,
// class, every number field, each skill's level and rank, and the known spells of each row.
void DumpText(const LoadedSave& s, const std::string& path, std::ostream& out) {
    const int64_t size = s.save.Size;
    out << "file: " << path << "\n";
    out << "size: " << size << " bytes\n";
    out << "gold: " << s.save.Values.Gold << "\n";
    out << "food: " << s.save.Values.Food << "\n";
    // Lists the 1-based numbers of a row's set spell flags, separated by blanks, or a single '-'
    // when none is set; flags 0 and 2 set give "1 3".
    auto spellLine = [&](const CharData& c, int row) {
        std::string line = Padded(SpellRowNames[static_cast<size_t>(row)].label, 10);
        bool any = false;
        for (int n = 0; n < SpellRowLength(row); ++n)
            if (SpellFlag(c, row, n)) {
                if (any) line += ' ';
                line += std::to_string(n + 1);
                any = true;
            }
        out << "    " << line << (any ? "" : "-") << "\n";
    };
    for (int i = 0; i < CharacterCount; ++i) {
        const auto& c = s.save.Characters[static_cast<size_t>(i)];
        const RawBlock& block = s.blocks[static_cast<size_t>(i)];
        out << "\ncharacter " << i + 1 << ": " << Windows1252ToUtf8(c.Name) << "\n";
        out << "  " << Padded("Offset", 14) << BlockPosition(size, i) << "\n";
        // The class is read from the raw block byte at ClassCodeOffset, not from the parsed
        // character.
        out << "  " << Padded("Class", 14) << ClassValue(block[ClassCodeOffset]) << "\n";
        // NumberFields pairs each label with a member pointer, so a field added to that table
        // shows up here and becomes a key that FindNumber accepts.
        for (const NumberField& f : NumberFields) out << "  " << Padded(f.name.label, 14) << c.*f.value << "\n";
        out << "  skills:\n";
        for (size_t k = 0; k < SkillCount; ++k)
            out << "    " << Padded(SkillNames[k], 16) << c.SkillLevel[k] << " " << RankName(RankOf(c, k)) << "\n";
        out << "  spells:\n";
        for (int r = 0; r < SpellRowCount; ++r) spellLine(c, r);
    }
}


int Dump(FileSystem& files, const std::string& path, bool json, std::ostream& out, std::ostream& err) {
    LoadedSave s;
    if (!Load(files, path, s, err)) return kExitError;
    if (!json) {
        DumpText(s, path, out);
        return kExitSame;
    }
    // ordered_json keeps keys in insertion order, so the document reads schema, size, party,
    // characters; the replace handler turns invalid UTF-8 in a string into U+FFFD instead of
    // throwing.
    nlohmann::ordered_json doc;
    doc[json_key::Schema] = 1;
    doc[json_key::Size] = s.save.Size;
    nlohmann::ordered_json party;
    for (const PartyField& f : PartyFields) party[f.name.key] = s.save.Values.*f.value;
    doc[json_key::PartyKey] = std::move(party);
    auto characters = nlohmann::ordered_json::array();
    for (int i = 0; i < CharacterCount; ++i)
        characters.push_back(CharacterJson(i, s.save.Characters[static_cast<size_t>(i)],
                                           s.blocks[static_cast<size_t>(i)], s.save.Size));
    doc[json_key::Characters] = std::move(characters);
    out << doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    return kExitSame;
}

// The number is checked before the file is loaded, so a bad number fails without reading the file;
// the index is 0-based, as Dump's loop passes it to CharacterJson.
int Export(FileSystem& files, const std::string& path, const std::string& number, std::ostream& out,
           std::ostream& err) {
    const std::optional<int> index = CharacterArgument(number, err);
    if (!index) return kExitError;
    LoadedSave s;
    if (!Load(files, path, s, err)) return kExitError;
    const auto i = static_cast<size_t>(*index);
    out << CharacterJson(*index, s.save.Characters[i], s.blocks[i], s.save.Size).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    return kExitSame;
}

// One options struct serves info, dump and export; each setup binds only the fields its command
// takes, and the others keep their defaults.
struct FileOptions {
    std::string file;
    bool json = false;
    std::string number;
};

void SetupInfo(CLI::App& app, FileOptions& o) { app.add_option("FILE", o.file, "the savegame")->required(); }
int RunInfo(const FileOptions& o, Context& c) { return Info(c.files, o.file, c.out, c.err); }

void SetupDump(CLI::App& app, FileOptions& o) {
    app.add_option("FILE", o.file, "the savegame")->required();
    app.add_flag("--json", o.json, "as JSON (docs/zarnok-save.md describes it)");
}
int RunDump(const FileOptions& o, Context& c) { return Dump(c.files, o.file, o.json, c.out, c.err); }

void SetupExport(CLI::App& app, FileOptions& o) {
    app.add_option("FILE", o.file, "the savegame")->required();
    app.add_option("N", o.number, "the character's number, 1 to 36")->required();
}
int RunExport(const FileOptions& o, Context& c) { return Export(c.files, o.file, o.number, c.out, c.err); }

}  // namespace

const Command InfoCommand = MakeCommand<FileOptions, SetupInfo, RunInfo>(
    "info", "size, where the roster sits, gold and food, the 36 characters", "zarnok-save info party.dod");
const Command DumpCommand = MakeCommand<FileOptions, SetupDump, RunDump>(
    "dump", "every field of every character and the party's values",
    "zarnok-save dump --json party.dod | jq '.characters[2].might'");
const Command ExportCommand = MakeCommand<FileOptions, SetupExport, RunExport>(
    "export", "prints one character as the JSON dump has it", "zarnok-save export party.dod 3 > belric.json");

}  // namespace cli
