// A character and a savegame's values as JSON, both ways: the dump's and
// export's objects out, a patch's or a character's values in (checked
// against the grammar of value names), and the patch that diff --patch prints.
#pragma once

#include "tools/zarnok-save/value_names.h"

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <optional>
#include <string>

namespace cli {

// Character `index` as the dump and export print it.
nlohmann::ordered_json CharacterJson(int index, const CharData& c, const RawBlock& block, int64_t size);
// The patch that gives `a` every value of `b`: only the values that differ,
// each character by its number, a skill by its name with only what differs,
// a spell list whole.
nlohmann::ordered_json PatchOf(const Savegame& a, const Savegame& b);

// Parses a patch or a character; throws a Refusal naming `source` for what
// is no document of ours: not JSON, nested too deep, a key twice, a number
// out of range, anything after the document.
nlohmann::json ParseJson(const std::string& text, const std::string& source);
// What a command reads besides the savegame: a file, or "-" for `in`, at
// most 1 MiB; says on `err` why not.
std::optional<std::string> ReadInput(FileSystem& files, const std::string& path, std::istream& in,
                                     std::ostream& err);
// One character's object, as export prints it and apply and import take it.
// Apply checks the read-only keys against the file; import ignores them.
void EditCharacter(Edits& edits, const LoadedSave& file, int index, const nlohmann::json& object, bool import);
// A patch of the dump's shape, holding only what to change. Kept edits (a
// patch with "fields_sha256") are refused on a file whose size or field bytes
// are not those they were kept for, unless `force`.
void EditByPatch(Edits& edits, const LoadedSave& file, const nlohmann::json& patch, bool force = false);

}  // namespace cli
