/*
 * Turns one character block into a CharData and writes a CharData back into a block, both by
 * walking the compile-time WrittenFields table. Each field's codec branch is picked at compile
 * time through index-sequence folds. Static assertions check that the table fits the block, that
 * no two fields overlap, that the class-code byte is never written, and that the owned runs hold
 * exactly the fields' bytes. CheckCharName and NameMatches compare a stored name with the one the
 * last load found. SameValue compares one field of an entry with a block and yields the field's
 * new bytes.
 */
#include "savegame/core/chardata.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr const std::array<BlockField, WrittenFieldCount>& kFields = WrittenFields;

// DecodeCharData reads block[ClassCodeOffset], so that byte must lie inside the block as well as
// every field.
constexpr bool EveryFieldInsideBlock() {
    for (const auto& f : kFields)
        if (f.width == 0 || f.offset + f.width > CharacterBlockSize) return false;
    return ClassCodeOffset < CharacterBlockSize;
}

constexpr bool NoTwoFieldsOverlap() {
    // Half-open ranges overlap when each starts before the other ends: offsets 684 and 688, both
    // width 2, give 684 < 690 but 688 < 686 is false, so no overlap.
    for (size_t a = 0; a < kFields.size(); ++a)
        for (size_t b = a + 1; b < kFields.size(); ++b)
            if (kFields[a].offset < kFields[b].offset + kFields[b].width &&
                kFields[b].offset < kFields[a].offset + kFields[a].width)
                return false;
    return true;
}

constexpr bool ClassCodeNeverWritten() {
    // A field covering the class-code byte would let an encode overwrite it; the byte is only
    // read, for ClassTitle.
    for (const auto& f : kFields)
        if (f.offset <= ClassCodeOffset && ClassCodeOffset < f.offset + f.width) return false;
    return true;
}

constexpr int BytesWritten() {
    int total = 0;
    for (const auto& f : kFields) total += f.width;
    return total;
}

static_assert(EveryFieldInsideBlock(), "a field reaches past the character block");
static_assert(NoTwoFieldsOverlap(), "two written fields overlap");
static_assert(ClassCodeNeverWritten(), "the class code is read only");
// Fields never overlap (asserted above), so the sum of their widths is the number of owned bytes;
// equality means the runs cover the fields and nothing else.
static_assert(BytesWritten() == OwnedBytesPerBlock, "the runs hold every byte of the fields");

constexpr const std::array<ByteRun, OwnedRunCount>& kRuns = OwnedRuns;
// The name field makes up the whole first run, so the byte after it is not owned and no field
// touches it.
static_assert(kRuns[0].offset == 0 && kRuns[0].length == NameFieldSize, "the name is a run of its own");

}  // namespace


namespace {

// The fields of the table, each with its offset, codec and target known at
// compile time: a load decodes and a save encodes 159 fields without a lookup
// or a branch on the codec.
template <size_t I, class Entry>
constexpr decltype(auto) SpellFlagAt(Entry& entry) {
    constexpr BlockField f = kFields[I];
    constexpr auto j = static_cast<size_t>(f.spell);
    // The parentheses make decltype(auto) deduce a reference, so callers assign through the
    // result.
    if constexpr (f.spellSet == SpellSet::School) return (entry.SchoolSpells[static_cast<size_t>(f.spellRow)][j]);
    else if constexpr (f.spellSet == SpellSet::DarkElf) return (entry.DarkElfSpells[j]);
    else if constexpr (f.spellSet == SpellSet::Vampire) return (entry.VampireSpells[j]);
    else return (entry.DragonSpells[j]);
}

template <size_t I>
inline void DecodeField(CharData& target, const uint8_t* block) {
    constexpr BlockField f = kFields[I];
    const uint8_t* p = block + f.offset;
    if constexpr (f.codec == FieldCodec::U8 || f.codec == FieldCodec::U16 || f.codec == FieldCodec::U32) {
        // Pointer-to-member: the field's CharData number, read little-endian over its width.
        target.*f.number = DecodeLittleEndian(p, f.width);
    } else if constexpr (f.codec == FieldCodec::SkillWord) {
        const SkillState s = DecodeSkillWord(p[0], p[1]);
        constexpr auto i = static_cast<size_t>(f.skill);
        target.SkillLevel[i] = s.level;
        target.SkillNormal[i] = s.normal;
        target.SkillExpert[i] = s.expert;
        target.SkillMaster[i] = s.master;
        target.SkillGrandmaster[i] = s.grandmaster;
    } else if constexpr (f.codec == FieldCodec::SpellByte) {
        // The Name codec has no branch here because DecodeCharData decodes the name itself.
        SpellFlagAt<I>(target) = DecodeSpellByte(p[0]);
    }  // the name is decoded whole, past its field when it has no NUL there
}

// The comma fold calls DecodeField for each index in table order.
template <size_t... I>
void DecodeFields(CharData& target, const uint8_t* block, std::index_sequence<I...>) {
    (DecodeField<I>(target, block), ...);
}

}  // namespace

void DecodeCharData(CharData& target, std::span<const uint8_t, CharacterBlockSize> block) {
    target.Name = DecodeName(block);
    // Kept apart from Name so that later checks compare the file against the name as loaded, not
    // as edited.
    target.OriginalName = target.Name;
    // The class code is never written, so its title depends only on this byte.
    target.ClassTitle = ClassTitle(block[ClassCodeOffset]);
    DecodeFields(target, block.data(), std::make_index_sequence<kFields.size()>());
}

NameCheck CheckCharName(TStream& stream, const std::string& originalName, int64_t position) {
    // Reads one byte past the name so that the NUL ending it can be checked: for "Ann", 4 bytes
    // are read, and a stored "Anna" has no NUL among them, so NameMatches sees length 4, not 3,
    // and the result is Mismatch.
    std::vector<uint8_t> stored(originalName.size() + 1);
    if (!stream.Seek(position) || !stream.Read(stored.data(), stored.size())) return NameCheck::ReadFailed;
    return NameMatches(stored, originalName) ? NameCheck::Pass : NameCheck::Mismatch;
}

namespace {

// One field encoded into its place in the block.
template <size_t I>
void EncodeField(const CharData& entry, uint8_t* block) {
    constexpr BlockField f = kFields[I];
    uint8_t* p = block + f.offset;
    if constexpr (f.codec == FieldCodec::Name) {
        // The encoded name fills the whole NameFieldSize-byte field.
        const auto name = EncodeNameField(entry.Name);
        std::copy(name.begin(), name.end(), p);
    } else if constexpr (f.codec == FieldCodec::U8 || f.codec == FieldCodec::U16 || f.codec == FieldCodec::U32) {
        EncodeLittleEndian(entry.*f.number, p, f.width);
    } else if constexpr (f.codec == FieldCodec::SkillWord) {
        constexpr auto i = static_cast<size_t>(f.skill);
        // SkillNormal is not passed; only the level and the three higher rank flags go into the
        // word.
        const auto word = EncodeSkillWord(entry.SkillLevel[i], entry.SkillExpert[i], entry.SkillMaster[i],
                                          entry.SkillGrandmaster[i]);
        p[0] = word[0];
        p[1] = word[1];
    } else {
        // Only SpellByte is left to reach this branch.
        p[0] = EncodeSpellByte(SpellFlagAt<I>(entry));
    }
}

template <size_t... I>
void EncodeFields(const CharData& entry, uint8_t* block, std::index_sequence<I...>) {
    (EncodeField<I>(entry, block), ...);
}

}  // namespace

void EncodeCharData(const CharData& entry, std::span<uint8_t, CharacterBlockSize> block) {
    EncodeFields(entry, block.data(), std::make_index_sequence<kFields.size()>());
}

bool NameMatches(std::span<const uint8_t> block, const std::string& originalName) {
    // The stored name as a load reads it: up to the first NUL, or the whole
    // of what was read (a block with no NUL at all is a name a load takes).
    const auto nul = std::find(block.begin(), block.end(), uint8_t{0});
    // The first NUL must fall exactly at the original name's length; only then are the names
    // compared, ignoring case.
    if (static_cast<size_t>(nul - block.begin()) != originalName.size()) return false;
    return AnsiUpperCase(std::string(block.begin(), nul)) == AnsiUpperCase(originalName);
}

bool& SpellFlag(CharData& c, int row, int k) {
    const auto j = static_cast<size_t>(k);
    switch (row) {
        case VampireRow: return c.VampireSpells[j];
        case DarkElfRow: return c.DarkElfSpells[j];
        case DragonRow: return c.DragonSpells[j];
        // Any row other than the three minor rows is used as an index into SchoolSpells.
        default: return c.SchoolSpells[static_cast<size_t>(row)][j];
    }
}
// Reuses the mutable overload only to read, returning the flag by value.
bool SpellFlag(const CharData& c, int row, int k) { return SpellFlag(const_cast<CharData&>(c), row, k); }

std::string ValueLabel(const BlockField& f) {
    switch (f.codec) {
        case FieldCodec::Name: return NameValue.label;
        case FieldCodec::SkillWord: return std::string("Skill ") + SkillNames[static_cast<size_t>(f.skill)];
        case FieldCodec::SpellByte:
            return std::string(SpellRowNames[static_cast<size_t>(SpellRowOf(f))].label) + " spell " +
                   std::to_string(f.spell + 1);
        case FieldCodec::U8:
        case FieldCodec::U16:
        // Every number field in the table is built from a NumberFields line, so this lookup finds
        // one.
        case FieldCodec::U32: return NumberFieldOf(f.number)->name.label;
    }
    return {};
}

bool SameValue(const BlockField& f, const CharData& entry, std::span<const uint8_t> block,
               std::array<uint8_t, NameFieldSize>* out) {
    const uint8_t* p = block.data() + f.offset;
    std::array<uint8_t, NameFieldSize> bytes{};
    bool same = false;
    switch (f.codec) {
        case FieldCodec::Name:
            // Bytes 1-255 are all a name's; the tail after its NUL is not.
            same = DecodeName(block) == entry.Name;
            bytes = EncodeNameField(entry.Name);
            break;
        case FieldCodec::U8:
        case FieldCodec::U16:
        case FieldCodec::U32:
            EncodeLittleEndian(entry.*f.number, bytes.data(), f.width);
            same = std::equal(p, p + f.width, bytes.begin());
            break;
        case FieldCodec::SkillWord: {
            const auto i = static_cast<size_t>(f.skill);
            const SkillState file = DecodeSkillWord(p[0], p[1]);
            const SkillRank rank = RankOf(entry, i);
            // The level is compared through SkillLevelBits and the rank by RankOf's precedence;
            // the new word is built over the file's word, keeping its other bits.
            same = file.level == (entry.SkillLevel[i] & SkillLevelBits) && file.Rank() == rank;
            const uint16_t word = ReplaceSkill(SkillWord(p[0], p[1]), entry.SkillLevel[i], rank);
            bytes[0] = static_cast<uint8_t>(word);
            bytes[1] = static_cast<uint8_t>(word >> 8);
            break;
        }
        case FieldCodec::SpellByte: {
            const bool known = SpellFlag(entry, SpellRowOf(f), f.spell);
            same = DecodeSpellByte(p[0]) == known;
            bytes[0] = EncodeSpellByte(known);
            break;
        }
    }
    // Bytes past the field's width stay zero, and `out` is filled even when the value is the same.
    if (out) *out = bytes;
    return same;
}
