#include "savegame/core/chardata.h"

#include <algorithm>
#include <utility>
#include <vector>

std::array<CharData, CharacterCount> Characters;

namespace {

constexpr BlockField Number(uint16_t offset, uint8_t width, uint32_t CharData::*field) {
    const FieldCodec codec = width == 1 ? FieldCodec::U8 : width == 2 ? FieldCodec::U16 : FieldCodec::U32;
    return BlockField{offset, width, codec, field};
}

constexpr BlockField Spell(uint16_t offset, SpellSet set, int row, int spell) {
    return BlockField{offset, 1, FieldCodec::SpellByte, nullptr, -1, set, static_cast<int8_t>(row),
                      static_cast<int8_t>(spell)};
}

constexpr std::array<BlockField, WrittenFieldCount> MakeWrittenFields() {
    std::array<BlockField, WrittenFieldCount> t{};
    int n = 0;
    t[n++] = BlockField{0, NameFieldSize, FieldCodec::Name};
    t[n++] = Number(684, 2, &CharData::Might);
    t[n++] = Number(688, 2, &CharData::Intellect);
    t[n++] = Number(692, 2, &CharData::Personality);
    t[n++] = Number(696, 2, &CharData::Endurance);
    t[n++] = Number(704, 2, &CharData::Accuracy);  // speed comes first in the block
    t[n++] = Number(700, 2, &CharData::Speed);
    t[n++] = Number(708, 2, &CharData::Luck);
    t[n++] = Number(7000, 2, &CharData::BirthYear);
    t[n++] = Number(718, 2, &CharData::Age);
    t[n++] = Number(6988, 4, &CharData::SkillPoints);
    t[n++] = Number(683, 1, &CharData::Portrait);
    t[n++] = Number(6972, 1, &CharData::Voice);
    for (int i = 0; i < SkillCount; ++i)
        t[n++] = BlockField{static_cast<uint16_t>(SkillWordOffset(i)), 2, FieldCodec::SkillWord, nullptr,
                            static_cast<int8_t>(i)};
    // Spell by spell across the nine schools, not school by school.
    for (int j = 0; j < SchoolSpellCount; ++j)
        for (int k = 0; k < SchoolCount; ++k)
            t[n++] = Spell(static_cast<uint16_t>(SpellGridOffset + SpellGroupStride * k + j), SpellSet::School, k, j);
    for (int j = 0; j < MinorSpellCount; ++j) {
        t[n++] = Spell(static_cast<uint16_t>(DarkElfSpellOffset + j), SpellSet::DarkElf, 0, j);
        t[n++] = Spell(static_cast<uint16_t>(VampireSpellOffset + j), SpellSet::Vampire, 0, j);
        t[n++] = Spell(static_cast<uint16_t>(DragonSpellOffset + j), SpellSet::Dragon, 0, j);
    }
    return t;
}

constexpr std::array<BlockField, WrittenFieldCount> kFields = MakeWrittenFields();

constexpr bool EveryFieldInsideBlock() {
    for (const auto& f : kFields)
        if (f.width == 0 || f.offset + f.width > CharacterBlockSize) return false;
    return ClassCodeOffset < CharacterBlockSize;
}

constexpr bool NoTwoFieldsOverlap() {
    for (size_t a = 0; a < kFields.size(); ++a)
        for (size_t b = a + 1; b < kFields.size(); ++b)
            if (kFields[a].offset < kFields[b].offset + kFields[b].width &&
                kFields[b].offset < kFields[a].offset + kFields[a].width)
                return false;
    return true;
}

constexpr bool ClassCodeNeverWritten() {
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
static_assert(BytesWritten() == 237, "a character is 237 bytes of fields");

constexpr uint32_t LittleEndian(const uint8_t* p, int width) {
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

const std::array<BlockField, WrittenFieldCount> WrittenFields = kFields;

namespace {

// The fields of the table, each with its offset, codec and target known at
// compile time: a load decodes and a save encodes 159 fields without a lookup
// or a branch on the codec.
template <size_t I, class Entry>
constexpr decltype(auto) SpellFlagAt(Entry& entry) {
    constexpr BlockField f = kFields[I];
    constexpr auto j = static_cast<size_t>(f.spell);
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
        target.*f.number = LittleEndian(p, f.width);
    } else if constexpr (f.codec == FieldCodec::SkillWord) {
        const SkillState s = DecodeSkillWord(p[0], p[1]);
        constexpr auto i = static_cast<size_t>(f.skill);
        target.SkillLevel[i] = s.level;
        target.SkillNormal[i] = s.normal;
        target.SkillExpert[i] = s.expert;
        target.SkillMaster[i] = s.master;
        target.SkillGrandmaster[i] = s.grandmaster;
    } else if constexpr (f.codec == FieldCodec::SpellByte) {
        SpellFlagAt<I>(target) = DecodeSpellByte(p[0]);
    }  // the name is decoded whole, past its field when it has no NUL there
}

template <size_t... I>
void DecodeFields(CharData& target, const uint8_t* block, std::index_sequence<I...>) {
    (DecodeField<I>(target, block), ...);
}

}  // namespace

void DecodeCharData(CharData& target, std::span<const uint8_t, CharacterBlockSize> block) {
    target.Name = DecodeName(block);
    target.OriginalName = target.Name;
    target.ClassTitle = ClassTitle(block[ClassCodeOffset]);
    DecodeFields(target, block.data(), std::make_index_sequence<kFields.size()>());
}

NameCheck CheckCharName(TStream& stream, const std::string& originalName, int64_t position) {
    std::vector<uint8_t> stored(originalName.size() + 1);
    if (!stream.Seek(position) || !stream.Read(stored.data(), stored.size())) return NameCheck::ReadFailed;
    const auto nul = std::find(stored.begin(), stored.end(), uint8_t{0});
    if (nul == stored.end()) return NameCheck::Mismatch;
    const std::string storedName(stored.begin(), nul);
    return AnsiUpperCase(storedName) == AnsiUpperCase(originalName) ? NameCheck::Pass : NameCheck::Mismatch;
}

namespace {

// One field handed to the stream: its own positioning, then its bytes.
template <size_t I>
bool WriteField(TStream& stream, const CharData& entry, int64_t position) {
    constexpr BlockField f = kFields[I];
    std::array<uint8_t, f.width> bytes{};
    if constexpr (f.codec == FieldCodec::Name) {
        bytes = EncodeNameField(entry.Name);
    } else if constexpr (f.codec == FieldCodec::U8 || f.codec == FieldCodec::U16 || f.codec == FieldCodec::U32) {
        const uint32_t v = entry.*f.number;  // only the low bits the field holds
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
    } else if constexpr (f.codec == FieldCodec::SkillWord) {
        constexpr auto i = static_cast<size_t>(f.skill);
        bytes = EncodeSkillWord(entry.SkillLevel[i], entry.SkillExpert[i], entry.SkillMaster[i], entry.SkillGrandmaster[i]);
    } else {
        bytes[0] = EncodeSpellByte(SpellFlagAt<I>(entry));
    }
    return stream.Seek(position + f.offset) && stream.Write(bytes.data(), bytes.size());
}

template <size_t... I>
bool WriteFields(TStream& stream, const CharData& entry, int64_t position, std::index_sequence<I...>) {
    return (WriteField<I>(stream, entry, position) && ...);  // in table order, up to the first failure
}

}  // namespace

bool WriteCharData(TStream& stream, const CharData& entry, int64_t position) {
    return WriteFields(stream, entry, position, std::make_index_sequence<kFields.size()>());
}
