#include "tools/zarnok-save/zarnok_save.h"

#include "savegame/core/windows1252.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <ctime>
#include <functional>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <sstream>
#include <tuple>

#ifndef ZARNOK_VERSION
#define ZARNOK_VERSION "unknown"
#endif

namespace {

// The JSON's own keys, of its shape; a value's key comes from the core's
// table of values.
namespace json_key {
constexpr const char* Schema = "schema";
constexpr const char* Size = "size";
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

constexpr int kFirstOddClass = 16;
constexpr int kFigureCount = 28;  // portraits and voices 0..27

std::string Quoted(const std::string& bytes) { return "\"" + Windows1252ToUtf8(bytes) + "\""; }

std::string NameOf(const RawBlock& block) { return DecodeName(std::span<const uint8_t>(block)); }

// A field's value as the decoding sees it: two values print alike exactly
// when they decode alike.
std::string FieldValue(const BlockField& f, const RawBlock& block) {
    const uint8_t* p = block.data() + f.offset;
    switch (f.codec) {
        case FieldCodec::Name: return Quoted(NameOf(block));
        case FieldCodec::SkillWord: {
            const SkillState s = DecodeSkillWord(p[0], p[1]);
            return std::to_string(s.level) + " " + RankName(s.Rank());
        }
        case FieldCodec::SpellByte: return DecodeSpellByte(p[0]) ? "known" : "not known";
        case FieldCodec::U8:
        case FieldCodec::U16:
        case FieldCodec::U32: break;
    }
    return std::to_string(DecodeLittleEndian(p, f.width));
}

std::string ClassValue(uint8_t code) { return std::to_string(code) + " (" + ClassTitle(code) + ")"; }

std::string Hex(const uint8_t* p, size_t n) {
    std::string text;
    char buffer[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buffer, sizeof buffer, "%02x", p[i]);
        if (i) text += ' ';
        text += buffer;
    }
    return text;
}

FieldDifference Difference(int character, int64_t position, std::string field, std::string before, std::string after) {
    FieldDifference d;
    d.character = character;
    d.position = position;
    d.field = std::move(field);
    d.before = std::move(before);
    d.after = std::move(after);
    return d;
}

std::string CharacterLabel(int index, const RawBlock& block) {
    std::string label = "character " + std::to_string(index + 1);
    const std::string name = NameOf(block);
    if (!name.empty()) label += " " + Windows1252ToUtf8(name);
    return label;
}

// Pads to `width` characters, counting UTF-8 sequences as one.
std::string Padded(const std::string& text, size_t width) {
    size_t chars = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
    return chars >= width ? text : text + std::string(width - chars, ' ');
}

// ---- The commands ---------------------------------------------------------

constexpr int kExitSame = 0;
constexpr int kExitDiffers = 1;
constexpr int kExitError = 2;
constexpr int kExitWriteFailed = 1;  // set, apply, import: something may have been written

bool Load(FileSystem& files, const std::string& path, LoadedSave& save, std::ostream& err) {
    const LoadResult result = LoadSave(files, path, save);
    if (result.status == ReadStatus::Ok) return true;
    err << "zarnok-save: " << LoadErrorText(result, path) << "\n";
    return false;
}

int Info(FileSystem& files, const std::string& path, std::ostream& out, std::ostream& err) {
    LoadedSave s;
    if (!Load(files, path, s, err)) return kExitError;
    const int64_t size = s.save.Size;
    const int64_t first = BlockPosition(size, 0);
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
        char number[8];
        std::snprintf(number, sizeof number, "%3d  ", i + 1);
        out << number << Padded(Windows1252ToUtf8(c.Name), MaxNameLength) << "  " << c.ClassTitle << "\n";
    }
    return kExitSame;
}

nlohmann::ordered_json CharacterJson(int index, const CharData& c, const RawBlock& block, int64_t size) {
    nlohmann::ordered_json j;
    j[json_key::Number] = index + 1;
    j[json_key::Offset] = BlockPosition(size, index);
    j[NameValue.key] = Windows1252ToUtf8(c.Name);
    j[json_key::ClassCode] = block[ClassCodeOffset];
    j[json_key::Class] = c.ClassTitle;
    for (const NumberField& f : NumberFields) j[f.name.key] = c.*f.value;
    auto skills = nlohmann::ordered_json::array();
    for (size_t k = 0; k < SkillCount; ++k)
        skills.push_back({{json_key::SkillName, SkillNames[k]},
                          {json_key::Level, c.SkillLevel[k]},
                          {json_key::Rank, RankName(RankOf(c, k))}});
    j[json_key::Skills] = std::move(skills);
    nlohmann::ordered_json spells;
    for (int r = 0; r < SpellRowCount; ++r) {
        auto known = nlohmann::ordered_json::array();
        for (int k = 0; k < SpellRowLength(r); ++k) known.push_back(SpellFlag(c, r, k));
        spells[SpellRowNames[static_cast<size_t>(r)].key] = std::move(known);
    }
    j[json_key::Spells] = std::move(spells);
    return j;
}

void DumpText(const LoadedSave& s, const std::string& path, std::ostream& out) {
    const int64_t size = s.save.Size;
    out << "file: " << path << "\n";
    out << "size: " << size << " bytes\n";
    out << "gold: " << s.save.Values.Gold << "\n";
    out << "food: " << s.save.Values.Food << "\n";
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
        out << "  " << Padded("Class", 14) << ClassValue(block[ClassCodeOffset]) << "\n";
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
    out << doc.dump(2) << "\n";
    return kExitSame;
}

// ---- Values of a character, as the dump names them --------------------------

// A field's value as FieldValue prints it, from the decoded character.
std::string FieldValueOf(const BlockField& f, const CharData& c) {
    switch (f.codec) {
        case FieldCodec::Name: return Quoted(c.Name);
        case FieldCodec::SkillWord: {
            const auto k = static_cast<size_t>(f.skill);
            return std::to_string(c.SkillLevel[k]) + " " + RankName(RankOf(c, k));
        }
        case FieldCodec::SpellByte: {
            return SpellFlag(c, SpellRowOf(f), f.spell) ? "known" : "not known";
        }
        case FieldCodec::U8:
        case FieldCodec::U16:
        case FieldCodec::U32: break;
    }
    return std::to_string(c.*f.number);
}

// The values of `after` that differ from `before`, one line each as diff
// prints them: each character in block order, then gold and food. A
// character is named by its name in `before`.
std::vector<std::string> ValueLines(const Savegame& before, const Roster& after, const Party& party) {
    static const std::vector<BlockField> inBlockOrder = [] {
        std::vector<BlockField> fields(WrittenFields.begin(), WrittenFields.end());
        std::stable_sort(fields.begin(), fields.end(),
                         [](const BlockField& x, const BlockField& y) { return x.offset < y.offset; });
        return fields;
    }();
    std::vector<std::string> lines;
    for (size_t i = 0; i < after.size(); ++i) {
        const CharData& x = before.Characters[i];
        const CharData& y = after[i];
        std::string label = "character " + std::to_string(i + 1);
        if (!x.Name.empty()) label += " " + Windows1252ToUtf8(x.Name);
        for (const BlockField& f : inBlockOrder) {
            const std::string was = FieldValueOf(f, x);
            const std::string now = FieldValueOf(f, y);
            if (was != now) lines.push_back(label + ": " + ValueLabel(f) + " " + was + " -> " + now);
        }
    }
    for (const PartyField& f : PartyFields) {
        const uint32_t was = before.Values.*f.value;
        const uint32_t now = party.*f.value;
        if (was == now) continue;
        lines.push_back("party: " + std::string(f.name.label) + " " + std::to_string(was) + " -> " +
                        std::to_string(now));
    }
    return lines;
}

// The patch that gives `a` every value of `b`: only the values that differ,
// each character by its number, a skill by its name with only what differs,
// a spell list whole.
nlohmann::ordered_json PatchOf(const Savegame& a, const Savegame& b) {
    auto doc = nlohmann::ordered_json::object();
    auto party = nlohmann::ordered_json::object();
    for (const PartyField& f : PartyFields)
        if (a.Values.*f.value != b.Values.*f.value) party[f.name.key] = b.Values.*f.value;
    if (!party.empty()) doc[json_key::PartyKey] = std::move(party);
    auto characters = nlohmann::ordered_json::array();
    for (size_t i = 0; i < CharacterCount; ++i) {
        const CharData& x = a.Characters[i];
        const CharData& y = b.Characters[i];
        nlohmann::ordered_json c;
        c[json_key::Number] = i + 1;
        if (x.Name != y.Name) c[NameValue.key] = Windows1252ToUtf8(y.Name);
        for (const NumberField& f : NumberFields)
            if (x.*f.value != y.*f.value) c[f.name.key] = y.*f.value;
        auto skills = nlohmann::ordered_json::array();
        for (size_t k = 0; k < SkillCount; ++k) {
            nlohmann::ordered_json skill;
            if (x.SkillLevel[k] != y.SkillLevel[k]) skill[json_key::Level] = y.SkillLevel[k];
            if (RankOf(x, k) != RankOf(y, k)) skill[json_key::Rank] = RankName(RankOf(y, k));
            if (skill.empty()) continue;
            nlohmann::ordered_json named = {{json_key::SkillName, SkillNames[k]}};
            named.update(skill);
            skills.push_back(std::move(named));
        }
        if (!skills.empty()) c[json_key::Skills] = std::move(skills);
        nlohmann::ordered_json spells;
        for (int row = 0; row < SpellRowCount; ++row) {
            std::vector<bool> was, now;
            for (int k = 0; k < SpellRowLength(row); ++k) {
                was.push_back(SpellFlag(x, row, k));
                now.push_back(SpellFlag(y, row, k));
            }
            if (was != now) spells[SpellRowNames[static_cast<size_t>(row)].key] = now;
        }
        if (!spells.empty()) c[json_key::Spells] = std::move(spells);
        if (c.size() > 1) characters.push_back(std::move(c));
    }
    if (!characters.empty()) doc[json_key::Characters] = std::move(characters);
    return doc;
}

int Diff(FileSystem& files, const std::string& pathA, const std::string& pathB, bool patch, std::ostream& out,
         std::ostream& err) {
    LoadedSave a, b;
    if (!Load(files, pathA, a, err) || !Load(files, pathB, b, err)) return kExitError;
    if (patch) {
        const nlohmann::ordered_json doc = PatchOf(a.save, b.save);
        out << doc.dump(2) << "\n";
        return doc.empty() ? kExitSame : kExitDiffers;
    }
    const DiffResult d = DiffSaves(a, b);
    if (d.readFailed) {
        err << "zarnok-save: Unable to read " << pathA << " or " << pathB << "\n";
        return kExitError;
    }
    int valueCount = 0;
    for (const FieldDifference& f : d.fields) {
        out << (f.character < 0 ? std::string("party")
                                : CharacterLabel(f.character, a.blocks[static_cast<size_t>(f.character)]))
            << ": " << f.field << " ";
        if (!f.rawOnly) {
            ++valueCount;
            out << f.before << " -> " << f.after << "\n";
        } else if (f.rawBefore.empty()) {
            out << f.before << " (raw only: the bytes after its NUL)\n";
        } else {
            out << f.before << " (raw only: " << f.rawBefore << " -> " << f.rawAfter << ")\n";
        }
    }
    for (const ByteRange& r : d.outside) {
        out << "outside the fields: ";
        if (r.first == r.last) out << "byte " << r.first << "\n";
        else out << "bytes " << r.first << "-" << r.last << " (" << r.last - r.first + 1 << ")\n";
    }
    if (d.outsideRanges > static_cast<int64_t>(d.outside.size()))
        out << "outside the fields: " << d.outsideRanges - static_cast<int64_t>(d.outside.size())
            << " more ranges\n";
    if (d.sizesDiffer)
        out << "size: " << a.save.Size << " -> " << b.save.Size
            << " bytes (the bytes outside the fields are compared only between files of one size)\n";
    if (d.Identical()) return kExitSame;
    out << "differences: " << valueCount << " in values, " << d.fields.size() - static_cast<size_t>(valueCount)
        << " in raw bytes only, ";
    if (d.sizesDiffer) out << "and the sizes\n";
    else out << d.outsideBytes << " bytes outside the fields\n";
    return kExitDiffers;
}

// Every file is checked, also after one that cannot be read.
int Check(FileSystem& files, const std::vector<std::string>& paths, std::ostream& out, std::ostream& err) {
    int status = kExitSame;
    for (const std::string& path : paths) {
        LoadedSave s;
        if (!Load(files, path, s, err)) {
            status = kExitError;
            continue;
        }
        const std::vector<Finding> findings = CheckSave(s);
        int characters = 0;
        int last = -1;
        const std::string prefix = paths.size() > 1 ? path + ": " : "";
        for (const Finding& f : findings) {
            if (f.character != last) ++characters;
            last = f.character;
            out << prefix << CharacterLabel(f.character, s.blocks[static_cast<size_t>(f.character)]) << ": " << f.what
                << "\n";
        }
        if (findings.empty()) {
            out << path << ": nothing found\n";
            continue;
        }
        out << path << ": " << findings.size() << " findings in " << characters << " characters\n";
        if (status == kExitSame) status = kExitDiffers;
    }
    return status;
}


// ---- set, apply, import: what to change, all checked before a write ---------

// A refused change: "KEY=VALUE: why, and what is allowed".
struct Refusal {
    std::string line;
};
[[noreturn]] void Refuse(const std::string& key, const std::string& value, const std::string& why) {
    throw Refusal{key + "=" + value + ": " + why};
}

// A value of the savegame that a command may change.
enum class ValueKind { Name, Number, Level, Rank, Spell, Party };
struct ValueTarget {
    ValueKind kind = ValueKind::Number;
    int character = -1;                 // 0..35
    const NumberField* number = nullptr;  // Number
    const PartyField* party = nullptr;  // Party
    int skill = -1;                     // Level, Rank
    int row = -1;                       // Spell: the row in the dump's order
    int spell = -1;                     // Spell: 0-based

    // The same value named twice has the same id, however it was spelled.
    std::string Id() const {
        return std::to_string(static_cast<int>(kind)) + "/" + std::to_string(character) + "/" +
               (number ? number->name.key : party ? party->name.key : "") + "/" + std::to_string(skill) + "/" +
               std::to_string(row) + "/" + std::to_string(spell);
    }
};

// A value as given: the text of a `set` argument, or a JSON value.
struct Given {
    const std::string* text = nullptr;
    const nlohmann::json* json = nullptr;

    // On one line, and not too long a one.
    std::string Shown() const {
        const bool plain = text && std::none_of(text->begin(), text->end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        });
        std::string shown = plain ? *text
                                  : (text ? nlohmann::json(*text) : *json)
                                        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        constexpr size_t kLongest = 60;
        if (shown.size() <= kLongest) return shown;
        size_t cut = kLongest;
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
        return shown.substr(0, cut) + "...";
    }
    const std::string* String() const {
        if (text) return text;
        return json->is_string() ? json->get_ptr<const std::string*>() : nullptr;
    }
};

constexpr uint64_t kLevelMax = 63;
constexpr uint64_t kFigureMax = kFigureCount - 1;

uint64_t MaxOf(const NumberField& f) {
    if (f.value == &CharData::Voice || f.value == &CharData::Portrait) return kFigureMax;
    return (uint64_t{1} << (8 * f.width)) - 1;
}
std::string Range(uint64_t max) { return "0 to " + std::to_string(max); }

// Decimal digits only; anything past 2^32 stays past it.
std::optional<uint64_t> WholeNumber(const Given& v) {
    if (!v.text) {
        if (v.json->is_number_unsigned()) return v.json->get<uint64_t>();
        // "-0" is the only negative-looking integer that is a whole number here.
        if (v.json->is_number_integer() && v.json->get<int64_t>() == 0) return 0;
        return std::nullopt;
    }
    if (v.text->empty()) return std::nullopt;
    uint64_t n = 0;
    for (const char c : *v.text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = std::min<uint64_t>(n * 10 + static_cast<uint64_t>(c - '0'), uint64_t{1} << 40);
    }
    return n;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
// A skill's name in any case, with '_' or '-' for a blank.
std::string FoldedSkill(const std::string& s) {
    std::string folded = Lower(s);
    std::replace(folded.begin(), folded.end(), '_', ' ');
    std::replace(folded.begin(), folded.end(), '-', ' ');
    return folded;
}
int FindSkill(const std::string& given) {
    for (size_t k = 0; k < SkillCount; ++k)
        if (FoldedSkill(given) == FoldedSkill(SkillNames[k])) return static_cast<int>(k);
    return -1;
}
int FindSpellRow(const std::string& given) {
    std::string folded = Lower(given);
    std::replace(folded.begin(), folded.end(), '-', '_');
    for (int row = 0; row < SpellRowCount; ++row)
        if (folded == SpellRowNames[static_cast<size_t>(row)].key) return row;
    return -1;
}
const NumberField* FindNumber(const std::string& key) {
    for (const NumberField& f : NumberFields)
        if (key == f.name.key) return &f;
    return nullptr;
}
int FindRank(const std::string& given) {
    for (size_t r = 0; r < RankNames.size(); ++r)
        if (Lower(given) == Lower(RankNames[r])) return static_cast<int>(r);
    return -1;
}

std::string Listed(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) text += (i ? ", " : "") + items[i];
    return text;
}
std::string CharacterKeys() {
    std::vector<std::string> keys = {NameValue.key};
    for (const NumberField& f : NumberFields) keys.emplace_back(f.name.key);
    keys.insert(keys.end(), {"skills.SKILL.level", "skills.SKILL.rank", "spells.SCHOOL.K"});
    return Listed(keys);
}
std::string SkillList() { return Listed({SkillNames.begin(), SkillNames.end()}); }
std::string SpellRowKeys() {
    std::vector<std::string> keys;
    for (const RowName& row : SpellRowNames) keys.emplace_back(row.key);
    return Listed(keys);
}
const std::string kRanksAllowed = "Normal, Expert, Master or Grandmaster allowed";
const std::string kNameAllowed = "0 to 31 characters of Windows-1252, no control characters, allowed";

// UTF-8 text as Windows-1252 bytes, or why it is none.
std::optional<std::string> ToWindows1252Name(const std::string& text, std::string& why) {
    std::string bytes;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int more = lead < 0x80              ? 0
                         : (lead & 0xE0) == 0xC0 ? 1
                         : (lead & 0xF0) == 0xE0 ? 2
                         : (lead & 0xF8) == 0xF0 ? 3
                                                 : -1;
        char32_t c = more == 0 ? lead : more == 1 ? (lead & 0x1Fu) : more == 2 ? (lead & 0x0Fu) : (lead & 0x07u);
        if (more < 0 || text.size() - i <= static_cast<size_t>(more)) {
            why = "not UTF-8 text";
            return std::nullopt;
        }
        for (int k = 1; k <= more; ++k) {
            const auto b = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((b & 0xC0) != 0x80) {
                why = "not UTF-8 text";
                return std::nullopt;
            }
            c = (c << 6) | (b & 0x3Fu);
        }
        constexpr char32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
        if (c < kShortest[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            why = "not UTF-8 text";
            return std::nullopt;
        }
        i += static_cast<size_t>(more) + 1;
        if (c == 0) {
            why = "a name holds no NUL";
            return std::nullopt;
        }
        const int b = ToWindows1252(c);
        if (b < 0) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            why = std::string(code) + " is no character of Windows-1252; " + kNameAllowed;
            return std::nullopt;
        }
        bytes += static_cast<char>(b);
    }
    return bytes;
}

// The changes a command makes, on a copy of the values the file holds. A
// value equal to the file's is taken whatever its range: the file's own dump
// applies cleanly even where the file holds values the editor never writes.
class Edits {
public:
    explicit Edits(const Savegame& file) : roster(file.Characters), party(file.Values), file_(file) {}

    void Set(const std::string& key, const ValueTarget& t, const Given& v) {
        if (!given_.insert(t.Id()).second) Refuse(key, v.Shown(), "given twice");
        const auto i = static_cast<size_t>(t.character);
        switch (t.kind) {
            case ValueKind::Number:
                roster[i].*t.number->value = Number(key, v, file_.Characters[i].*t.number->value, MaxOf(*t.number));
                return;
            case ValueKind::Party:
                party.*t.party->value = Number(key, v, file_.Values.*t.party->value, UINT32_MAX);
                return;
            case ValueKind::Level: {
                const auto k = static_cast<size_t>(t.skill);
                roster[i].SkillLevel[k] = Number(key, v, file_.Characters[i].SkillLevel[k], kLevelMax);
                return;
            }
            case ValueKind::Rank: {
                const std::string* text = v.String();
                const int r = text ? FindRank(*text) : -1;
                if (r < 0) Refuse(key, v.Shown(), "not a rank; " + kRanksAllowed);
                SetRank(roster[i], static_cast<size_t>(t.skill), static_cast<SkillRank>(r));
                return;
            }
            case ValueKind::Spell: {
                const std::string* text = v.text;
                bool known = false;
                if (text && (Lower(*text) == "true" || Lower(*text) == "false")) known = Lower(*text) == "true";
                else if (v.json && v.json->is_boolean()) known = v.json->get<bool>();
                else Refuse(key, v.Shown(), "not a spell's value; true or false allowed");
                SpellFlag(roster[i], t.row, t.spell) = known;
                return;
            }
            case ValueKind::Name: {
                const std::string* text = v.String();
                if (!text) Refuse(key, v.Shown(), "not a text; " + kNameAllowed);
                std::string why;
                const std::optional<std::string> bytes = ToWindows1252Name(*text, why);
                if (!bytes) Refuse(key, v.Shown(), why);
                if (*bytes != file_.Characters[i].Name) {
                    if (bytes->size() > MaxNameLength)
                        Refuse(key, v.Shown(), std::to_string(bytes->size()) + " characters; " + kNameAllowed);
                    // A tab, a line break or an escape in a name shows in no
                    // list of the game's; the file's own such name is kept.
                    // (U+0080 to U+009F stay: they are how the code page's
                    // five undefined bytes are named.)
                    for (const char b : *bytes)
                        if (const auto c = static_cast<uint8_t>(b); c < 0x20 || c == 0x7F) {
                            char code[16];
                            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
                            Refuse(key, v.Shown(), std::string(code) + " is a control character; " + kNameAllowed);
                        }
                }
                roster[i].Name = *bytes;
                return;
            }
        }
    }

    Roster roster;
    Party party;

private:
    uint32_t Number(const std::string& key, const Given& v, uint32_t held, uint64_t max) const {
        const std::optional<uint64_t> n = WholeNumber(v);
        if (!n) Refuse(key, v.Shown(), "not a whole number; " + Range(max) + " allowed");
        if (*n != held && *n > max) Refuse(key, v.Shown(), "out of range; " + Range(max) + " allowed");
        return static_cast<uint32_t>(*n);
    }

    const Savegame& file_;
    std::set<std::string> given_;
};

// "12" of 1 to 36, as a character's index.
std::optional<int> CharacterIndex(const std::string& text) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.empty() || text.size() > 2 || !std::all_of(text.begin(), text.end(), digit))
        return std::nullopt;
    const int n = std::stoi(text);
    if (n < 1 || n > CharacterCount) return std::nullopt;
    return n - 1;
}
const std::string kCharactersAllowed = "characters 1 to 36 allowed";

std::vector<std::string> Split(const std::string& text, char at) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t dot; (dot = text.find(at, from)) != std::string::npos; from = dot + 1)
        parts.push_back(text.substr(from, dot - from));
    parts.push_back(text.substr(from));
    return parts;
}

// A character's value by its keys below the character: "might",
// "skills.Bow.level", "spells.fire.3".
ValueTarget CharacterValue(int character, const std::vector<std::string>& keys, const std::string& name,
                           const std::string& value) {
    ValueTarget t;
    t.character = character;
    if (keys.size() == 1 && keys[0] == NameValue.key) {
        t.kind = ValueKind::Name;
        return t;
    }
    if (keys.size() == 1 && (t.number = FindNumber(keys[0]))) return t;
    if (keys.size() == 3 && keys[0] == json_key::Skills) {
        t.skill = FindSkill(keys[1]);
        if (t.skill < 0) Refuse(name, value, "no skill \"" + keys[1] + "\"; the skills are " + SkillList());
        if (keys[2] == json_key::Level || keys[2] == json_key::Rank) {
            t.kind = keys[2] == json_key::Level ? ValueKind::Level : ValueKind::Rank;
            return t;
        }
        Refuse(name, value, "a skill has a level and a rank");
    }
    if (keys.size() == 3 && keys[0] == json_key::Spells) {
        t.kind = ValueKind::Spell;
        t.row = FindSpellRow(keys[1]);
        if (t.row < 0) Refuse(name, value, "no school \"" + keys[1] + "\"; the schools are " + SpellRowKeys());
        const int count = SpellRowLength(t.row);
        const std::optional<int> k = CharacterIndex(keys[2]);
        if (!k || *k >= count)
            Refuse(name, value, "no spell " + keys[2] + " in " + SpellRowNames[static_cast<size_t>(t.row)].key +
                                    "; 1 to " + std::to_string(count) + " allowed");
        t.spell = *k;
        return t;
    }
    Refuse(name, value, "no such value; a character has " + CharacterKeys());
}

// A `set` name: party.gold, party.food, characters.N.KEY, or the shorthands
// gold, food and N.KEY.
ValueTarget NamedValue(const std::string& name, const std::string& value) {
    std::vector<std::string> keys = Split(name, '.');
    if (keys.size() == 2 && keys[0] == json_key::PartyKey) keys.erase(keys.begin());
    if (keys.size() == 1)
        for (const PartyField& f : PartyFields)
            if (keys[0] == f.name.key) {
                ValueTarget t;
                t.kind = ValueKind::Party;
                t.party = &f;
                return t;
            }
    if (keys.size() > 1 && keys[0] == json_key::Characters) keys.erase(keys.begin());
    else if (keys[0].empty() || keys[0][0] < '0' || keys[0][0] > '9')
        Refuse(name, value, "no such value; names are gold, food, N.KEY or party.gold, party.food, characters.N.KEY");
    const std::optional<int> character = CharacterIndex(keys[0]);
    if (!character) Refuse(name, value, "no character " + keys[0] + "; " + kCharactersAllowed);
    keys.erase(keys.begin());
    return CharacterValue(*character, keys, name, value);
}

// ---- JSON patches and characters ----------------------------------------------

// How deep a patch or a character may nest: the dump's own shape is 4 deep.
// Everything that walks a document (a copy, a dump for a message, a
// comparison) recurses, so a deeper one is refused before it is built.
constexpr size_t kDeepest = 64;

// "line 3, column 12" of a byte of `text` (both counted from 1).
std::string LineAndColumn(const std::string& text, size_t at) {
    at = std::min(at, text.size());
    size_t line = 1, start = 0;
    for (size_t i = 0; i < at; ++i)
        if (text[i] == '\n') {
            ++line;
            start = i + 1;
        }
    return "line " + std::to_string(line) + ", column " + std::to_string(at - start + 1);
}

// Builds the document from the parser's events, refusing on the way what
// would be refused later at a cost or not at all: nesting past kDeepest, a key
// given twice in one object (a parser keeps one of the two without a word),
// a number past what a double holds.
class DocumentBuilder final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit DocumentBuilder(const std::string& text) : text_(text) {}

    bool null() override { return Put(nullptr); }
    bool boolean(bool value) override { return Put(value); }
    bool number_integer(number_integer_t value) override { return Put(value); }
    bool number_unsigned(number_unsigned_t value) override { return Put(value); }
    bool number_float(number_float_t value, const string_t&) override { return Put(value); }
    bool string(string_t& value) override { return Put(std::move(value)); }
    bool binary(binary_t& value) override { return Put(nlohmann::json::binary(std::move(value))); }
    bool start_object(std::size_t) override { return Open(nlohmann::json::object()); }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(nlohmann::json::array()); }
    bool end_array() override { return Close(); }
    bool key(string_t& key) override {
        if (open_.back()->contains(key)) {
            why = "the key \"" + key + "\" is given twice in one object";
            return false;
        }
        key_ = std::move(key);
        return true;
    }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) override {
        if (e.id == 406) {  // out_of_range: a number that overflows
            const size_t start = position >= token.size() ? position - token.size() : 0;
            why = "a number out of range at " + LineAndColumn(text_, start) + " (" + token + ")";
        } else {
            std::string what = e.what();
            // "[json.exception.parse_error.101] parse error at line 1, ..."
            if (const size_t end = what.find("] "); what.rfind("[json.exception", 0) == 0 && end != std::string::npos)
                what.erase(0, end + 2);
            why = "not JSON (" + what + ")";
        }
        return false;
    }

    nlohmann::json document;
    std::string why;  // set when the document is refused

private:
    // The new value's place: the document, the end of the open list, or the
    // open object's last key.
    nlohmann::json* Put(nlohmann::json value) {
        if (open_.empty()) {
            document = std::move(value);
            return &document;
        }
        nlohmann::json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        nlohmann::json& slot = parent[key_];
        slot = std::move(value);
        return &slot;
    }
    bool Open(nlohmann::json container) {
        if (open_.size() >= kDeepest) {
            why = "nested deeper than " + std::to_string(kDeepest) + " levels";
            return false;
        }
        open_.push_back(Put(std::move(container)));
        return true;
    }
    bool Close() {
        open_.pop_back();
        return true;
    }

    const std::string& text_;
    // The lists and objects open, outermost first. A list grows only while
    // it is the innermost, so no pointer here is moved by a push_back.
    std::vector<nlohmann::json*> open_;
    std::string key_;
};

// Parses a patch or a character, refusing what DocumentBuilder refuses and
// anything after the document, a NUL byte included (a parser may take a NUL
// for the end of its input).
nlohmann::json ParseJson(const std::string& text, const std::string& source) {
    if (const size_t nul = text.find('\0'); nul != std::string::npos)
        throw Refusal{source + ": not JSON (a NUL byte at " + LineAndColumn(text, nul) + ")"};
    DocumentBuilder builder(text);
    if (!nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true))
        throw Refusal{source + ": " + builder.why};
    return std::move(builder.document);
}

// What a command reads besides the savegame: a file, or "-" for `in`. A
// patch of a whole savegame is about 0.2 MB; the cap keeps a runaway input
// (`apply F - </dev/zero`) from taking the machine's memory.
constexpr size_t kLargestInput = size_t{1} << 20;

std::optional<std::string> ReadInput(FileSystem& files, const std::string& path, std::istream& in,
                                     std::ostream& err) {
    const std::string tooLarge = "is too large for a patch or a character (more than " +
                                 std::to_string(kLargestInput) + " bytes); nothing was written\n";
    if (path == "-") {
        std::string text;
        char chunk[65536];
        while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
            text.append(chunk, static_cast<size_t>(in.gcount()));
            if (text.size() > kLargestInput) {
                err << "zarnok-save: the standard input " << tooLarge;
                return std::nullopt;
            }
        }
        if (in.bad()) {
            err << "zarnok-save: Unable to read the standard input\n";
            return std::nullopt;
        }
        return text;
    }
    const auto stream = files.OpenStream(path, OpenMode::Read);
    if (!stream) {
        err << "zarnok-save: Unable to open " << path << "\n";
        return std::nullopt;
    }
    if (stream->Size() > static_cast<int64_t>(kLargestInput)) {
        err << "zarnok-save: " << path << " " << tooLarge;
        return std::nullopt;
    }
    std::string text(static_cast<size_t>(stream->Size()), '\0');
    if (!text.empty() && !stream->Read(text.data(), text.size())) {
        err << "zarnok-save: Unable to read " << path << "\n";
        return std::nullopt;
    }
    return text;
}

std::string Shown(const nlohmann::json& v) { return Given{nullptr, &v}.Shown(); }

// A key that the file decides: the patch may hold it, with the file's value.
void MustEqual(const std::string& key, const nlohmann::json& given, const nlohmann::json& held) {
    if (given != held)
        Refuse(key, Shown(given), "read only, and this file's is " + held.dump() + " (from another savegame?)");
}

// One character's object, as export prints it and apply and import take it.
// Apply checks the read-only keys against the file; import ignores them.
void EditCharacter(Edits& edits, const LoadedSave& file, int index, const nlohmann::json& object, bool import) {
    const std::string path = "characters." + std::to_string(index + 1);
    if (!object.is_object()) Refuse(path, Shown(object), "not an object; a character is {\"number\": N, ...}");
    const RawBlock& block = file.blocks[static_cast<size_t>(index)];
    for (const auto& [key, value] : object.items()) {
        const std::string name = path + "." + key;
        if (key == json_key::Number) continue;
        if (key == json_key::Offset || key == json_key::ClassCode || key == json_key::Class) {
            if (import) continue;
            MustEqual(name, value,
                      key == json_key::Offset       ? nlohmann::json(BlockPosition(file.save.Size, index))
                      : key == json_key::ClassCode ? nlohmann::json(block[ClassCodeOffset])
                                            : nlohmann::json(ClassTitle(block[ClassCodeOffset])));
        } else if (key == json_key::Skills) {
            if (!value.is_array())
                Refuse(name, Shown(value), "not a list; skills are [{\"name\": ..., \"level\": ..., \"rank\": ...}]");
            for (const nlohmann::json& skill : value) {
                const auto named = skill.is_object() ? skill.find(json_key::SkillName) : skill.end();
                if (!skill.is_object() || named == skill.end() || !named->is_string())
                    Refuse(name, Shown(skill), "a skill is {\"name\": ..., \"level\": ..., \"rank\": ...}");
                const std::string skillPath = name + "." + named->get<std::string>();
                for (const auto& [part, given] : skill.items()) {
                    if (part == json_key::SkillName) continue;
                    if (part != json_key::Level && part != json_key::Rank)
                        Refuse(skillPath + "." + part, Shown(given), "a skill has a name, a level and a rank");
                    edits.Set(skillPath + "." + part,
                              CharacterValue(index, {json_key::Skills, named->get<std::string>(), part},
                                             skillPath + "." + part, Shown(given)),
                              Given{nullptr, &given});
                }
            }
        } else if (key == json_key::Spells) {
            if (!value.is_object()) Refuse(name, Shown(value), "not an object; spells are {\"fire\": [...], ...}");
            for (const auto& [school, list] : value.items()) {
                const std::string listPath = name + "." + school;
                const int which = FindSpellRow(school);
                if (which < 0 || school != SpellRowNames[static_cast<size_t>(which)].key)
                    Refuse(listPath, Shown(list), "no such school; the schools are " + SpellRowKeys());
                const auto length = static_cast<size_t>(SpellRowLength(which));
                if (!list.is_array() || list.size() != length)
                    Refuse(listPath, Shown(list),
                           "a list of " + std::to_string(length) + " true or false, the whole school, expected");
                for (size_t k = 0; k < list.size(); ++k) {
                    const std::string spellPath = listPath + "." + std::to_string(k + 1);
                    edits.Set(spellPath,
                              CharacterValue(index, {json_key::Spells, school, std::to_string(k + 1)}, spellPath,
                                             Shown(list[k])),
                              Given{nullptr, &list[k]});
                }
            }
        } else {
            edits.Set(name, CharacterValue(index, {key}, name, Shown(value)), Given{nullptr, &value});
        }
    }
}

// A patch of the dump's shape, holding only what to change.
void EditByPatch(Edits& edits, const LoadedSave& file, const nlohmann::json& patch) {
    if (!patch.is_object())
        Refuse("patch", Shown(patch), "not an object; a patch is {\"party\": ..., \"characters\": [...]}");
    for (const auto& [key, value] : patch.items()) {
        if (key == json_key::Schema) {
            if (value != 1) Refuse(key, Shown(value), "read only; this program reads schema 1");
        } else if (key == json_key::Size) {
            MustEqual(key, value, file.save.Size);
        } else if (key == json_key::PartyKey) {
            if (!value.is_object()) Refuse(key, Shown(value), "not an object; party is {\"gold\": ..., \"food\": ...}");
            for (const auto& [part, given] : value.items()) {
                const std::string name = "party." + part;
                edits.Set(name, NamedValue(name, Shown(given)), Given{nullptr, &given});
            }
        } else if (key == json_key::Characters) {
            if (!value.is_array()) Refuse(key, Shown(value), "not a list; characters are [{\"number\": N, ...}]");
            std::set<int> seen;
            for (size_t at = 0; at < value.size(); ++at) {
                const nlohmann::json& c = value[at];
                const std::string where = "characters[" + std::to_string(at) + "]";
                if (!c.is_object() || !c.contains(json_key::Number))
                    Refuse(where, Shown(c), "each character needs its number, 1 to 36");
                const nlohmann::json& number = c[json_key::Number];
                const std::optional<int> index =
                    number.is_number_unsigned() ? CharacterIndex(std::to_string(number.get<uint64_t>())) : std::nullopt;
                if (!index) Refuse(where + ".number", Shown(number), "no such character; " + kCharactersAllowed);
                if (!seen.insert(*index).second)
                    Refuse(where + ".number", Shown(number), "character " + Shown(number) + " is given twice");
                EditCharacter(edits, file, *index, c, false);
            }
        } else {
            Refuse(key, Shown(value), "no such key; a patch holds schema, size, party and characters");
        }
    }
}

// ---- The writing commands ------------------------------------------------------

struct WriteOptions {
    bool dryRun = false;
    bool noBackup = false;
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
        EditByPatch(edits, file, ParseJson(*text, patchPath == "-" ? "the standard input" : patchPath));
    });
}

std::optional<int> CharacterArgument(const std::string& text, std::ostream& err) {
    const std::optional<int> index = CharacterIndex(text);
    if (!index) err << "zarnok-save: no character " << text << "; " << kCharactersAllowed << "\n";
    return index;
}

int Export(FileSystem& files, const std::string& path, const std::string& number, std::ostream& out,
           std::ostream& err) {
    const std::optional<int> index = CharacterArgument(number, err);
    if (!index) return kExitError;
    LoadedSave s;
    if (!Load(files, path, s, err)) return kExitError;
    const auto i = static_cast<size_t>(*index);
    out << CharacterJson(*index, s.save.Characters[i], s.blocks[i], s.save.Size).dump(2) << "\n";
    return kExitSame;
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
    std::string backup = result.backup.path;
#ifdef _WIN32
    std::replace(backup.begin(), backup.end(), '/', '\\');
#endif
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

}  // namespace

// ---- Text ---------------------------------------------------------------------

std::string Windows1252ToUtf8(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const char32_t u = FromWindows1252(b);
        if (u < 0x80) {
            text += static_cast<char>(u);
        } else if (u < 0x800) {
            text += static_cast<char>(0xC0 | (u >> 6));
            text += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            text += static_cast<char>(0xE0 | (u >> 12));
            text += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return text;
}

// ---- Loading --------------------------------------------------------------------

LoadResult LoadSave(FileSystem& files, const std::string& path, LoadedSave& out) {
    // Read only: the tool never writes to a savegame it only shows.
    auto stream = files.OpenStream(path, OpenMode::Read);
    if (!stream) {
        LoadResult result;
        result.status = ReadStatus::CannotOpen;
        return result;
    }
    return LoadFrom(std::move(stream), out);
}

LoadResult LoadFrom(std::unique_ptr<TStream> stream, LoadedSave& out) {
    LoadResult result;
    result.size = stream->Size();
    FileBlocks raw;
    result.status = ReadSavegame(*stream, out.save, &raw);
    if (result.status != ReadStatus::Ok) return result;
    out.blocks.resize(CharacterCount);
    for (int i = 0; i < CharacterCount; ++i) {
        const auto block = raw.Block(i);
        std::copy(block.begin(), block.end(), out.blocks[static_cast<size_t>(i)].begin());
    }
    std::copy_n(raw.PartyBytes(PartyFields[0]), out.gold.size(), out.gold.begin());
    std::copy_n(raw.PartyBytes(PartyFields[1]), out.food.size(), out.food.begin());
    out.stream = std::move(stream);
    return result;
}

// The window's texts (its messages name the file as it shows it; the tool
// names the path as given).
std::string LoadErrorText(const LoadResult& result, const std::string& path) {
    switch (result.status) {
        case ReadStatus::Ok: return {};
        case ReadStatus::CannotOpen: return "Unable to open " + path;
        case ReadStatus::ReadFailed: return "Unable to read " + path;
        case ReadStatus::TooSmall:
            return path + " is too small to be a savegame: " + std::to_string(result.size) + " bytes, at least " +
                   std::to_string(MinimumSaveSize) + " expected.";
        case ReadStatus::TooLarge:
            return path + " is too large to be a savegame: " + std::to_string(result.size) + " bytes.";
    }
    return {};
}

// ---- diff -----------------------------------------------------------------------

DiffResult DiffSaves(LoadedSave& a, LoadedSave& b) {
    DiffResult d;
    const int64_t size = a.save.Size;

    // Every known field as [start, end) in the file, for the byte comparison
    // of everything else.
    std::vector<std::pair<int64_t, int64_t>> known;
    known.reserve(size_t{CharacterCount} * (WrittenFieldCount + 1) + PartyFields.size());

    for (int i = 0; i < CharacterCount; ++i) {
        const RawBlock& ba = a.blocks[static_cast<size_t>(i)];
        const RawBlock& bb = b.blocks[static_cast<size_t>(i)];
        const int64_t base = BlockPosition(size, i);
        // The table is in the order a save writes; a reader wants the block's.
        std::vector<std::pair<int, FieldDifference>> block;
        known.emplace_back(base + ClassCodeOffset, base + ClassCodeOffset + 1);
        if (ba[ClassCodeOffset] != bb[ClassCodeOffset])
            block.emplace_back(ClassCodeOffset, Difference(i, base + ClassCodeOffset, "Class", ClassValue(ba[ClassCodeOffset]),
                                                           ClassValue(bb[ClassCodeOffset])));
        for (const BlockField& f : WrittenFields) {
            known.emplace_back(base + f.offset, base + f.offset + f.width);
            if (std::equal(ba.begin() + f.offset, ba.begin() + f.offset + f.width, bb.begin() + f.offset)) continue;
            FieldDifference fd = Difference(i, base + f.offset, ValueLabel(f), FieldValue(f, ba), FieldValue(f, bb));
            fd.rawOnly = fd.before == fd.after;
            if (fd.rawOnly && f.codec != FieldCodec::Name) {
                fd.rawBefore = Hex(ba.data() + f.offset, f.width);
                fd.rawAfter = Hex(bb.data() + f.offset, f.width);
            }
            block.emplace_back(f.offset, std::move(fd));
        }
        std::stable_sort(block.begin(), block.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        for (auto& [offset, fd] : block) d.fields.push_back(std::move(fd));
    }
    const std::array<const std::array<uint8_t, 4>*, 2> partyA = {&a.gold, &a.food};
    const std::array<const std::array<uint8_t, 4>*, 2> partyB = {&b.gold, &b.food};
    for (size_t p = 0; p < PartyFields.size(); ++p) {
        const PartyField& f = PartyFields[p];
        const int64_t at = f.Position(size);
        known.emplace_back(at, at + f.width);
        const uint32_t va = a.save.Values.*f.value;
        const uint32_t vb = b.save.Values.*f.value;
        if (*partyA[p] != *partyB[p]) {
            d.fields.push_back(Difference(-1, at, f.name.label, std::to_string(va), std::to_string(vb)));
        }
    }
    if (a.save.Size != b.save.Size) {
        d.sizesDiffer = true;
        return d;
    }
    std::sort(known.begin(), known.end());

    // Everything else, compared a chunk at a time: a savegame may be large.
    constexpr size_t kChunk = size_t{1} << 20;
    std::vector<uint8_t> ca(kChunk), cb(kChunk);
    auto k = known.begin();
    bool open = false;
    ByteRange current;
    auto close = [&]() {
        if (!open) return;
        if (d.outside.size() < OutsideRangesKept) d.outside.push_back(current);
        ++d.outsideRanges;
        open = false;
    };
    for (int64_t at = 0; at < size; at += static_cast<int64_t>(kChunk)) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kChunk), size - at));
        if (!a.stream->Seek(at) || !a.stream->Read(ca.data(), n) || !b.stream->Seek(at) ||
            !b.stream->Read(cb.data(), n)) {
            d.readFailed = true;
            return d;
        }
        auto pa = ca.begin();
        auto pb = cb.begin();
        const auto ea = ca.begin() + static_cast<ptrdiff_t>(n);
        while (true) {
            std::tie(pa, pb) = std::mismatch(pa, ea, pb);
            if (pa == ea) break;
            const int64_t position = at + (pa - ca.begin());
            while (k != known.end() && k->second <= position) ++k;
            const bool inField = k != known.end() && k->first <= position;
            if (!inField) {
                if (open && current.last + 1 == position) {
                    current.last = position;
                } else {
                    close();
                    current = {position, position};
                    open = true;
                }
                ++d.outsideBytes;
            }
            ++pa;
            ++pb;
        }
    }
    close();
    return d;
}

// ---- check ----------------------------------------------------------------------

std::vector<Finding> CheckSave(const LoadedSave& save) {
    std::vector<Finding> findings;
    for (int i = 0; i < CharacterCount; ++i) {
        const RawBlock& block = save.blocks[static_cast<size_t>(i)];
        const int64_t base = BlockPosition(save.save.Size, i);
        // Each finding at its field, in the block's order.
        std::vector<std::pair<int, std::string>> fields;
        if (std::find(block.begin(), block.begin() + NameFieldSize, uint8_t{0}) == block.begin() + NameFieldSize)
            fields.emplace_back(0, "Name: no NUL in its " + std::to_string(NameFieldSize) + " bytes");
        if (block[ClassCodeOffset] >= kFirstOddClass)
            fields.emplace_back(ClassCodeOffset, "class code " + std::to_string(block[ClassCodeOffset]) + " (0-15 expected)");
        for (const BlockField& f : WrittenFields) {
            const uint8_t* p = block.data() + f.offset;
            if ((f.number == &CharData::Portrait || f.number == &CharData::Voice) && p[0] >= kFigureCount) {
                fields.emplace_back(f.offset, ValueLabel(f) + " " + std::to_string(p[0]) + " (0-27 expected)");
            } else if (f.codec == FieldCodec::SkillWord) {
                const uint16_t word = SkillWord(p[0], p[1]);
                const uint16_t stray = word & SkillForeignBits;
                const uint16_t ranks = word & SkillRankBits;
                if (!stray && std::popcount(ranks) <= 1) continue;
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
        std::stable_sort(fields.begin(), fields.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        for (auto& [offset, what] : fields) findings.push_back({i, base + offset, std::move(what)});
    }
    return findings;
}

// ---- The command line -----------------------------------------------------------

int RunZarnokSave(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
                  FileSystem& files, RunOutcome* outcome) {
    const std::string version = std::string("zarnok-save ") + ZARNOK_VERSION;
    CLI::App app("Shows, compares, checks and changes savegames of the Zarnok savegame editor.", "zarnok-save");
    app.set_version_flag("--version", version);
    app.require_subcommand(1);
    app.footer("Exit status: 0 when all is well (diff: the files do not differ; check: nothing found;\n"
               "set, apply, import: written, or nothing to change), 1 when diff finds differences or check\n"
               "finds something (set, apply, import: a write, its flush or its read back failed, or the\n"
               "file was written but its report could not be printed: restore the backup it names if the\n"
               "values are wrong), 2 on an error or a refusal (nothing was written).\n"
               "set, apply and import are the savegame's one writer from their read to their last write:\n"
               "another of them, or the editor's SAVE, waits for it (a command up to 5 seconds, then exit\n"
               "status 2; the editor says it cannot open the file), then works on what it wrote. Readers\n"
               "never wait. A program that takes no such lock, the game itself, can still write meanwhile:\n"
               "the read back then names what it changed.\n"
               "Run 'zarnok-save COMMAND --help' for a command's arguments and an example.");

    std::string file, other, number, input;
    std::vector<std::string> files_, assignments;
    bool json = false, patch = false;
    WriteOptions write;
    write.outcome = outcome;
    auto* info = app.add_subcommand("info", "size, where the roster sits, gold and food, the 36 characters");
    info->add_option("FILE", file, "the savegame")->required();
    info->footer("Example:\n  zarnok-save info party.dod");
    auto* dump = app.add_subcommand("dump", "every field of every character and the party's values");
    dump->add_option("FILE", file, "the savegame")->required();
    dump->add_flag("--json", json, "as JSON (docs/zarnok-save.md describes it)");
    dump->footer("Example:\n  zarnok-save dump --json party.dod | jq '.characters[2].might'");
    auto* diff = app.add_subcommand("diff", "the differences of two savegames, value by value, and of the same size "
                                            "also byte by byte");
    diff->add_option("A", file, "the first savegame")->required();
    diff->add_option("B", other, "the second savegame")->required();
    diff->add_flag("--patch", patch, "print instead the JSON patch that gives A every value of B (for apply)");
    diff->footer("Examples:\n  zarnok-save diff before.dod after.dod\n"
                 "  zarnok-save diff --patch old.dod new.dod > changes.json");
    auto* check = app.add_subcommand("check", "values the game never writes: odd class codes, portraits, voices, "
                                              "skill bits, spell bytes, names without an end");
    check->add_option("FILE", files_, "the savegames")->required();
    check->footer("Example:\n  zarnok-save check party.dod backups/*.dod");
    auto* set = app.add_subcommand("set", "changes values by name, as the dump names them");
    set->add_option("FILE", file, "the savegame")->required();
    set->add_option("NAME=VALUE", assignments,
                    "gold, food, N.KEY (N 1 to 36, KEY a key of the dump: name, might ...), "
                    "N.skills.SKILL.level, N.skills.SKILL.rank, N.spells.SCHOOL.K")
        ->required();
    auto* apply = app.add_subcommand("apply", "changes the values a JSON patch holds (of the dump's shape)");
    apply->add_option("FILE", file, "the savegame")->required();
    apply->add_option("PATCH", input, "the patch, a file or - for the standard input")->required();
    auto* exportCommand = app.add_subcommand("export", "prints one character as the JSON dump has it");
    exportCommand->add_option("FILE", file, "the savegame")->required();
    exportCommand->add_option("N", number, "the character's number, 1 to 36")->required();
    exportCommand->footer("Example:\n  zarnok-save export party.dod 3 > belric.json");
    auto* import = app.add_subcommand("import", "writes every value of an exported character into character N "
                                                "(not its class)");
    import->add_option("FILE", file, "the savegame")->required();
    import->add_option("N", number, "the character's number, 1 to 36")->required();
    import->add_option("CHARACTER", input, "the character, a file or - for the standard input")->required();
    for (CLI::App* sub : {set, apply, import}) {
        sub->add_flag("--dry-run", write.dryRun, "print what would change and write nothing");
        sub->add_flag("--no-backup", write.noBackup, "make no copy in backups/ beside the file first");
    }
    set->footer("Writes only the values that differ, after a copy of the file in backups/ beside it.\n"
                "Examples:\n  zarnok-save set party.dod gold=5000 3.might=200 3.skills.body_building.rank=expert\n"
                "  zarnok-save set party.dod $(for n in $(seq 36); do echo $n.luck=200; done)");
    apply->footer("Writes only the values that differ, after a copy of the file in backups/ beside it.\n"
                  "Examples:\n  zarnok-save apply party.dod changes.json\n"
                  "  zarnok-save diff --patch party.dod edited.dod | zarnok-save apply party.dod -");
    import->footer("Writes only the values that differ, after a copy of the file in backups/ beside it.\n"
                   "Examples:\n  zarnok-save import party.dod 5 belric.json\n"
                   "  zarnok-save export old.dod 3 | zarnok-save import party.dod 5 -");

    const std::vector<CLI::App*> commands = {info, dump, diff, check, set, apply, exportCommand, import};
    for (CLI::App* sub : commands) sub->set_version_flag("--version", version);

    // CLI11 would call an unknown command a missing one.
    if (args.size() > 1 && !args[1].empty() && args[1][0] != '-' &&
        std::none_of(commands.begin(), commands.end(), [&](const CLI::App* sub) { return sub->get_name() == args[1]; })) {
        err << "zarnok-save: unknown command " << args[1]
            << " (info, dump, diff, check, set, apply, export or import)\n"
            << "Run 'zarnok-save --help' for more information.\n";
        return kExitError;
    }
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e, out, err);  // --help, --version
        // Every message of the program starts with its name, the parser's too.
        std::string help = "zarnok-save";
        for (const CLI::App* sub : commands)
            if (sub->parsed()) help += " " + sub->get_name();
        err << "zarnok-save: " << e.what() << "\nRun '" << help << " --help' for more information.\n";
        return kExitError;
    }
    if (info->parsed()) return Info(files, file, out, err);
    if (dump->parsed()) return Dump(files, file, json, out, err);
    if (diff->parsed()) return Diff(files, file, other, patch, out, err);
    if (set->parsed()) return Set(files, file, assignments, write, out, err);
    if (apply->parsed()) return Apply(files, file, input, in, write, out, err);
    if (exportCommand->parsed()) return Export(files, file, number, out, err);
    if (import->parsed()) return Import(files, file, number, input, in, write, out, err);
    return Check(files, files_, out, err);
}

int RunZarnokSave(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, FileSystem& files) {
    std::istringstream nothing;
    return RunZarnokSave(args, nothing, out, err, files);
}

int ExitStatus(int status, bool outputWritten, const RunOutcome& outcome, std::ostream& err) {
    if (outputWritten) return status;
    if (!outcome.written) {
        err << "zarnok-save: Unable to write to the standard output\n";
        return kExitError;
    }
    err << "zarnok-save: " << outcome.path << " was written, but the list of changes could not be written to the "
        << "standard output; " << (outcome.backup.empty() ? "no backup was made" : "backup: " + outcome.backup) << "\n";
    return kExitWriteFailed;
}
