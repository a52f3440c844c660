/*
 * Turns value names and values into checked edits for the writing commands. NamedValue splits a
 * `set` name on dots and resolves either a party field or a character number. It passes the keys
 * below a character to CharacterValue, which returns a ValueTarget naming one number, skill level
 * or rank, spell flag or name. Edits::Set then reads a Given (command-line text or a JSON value),
 * checks it against that target and stores it in the Edits copies of the roster and party. It
 * records the target's Id so that naming a target a second time is refused. Every refusal is a
 * thrown Refusal whose line reads KEY=VALUE: why, with what is allowed.
 */
#include "tools/zarnok-save/value_names.h"

#include "savegame/core/windows1252.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace cli {

// Shared with the commands (commands.h); here, since a patch needs them too.
std::string Lower(std::string s) {
    // Only ASCII A to Z change; bytes of multi-byte UTF-8 characters fall outside that range and
    // pass through unchanged.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Listed(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) text += (i ? ", " : "") + items[i];
    return text;
}

// Takes one or two ASCII digits naming 1 to CharacterCount and returns the 0-based index: "07"
// gives 6, while "0", "+3" and "100" give nullopt. The length and digit checks come first, so
// std::stoi never sees text it would throw on.
std::optional<int> CharacterIndex(const std::string& text) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.empty() || text.size() > 2 || !std::all_of(text.begin(), text.end(), digit))
        return std::nullopt;
    const int n = std::stoi(text);
    if (n < 1 || n > CharacterCount) return std::nullopt;
    return n - 1;
}


// Never returns; a refused value leaves Set or the name lookup through the thrown Refusal, before
// it reaches the edits.
[[noreturn]] void Refuse(const std::string& key, const std::string& value, const std::string& why) {
    throw Refusal{key + "=" + value + ": " + why};
}

std::string Given::Shown() const {
    // Text passes as it is only when it holds no control byte. Text with one, and any JSON value,
    // is dumped as JSON, so a line break shows as \n and the result stays on one line.
    const bool plain = text && std::none_of(text->begin(), text->end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    std::string shown = plain ? *text
                              : (text ? nlohmann::json(*text) : *json)
                                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    constexpr size_t kLongest = 60;
    if (shown.size() <= kLongest) return shown;
    // The cut steps back over UTF-8 continuation bytes (10xxxxxx) so that no character is split.
    // If byte 60 is the second byte of a character that starts at 59, the cut is made at 59 and
    // the whole character is dropped.
    size_t cut = kLongest;
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    return shown.substr(0, cut) + "...";
}
// A JSON number or boolean gives nullptr, which is how a name or rank given as a number is
// refused. Expects json to be set whenever text is null.
const std::string* Given::String() const {
    if (text) return text;
    return json->is_string() ? json->get_ptr<const std::string*>() : nullptr;
}

namespace {

constexpr uint64_t kLevelMax = SkillLevelBits;
std::string Range(uint64_t max) { return "0 to " + std::to_string(max); }

// Decimal digits only; anything past 2^32 stays past it.
std::optional<uint64_t> WholeNumber(const Given& v) {
    // For JSON, only integers count, so a fraction or a string is nullopt. For text, only ASCII
    // digits count, with no sign or blank, and empty text is nullopt.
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
        // Capping at 2^40 at each step keeps n * 10 within uint64_t however many digits follow, so
        // a twenty-digit value cannot wrap around to a small one.
        n = std::min<uint64_t>(n * 10 + static_cast<uint64_t>(c - '0'), uint64_t{1} << 40);
    }
    return n;
}

// A skill's name in any case, with '_' or '-' for a blank.
std::string FoldedSkill(const std::string& s) {
    // Example: body_building and Body-Building both fold to "body building" and are compared with
    // each SkillNames entry folded the same way.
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
const NumberField* FindNumber(const std::string& key) {
    for (const NumberField& f : NumberFields)
        if (key == f.name.key) return &f;
    return nullptr;
}
// Set casts the index to SkillRank, so RankNames must list the ranks in SkillRank's order.
int FindRank(const std::string& given) {
    for (size_t r = 0; r < RankNames.size(); ++r)
        if (Lower(given) == Lower(RankNames[r])) return static_cast<int>(r);
    return -1;
}

std::string CharacterKeys() {
    std::vector<std::string> keys = {NameValue.key};
    for (const NumberField& f : NumberFields) keys.emplace_back(f.name.key);
    keys.insert(keys.end(), {"skills.SKILL.level", "skills.SKILL.rank", "spells.SCHOOL.K"});
    return Listed(keys);
}
std::string SkillList() { return Listed({SkillNames.begin(), SkillNames.end()}); }
const std::string kRanksAllowed = "Normal, Expert, Master or Grandmaster allowed";
const std::string kNameAllowed = "0 to 31 characters of Windows-1252, no control characters, allowed";

// UTF-8 text as Windows-1252 bytes, or why it is none.
std::optional<std::string> ToWindows1252Name(const std::string& text, std::string& why) {
    // Maps each decoded character to its single Windows-1252 byte, e.g. U+00E9 to 0xE9. A failure
    // sets why, as in "U+4E2D is no character of Windows-1252". Length is not checked here; Set
    // checks it.
    std::string bytes;
    for (size_t i = 0; i < text.size();) {
        const std::optional<Utf8Char> c = DecodeUtf8(text, i);
        if (!c) {
            why = "not UTF-8 text";
            return std::nullopt;
        }
        i += c->length;
        if (c->code == 0) {
            why = "a name holds no NUL";
            return std::nullopt;
        }
        const int b = ToWindows1252(c->code);
        if (b < 0) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c->code));
            why = std::string(code) + " is no character of Windows-1252; " + kNameAllowed;
            return std::nullopt;
        }
        bytes += static_cast<char>(b);
    }
    return bytes;
}

}  // namespace

// Compares exactly after folding, so a SpellRowNames key holding uppercase or '-' could never
// match.
int FindSpellRow(const std::string& given) {
    std::string folded = Lower(given);
    std::replace(folded.begin(), folded.end(), '-', '_');
    for (int row = 0; row < SpellRowCount; ++row)
        if (folded == SpellRowNames[static_cast<size_t>(row)].key) return row;
    return -1;
}

std::string SpellRowKeys() {
    std::vector<std::string> keys;
    for (const RowName& row : SpellRowNames) keys.emplace_back(row.key);
    return Listed(keys);
}

// The Id goes into given_ before the value is checked, so a target named twice is refused even
// with the same value. Two spellings of one skill share an Id. Values land only in roster and
// party; file_ keeps the values as read, and Number uses them as the held value.
void Edits::Set(const std::string& key, const ValueTarget& t, const Given& v) {
    if (!given_.insert(t.Id()).second) Refuse(key, v.Shown(), "given twice");
    const auto i = static_cast<size_t>(t.character);
    switch (t.kind) {
        case ValueKind::Number:
            roster[i].*t.number->value = Number(key, v, file_.Characters[i].*t.number->value, t.number->Largest());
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
            // Set text may be true or false in any case; a JSON value must be a boolean, so the
            // JSON string "true" or the number 1 is refused.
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
            // Length and control checks run only when the bytes differ from the file's name, so
            // the file's own name given back, however long, is kept.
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

// A value equal to the held one passes whatever max is; any other value must be at most max. With
// the file holding 300 and max 255, "300" is taken and "301" is refused as out of range.
uint32_t Edits::Number(const std::string& key, const Given& v, uint32_t held, uint64_t max) const {
    const std::optional<uint64_t> n = WholeNumber(v);
    if (!n) Refuse(key, v.Shown(), "not a whole number; " + Range(max) + " allowed");
    if (*n != held && *n > max) Refuse(key, v.Shown(), "out of range; " + Range(max) + " allowed");
    return static_cast<uint32_t>(*n);
}

namespace {

// Keeps empty parts and always yields at least one part: "3..might" gives 3, empty, might, and ""
// gives one empty part, which NamedValue's keys[0] relies on.
std::vector<std::string> Split(const std::string& text, char at) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t dot; (dot = text.find(at, from)) != std::string::npos; from = dot + 1)
        parts.push_back(text.substr(from, dot - from));
    parts.push_back(text.substr(from));
    return parts;
}

}  // namespace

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
    // An unknown skill is reported before the last key is looked at; level and rank must match
    // json_key's spelling exactly.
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
        // K is 1-based and read by CharacterIndex, so it has one or two digits, and it is then
        // checked against the row's length: spells.fire.3 gives spell index 2.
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
    // party.gold becomes gold and is found among PartyFields; characters.3.might and 3.might both
    // reach the character branch with the keys 3 and might.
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
    // A name that begins neither with the characters key nor with a digit is refused, as party.x
    // is once reduced to x; an empty name, split into one empty part, is refused the same way.
    if (keys.size() > 1 && keys[0] == json_key::Characters) keys.erase(keys.begin());
    else if (keys[0].empty() || keys[0][0] < '0' || keys[0][0] > '9')
        Refuse(name, value, "no such value; names are gold, food, N.KEY or party.gold, party.food, characters.N.KEY");
    const std::optional<int> character = CharacterIndex(keys[0]);
    if (!character) Refuse(name, value, "no character " + keys[0] + "; " + kCharactersAllowed);
    keys.erase(keys.begin());
    return CharacterValue(*character, keys, name, value);
}

}  // namespace cli
