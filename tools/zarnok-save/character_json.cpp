/*
 * Turns characters and savegame differences into JSON, and turns JSON text back into edits.
 * CharacterJson gives one character whole; PatchOf gives only the values in which a second
 * savegame differs from a first. Incoming text takes a fixed path. ReadInput reads a file or
 * standard input under a size cap. ParseJson builds the document through DocumentBuilder, which
 * refuses bad shapes while parsing. EditByPatch then checks the top-level keys and passes each
 * character object to EditCharacter. Both walkers record every value through Edits::Set and report
 * malformed parts through Refuse, naming each part by a dotted path such as
 * "characters.3.skills.Axe.level".
 */
#include "tools/zarnok-save/character_json.h"

#include "savegame/core/kept.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <set>

namespace cli {

// `index` is 0-based, and the JSON number is that plus 1.
nlohmann::ordered_json CharacterJson(int index, const CharData& c, const RawBlock& block, int64_t size) {
    nlohmann::ordered_json j;
    j[json_key::Number] = index + 1;
    // The offset is derived from the file size and the index, not stored in the character.
    j[json_key::Offset] = BlockPosition(size, index);
    j[NameValue.key] = Windows1252ToUtf8(c.Name);
    // The class code is taken from the raw block byte, not from CharData.
    j[json_key::ClassCode] = block[ClassCodeOffset];
    j[json_key::Class] = c.ClassTitle;
    // Each number field is read through its member pointer, under the field's own key.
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
        // Each spell row becomes a list of booleans whose length comes from SpellRowLength.
        for (int k = 0; k < SpellRowLength(r); ++k) known.push_back(SpellFlag(c, r, k));
        spells[SpellRowNames[static_cast<size_t>(r)].key] = std::move(known);
    }
    j[json_key::Spells] = std::move(spells);
    return j;
}


// Compares the savegames field by field and keeps only b's value of each field that differs from
// a. A party or character with no differences is left out.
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
        // The number is always set, so `c` already holds one key before any difference is added.
        c[json_key::Number] = i + 1;
        if (x.Name != y.Name) c[NameValue.key] = Windows1252ToUtf8(y.Name);
        for (const NumberField& f : NumberFields)
            if (x.*f.value != y.*f.value) c[f.name.key] = y.*f.value;
        auto skills = nlohmann::ordered_json::array();
        for (size_t k = 0; k < SkillCount; ++k) {
            nlohmann::ordered_json skill;
            if (x.SkillLevel[k] != y.SkillLevel[k]) skill[json_key::Level] = y.SkillLevel[k];
            // Level and rank are compared separately, so a skill whose rank alone changed carries
            // only its rank.
            if (RankOf(x, k) != RankOf(y, k)) skill[json_key::Rank] = RankName(RankOf(y, k));
            if (skill.empty()) continue;
            // The name is put first, then the changed parts are merged after it, which keeps the
            // key order name, level, rank.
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
            // When any flag in a row differs, the whole row is written, since EditCharacter takes
            // only a complete school list.
            if (was != now) spells[SpellRowNames[static_cast<size_t>(row)].key] = now;
        }
        if (!spells.empty()) c[json_key::Spells] = std::move(spells);
        // More than the number alone means this character has differences; otherwise it is
        // dropped.
        if (c.size() > 1) characters.push_back(std::move(c));
    }
    if (!characters.empty()) doc[json_key::Characters] = std::move(characters);
    return doc;
}

namespace {

// How deep a patch or a character may nest: the dump's own shape is 4 deep.
// Everything that walks a document (a copy, a dump for a message, a
// comparison) recurses, so a deeper one is refused before it is built.
constexpr size_t kDeepest = 64;

// "line 3, column 12" of a byte of `text` (both counted from 1).
std::string LineAndColumn(const std::string& text, size_t at) {
    // Clamped, so a position past the end names the end of the text.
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

    // Every value event goes through Put; containers go through Open and Close, and returning
    // false ends the parse.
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
        // The check is made against the innermost open object, which is the one this key belongs
        // to.
        if (open_.back()->contains(key)) {
            why = "the key \"" + key + "\" is given twice in one object";
            return false;
        }
        key_ = std::move(key);
        return true;
    }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) override {
        // The reported position is just past the token, so the token's length is subtracted to
        // point at where the number starts.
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
        // Returning false makes sax_parse stop and return false; `why` then holds the reason.
        return false;
    }

    nlohmann::json document;
    std::string why;  // set when the document is refused

private:
    // The new value's place: the document, the end of the open list, or the
    // open object's last key.
    nlohmann::json* Put(nlohmann::json value) {
        // With nothing open, the value is the whole document.
        if (open_.empty()) {
            document = std::move(value);
            return &document;
        }
        nlohmann::json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        // Inside an object, the value goes under the key that the last key event stored.
        nlohmann::json& slot = parent[key_];
        slot = std::move(value);
        return &slot;
    }
    bool Open(nlohmann::json container) {
        // At most 64 containers may be open at once; the 65th nested one is refused before it is
        // built.
        if (open_.size() >= kDeepest) {
            why = "nested deeper than " + std::to_string(kDeepest) + " levels";
            return false;
        }
        // The container is placed first, and the pointer to where it sits is what later values are
        // added through.
        open_.push_back(Put(std::move(container)));
        return true;
    }
    bool Close() {
        // The parser only reports a close after a matching open, so open_ is not empty here.
        open_.pop_back();
        return true;
    }

    // A reference: the builder must not outlive the text passed to it.
    const std::string& text_;
    // The lists and objects open, outermost first. A list grows only while
    // it is the innermost, so no pointer here is moved by a push_back.
    std::vector<nlohmann::json*> open_;
    std::string key_;
};

}  // namespace

// Parses a patch or a character, refusing what DocumentBuilder refuses and
// anything after the document, a NUL byte included (a parser may take a NUL
// for the end of its input).
nlohmann::json ParseJson(const std::string& text, const std::string& source) {
    // Checked before parsing, so a NUL can never cut the input short without notice.
    if (const size_t nul = text.find('\0'); nul != std::string::npos)
        throw Refusal{source + ": not JSON (a NUL byte at " + LineAndColumn(text, nul) + ")"};
    DocumentBuilder builder(text);
    // Strict parsing makes anything after the document a parse error.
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
        // Reads until end of input; the final, shorter chunk is taken through gcount.
        while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
            text.append(chunk, static_cast<size_t>(in.gcount()));
            // Checked after each append, so reading stops soon after the cap is passed rather than
            // after the whole input.
            if (text.size() > kLargestInput) {
                err << "zarnok-save: the standard input " << tooLarge;
                return std::nullopt;
            }
        }
        // Hitting the end of input only sets eof and fail; bad means a real read error.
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
    // The size is checked before the buffer is allocated, so a huge file is refused without being
    // read.
    if (stream->Size() > static_cast<int64_t>(kLargestInput)) {
        err << "zarnok-save: " << path << " " << tooLarge;
        return std::nullopt;
    }
    std::string text(static_cast<size_t>(stream->Size()), '\0');
    // An empty file gives an empty text without a read.
    if (!text.empty() && !stream->Read(text.data(), text.size())) {
        err << "zarnok-save: Unable to read " << path << "\n";
        return std::nullopt;
    }
    return text;
}

namespace {

std::string Shown(const nlohmann::json& v) { return Given{nullptr, &v}.Shown(); }

// A key that the file decides: the patch may hold it, with the file's value.
void MustEqual(const std::string& key, const nlohmann::json& given, const nlohmann::json& held) {
    // A value that differs from the file's is refused; an equal one changes nothing.
    if (given != held)
        Refuse(key, Shown(given), "read only, and this file's is " + held.dump() + " (from another savegame?)");
}

}  // namespace

// `index` is 0-based, and paths in messages use index+1. With `import`, the read-only keys are
// skipped instead of checked.
void EditCharacter(Edits& edits, const LoadedSave& file, int index, const nlohmann::json& object, bool import) {
    const std::string path = "characters." + std::to_string(index + 1);
    if (!object.is_object()) Refuse(path, Shown(object), "not an object; a character is {\"number\": N, ...}");
    const RawBlock& block = file.blocks[static_cast<size_t>(index)];
    for (const auto& [key, value] : object.items()) {
        const std::string name = path + "." + key;
        // The number is skipped here because the caller has already used it to choose `index`.
        if (key == json_key::Number) continue;
        if (key == json_key::Offset || key == json_key::ClassCode || key == json_key::Class) {
            if (import) continue;
            // Offset, class code and class title must equal the file's own, which catches a
            // character taken from another savegame.
            MustEqual(name, value,
                      key == json_key::Offset       ? nlohmann::json(BlockPosition(file.save.Size, index))
                      : key == json_key::ClassCode ? nlohmann::json(block[ClassCodeOffset])
                                            : nlohmann::json(ClassTitle(block[ClassCodeOffset])));
        } else if (key == json_key::Skills) {
            if (!value.is_array())
                Refuse(name, Shown(value), "not a list; skills are [{\"name\": ..., \"level\": ..., \"rank\": ...}]");
            for (const nlohmann::json& skill : value) {
                // `find` is only called on an object, so a non-object skill goes straight to the
                // refusal.
                const auto named = skill.is_object() ? skill.find(json_key::SkillName) : skill.end();
                if (!skill.is_object() || named == skill.end() || !named->is_string())
                    Refuse(name, Shown(skill), "a skill is {\"name\": ..., \"level\": ..., \"rank\": ...}");
                const std::string skillPath = name + "." + named->get<std::string>();
                for (const auto& [part, given] : skill.items()) {
                    if (part == json_key::SkillName) continue;
                    if (part != json_key::Level && part != json_key::Rank)
                        Refuse(skillPath + "." + part, Shown(given), "a skill has a name, a level and a rank");
                    // Each part is set on its own, under the skill name exactly as the patch gave
                    // it.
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
                // The school must be given exactly as its key, even if FindSpellRow would also
                // find another spelling.
                if (which < 0 || school != SpellRowNames[static_cast<size_t>(which)].key)
                    Refuse(listPath, Shown(list), "no such school; the schools are " + SpellRowKeys());
                const auto length = static_cast<size_t>(SpellRowLength(which));
                // A partial school list is refused; the list must match the row length exactly.
                if (!list.is_array() || list.size() != length)
                    Refuse(listPath, Shown(list),
                           "a list of " + std::to_string(length) + " true or false, the whole school, expected");
                for (size_t k = 0; k < list.size(); ++k) {
                    // Spells are numbered from 1 in paths, so the third flag of a school is ".3".
                    const std::string spellPath = listPath + "." + std::to_string(k + 1);
                    edits.Set(spellPath,
                              CharacterValue(index, {json_key::Spells, school, std::to_string(k + 1)}, spellPath,
                                             Shown(list[k])),
                              Given{nullptr, &list[k]});
                }
            }
        } else {
            // Any other key is passed on as a single character value under that key.
            edits.Set(name, CharacterValue(index, {key}, name, Shown(value)), Given{nullptr, &value});
        }
    }
}

void EditByPatch(Edits& edits, const LoadedSave& file, const nlohmann::json& patch, bool force) {
    if (!patch.is_object())
        Refuse("patch", Shown(patch), "not an object; a patch is {\"party\": ..., \"characters\": [...]}");
    // Kept edits apply to the file they were made on; forced, to any.
    const bool kept = patch.contains(json_key::FieldsSha256);
    for (const auto& [key, value] : patch.items()) {
        if (key == json_key::Schema) {
            if (value != 1) Refuse(key, Shown(value), "read only; this program reads schema 1");
        } else if (key == json_key::Size) {
            // Forced kept edits skip the size check altogether, so they can apply to a file of
            // another size.
            if (kept && force) continue;
            // Unforced kept edits for a file of another size get a message that mentions --force;
            // other patches go on to the plain read-only check.
            if (kept && value != nlohmann::json(file.save.Size))
                Refuse(key, Shown(value),
                       "these edits were kept for a file of that size, and this one has " +
                           std::to_string(file.save.Size) + " bytes (--force applies them all the same)");
            MustEqual(key, value, file.save.Size);
        } else if (key == json_key::FieldsSha256) {
            if (!value.is_string()) Refuse(key, Shown(value), "not a text; 64 hex digits expected");
            // --force skips the fields hash check, but the value must still be a string.
            if (!force && value.get<std::string>() != FieldsSha256(file.save))
                Refuse(key, Shown(value),
                       "the file's values changed since these edits were kept (--force applies them all the same)");
        } else if (key == json_key::PartyKey) {
            if (!value.is_object()) Refuse(key, Shown(value), "not an object; party is {\"gold\": ..., \"food\": ...}");
            for (const auto& [part, given] : value.items()) {
                const std::string name = "party." + part;
                edits.Set(name, NamedValue(name, Shown(given)), Given{nullptr, &given});
            }
        } else if (key == json_key::Characters) {
            if (!value.is_array()) Refuse(key, Shown(value), "not a list; characters are [{\"number\": N, ...}]");
            // Refuses a character given twice in one patch, whatever the order in which its
            // numbers appear.
            std::set<int> seen;
            for (size_t at = 0; at < value.size(); ++at) {
                const nlohmann::json& c = value[at];
                const std::string where = "characters[" + std::to_string(at) + "]";
                if (!c.is_object() || !c.contains(json_key::Number))
                    Refuse(where, Shown(c), "each character needs its number, 1 to 36");
                const nlohmann::json& number = c[json_key::Number];
                // Only an unsigned JSON number is accepted; a negative number, a fraction or a
                // string gives no index and is refused.
                const std::optional<int> index =
                    number.is_number_unsigned() ? CharacterIndex(std::to_string(number.get<uint64_t>())) : std::nullopt;
                if (!index) Refuse(where + ".number", Shown(number), "no such character; " + kCharactersAllowed);
                if (!seen.insert(*index).second)
                    Refuse(where + ".number", Shown(number), "character " + Shown(number) + " is given twice");
                // Not an import, so offset, class code and class title are checked against the
                // file.
                EditCharacter(edits, file, *index, c, false);
            }
        } else {
            Refuse(key, Shown(value), "no such key; a patch holds schema, size, party and characters (kept edits also fields_sha256)");
        }
    }
}

}  // namespace cli
