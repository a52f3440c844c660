// check: the values of a savegame that the game never writes.
#include "tools/zarnok-save/commands.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <ostream>

namespace {

// Class codes from this value up are reported as odd; the message names 0-15 as the expected
// range.
constexpr int kFirstOddClass = 16;

}  // namespace

namespace cli {

namespace {

// Every file is checked, also after one that cannot be read. As JSON, one
// array of every file's findings; a file that cannot be read is in it with
// its error, which also goes to `err`.
int Check(FileSystem& files, const std::vector<std::string>& paths, bool json, std::ostream& out, std::ostream& err) {
    int status = kExitSame;
    auto doc = nlohmann::ordered_json::array();
    for (const std::string& path : paths) {
        LoadedSave s;
        const LoadResult loaded = LoadSave(files, path, s);
        if (loaded.status != ReadStatus::Ok) {
            err << "zarnok-save: " << LoadErrorText(loaded, path) << "\n";
            doc.push_back({{"file", path}, {"error", LoadErrorText(loaded, path)}});
            status = kExitError;
            continue;
        }
        const std::vector<Finding> findings = CheckSave(s);
        // Counts the characters with findings, not the findings themselves. It relies on CheckSave
        // giving each character's findings together, in ascending character order. For example,
        // findings for characters 2, 2 and 5 give 2.
        int characters = 0;
        int last = -1;
        // The path is put before each line only when several files are checked, so the lines of
        // one file start with the character's label.
        const std::string prefix = paths.size() > 1 ? path + ": " : "";
        auto listed = nlohmann::ordered_json::array();
        for (const Finding& f : findings) {
            if (f.character != last) ++characters;
            last = f.character;
            const RawBlock& block = s.blocks[static_cast<size_t>(f.character)];
            // In JSON the character is counted from 1, and offset is the finding's position in the
            // file, not in the block.
            if (json)
                listed.push_back({{"character", f.character + 1},
                                  {"name", Windows1252ToUtf8(NameOf(block))},
                                  {"offset", f.position},
                                  {"what", f.what}});
            else
                out << prefix << CharacterLabel(f.character, block) << ": " << f.what << "\n";
        }
        // A file without findings still gets its entry, with an empty array and 0 characters.
        if (json) doc.push_back({{"file", path}, {"findings", std::move(listed)}, {"characters", characters}});
        else if (findings.empty()) out << path << ": nothing found\n";
        else out << path << ": " << findings.size() << " findings in " << characters << " characters\n";
        if (!findings.empty() && status == kExitSame) status = kExitDiffers;
    }
    // The single array is printed after every file has been read, so it also holds the entries of
    // files that failed. The replace handler puts replacement characters for bytes that are not
    // UTF-8 instead of throwing.
    if (json) out << doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    return status;
}

struct CheckOptions {
    std::vector<std::string> paths;
    bool json = false;
};

void SetupCheck(CLI::App& app, CheckOptions& o) {
    // required() refuses a run without at least one path.
    app.add_option("FILE", o.paths, "the savegames")->required();
    app.add_flag("--json", o.json, "the findings as JSON (docs/zarnok-save.md describes it)");
}
int RunCheck(const CheckOptions& o, Context& c) { return Check(c.files, o.paths, o.json, c.out, c.err); }

}  // namespace

const Command CheckCommand = MakeCommand<CheckOptions, SetupCheck, RunCheck>(
    "check",
    "values the game never writes: odd class codes, portraits, voices, skill bits, spell bytes, names without an end",
    "zarnok-save check party.dod backups/*.dod\n"
    "zarnok-save check --json party.dod");

}  // namespace cli

using namespace cli;

// Findings come character by character in block order, and within a character by offset. Check's
// character count depends on that grouping.
std::vector<Finding> CheckSave(const LoadedSave& save) {
    std::vector<Finding> findings;
    for (int i = 0; i < CharacterCount; ++i) {
        const RawBlock& block = save.blocks[static_cast<size_t>(i)];
        // A finding's position is this block's position in the file plus the field's offset.
        const int64_t base = BlockPosition(save.save.Size, i);
        // Each finding at its field, in the block's order.
        std::vector<std::pair<int, std::string>> fields;
        // The name counts as unterminated only when none of its NameFieldSize bytes is zero.
        if (std::find(block.begin(), block.begin() + NameFieldSize, uint8_t{0}) == block.begin() + NameFieldSize)
            fields.emplace_back(0, "Name: no NUL in its " + std::to_string(NameFieldSize) + " bytes");
        if (block[ClassCodeOffset] >= kFirstOddClass)
            fields.emplace_back(ClassCodeOffset, "class code " + std::to_string(block[ClassCodeOffset]) + " (0-15 expected)");
        for (const BlockField& f : WrittenFields) {
            const uint8_t* p = block.data() + f.offset;
            // Fields with a number descriptor are checked against its Largest(); the others fall
            // through to the skill and spell checks.
            if (const NumberField* number = f.number ? NumberFieldOf(f.number) : nullptr) {
                const uint32_t value = DecodeLittleEndian(p, f.width);
                if (value > number->Largest())
                    fields.emplace_back(f.offset, ValueLabel(f) + " " + std::to_string(value) + " (0-" +
                                                      std::to_string(number->Largest()) + " expected)");
            } else if (f.codec == FieldCodec::SkillWord) {
                const uint16_t word = SkillWord(p[0], p[1]);
                const uint16_t stray = word & SkillForeignBits;
                const uint16_t ranks = word & SkillRankBits;
                // A word with no bits outside the skill's bits and at most one rank bit is fine
                // and gives no finding.
                if (!stray && std::popcount(ranks) <= 1) continue;
                // "0x%04x" of a 16-bit value takes at most 6 characters plus the NUL, so 8 bytes
                // suffice.
                char hex[8];
                std::snprintf(hex, sizeof hex, "0x%04x", word);
                std::string what = ValueLabel(f) + ": word " + hex;
                if (stray) {
                    std::snprintf(hex, sizeof hex, "0x%04x", stray);
                    what += std::string(", bits 9-15 set (") + hex + ")";
                }
                if (std::popcount(ranks) > 1) {
                    what += ", more than one rank bit (";
                    bool first = true;
                    constexpr std::array<uint16_t, 3> rankBits = {SkillExpertBit, SkillMasterBit, SkillGrandmasterBit};
                    for (size_t r = 0; r < rankBits.size(); ++r)
                        if (word & rankBits[r]) {
                            // RankNames is indexed one past rankBits, so its first entry is never
                            // named here.
                            what += std::string(first ? "" : ", ") + RankNames[r + 1];
                            first = false;
                        }
                    what += ")";
                }
                fields.emplace_back(f.offset, std::move(what));
            } else if (f.codec == FieldCodec::SpellByte && p[0] > 1) {
                fields.emplace_back(f.offset, ValueLabel(f) + ": byte " + std::to_string(p[0]) + " (0 or 1 expected)");
            }
        }
        // WrittenFields is not in block order, so the findings are sorted by offset. The sort is
        // stable, so the name's and the class code's findings stay ahead of any field found later
        // at the same offset.
        std::stable_sort(fields.begin(), fields.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        for (auto& [offset, what] : fields) findings.push_back({i, base + offset, std::move(what)});
    }
    return findings;
}
