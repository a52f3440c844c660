// The grammar of value names: what `set` names by KEY=VALUE and a patch or
// a character names by its keys, each checked against what the value allows
// before anything is written.
#pragma once

#include "tools/zarnok-save/commands.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace cli {

// A refused change: "KEY=VALUE: why, and what is allowed".
struct Refusal {
    std::string line;
};
[[noreturn]] void Refuse(const std::string& key, const std::string& value, const std::string& why);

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
    std::string Shown() const;
    const std::string* String() const;
};

// The changes a command makes, on a copy of the values the file holds. A
// value equal to the file's is taken whatever its range: the file's own dump
// applies cleanly even where the file holds values the editor never writes.
class Edits {
public:
    explicit Edits(const Savegame& file) : roster(file.Characters), party(file.Values), file_(file) {}

    // Takes `v` as the value of `t`, named `key` in a refusal; throws a Refusal
    // when the value is not allowed.
    void Set(const std::string& key, const ValueTarget& t, const Given& v);
    // The values taken so far, each once however often it was named.
    size_t Count() const { return given_.size(); }

    Roster roster;
    Party party;

private:
    uint32_t Number(const std::string& key, const Given& v, uint32_t held, uint64_t max) const;

    const Savegame& file_;
    std::set<std::string> given_;
};

// A character's value by its keys below the character: "might",
// "skills.Bow.level", "spells.fire.3".
ValueTarget CharacterValue(int character, const std::vector<std::string>& keys, const std::string& name,
                           const std::string& value);
// A `set` name: party.gold, party.food, characters.N.KEY, or the shorthands
// gold, food and N.KEY.
ValueTarget NamedValue(const std::string& name, const std::string& value);
// A school by its key, in any case, with '-' for '_'; -1 for none.
int FindSpellRow(const std::string& given);
std::string SpellRowKeys();

}  // namespace cli
