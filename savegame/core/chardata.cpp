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
static_assert(BytesWritten() == OwnedBytesPerBlock, "a character is 237 bytes of fields");

// The fields that touch one another form runs: a save writes each run with
// one write and never a byte between two runs.
constexpr std::array<ByteRun, OwnedRunCount> MakeOwnedRuns() {
    std::array<bool, CharacterBlockSize> owned{};
    for (const auto& f : kFields)
        for (int b = 0; b < f.width; ++b) owned[static_cast<size_t>(f.offset + b)] = true;
    std::array<ByteRun, OwnedRunCount> runs{};
    size_t n = 0;
    for (int i = 0; i < CharacterBlockSize;) {
        if (!owned[static_cast<size_t>(i)]) {
            ++i;
            continue;
        }
        int end = i;
        while (end < CharacterBlockSize && owned[static_cast<size_t>(end)]) ++end;
        if (n < runs.size()) runs[n] = ByteRun{static_cast<uint16_t>(i), static_cast<uint16_t>(end - i)};
        ++n;
        i = end;
    }
    // A count other than the declared one leaves a run empty or drops one.
    return n == runs.size() ? runs : std::array<ByteRun, OwnedRunCount>{};
}

constexpr std::array<ByteRun, OwnedRunCount> kRuns = MakeOwnedRuns();

constexpr bool RunsCoverTheFields() {
    int total = 0;
    for (const auto& r : kRuns) {
        if (r.length == 0) return false;
        total += r.length;
    }
    return total == BytesWritten();
}
static_assert(RunsCoverTheFields(), "OwnedRunCount is not the number of runs the fields form");
static_assert(kRuns[0].offset == 0 && kRuns[0].length == NameFieldSize, "the name is a run of its own");

}  // namespace

const std::array<BlockField, WrittenFieldCount> WrittenFields = kFields;
const std::array<ByteRun, OwnedRunCount> OwnedRuns = kRuns;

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

// One field encoded into its place in the block.
template <size_t I>
void EncodeField(const CharData& entry, uint8_t* block) {
    constexpr BlockField f = kFields[I];
    uint8_t* p = block + f.offset;
    if constexpr (f.codec == FieldCodec::Name) {
        const auto name = EncodeNameField(entry.Name);
        std::copy(name.begin(), name.end(), p);
    } else if constexpr (f.codec == FieldCodec::U8 || f.codec == FieldCodec::U16 || f.codec == FieldCodec::U32) {
        EncodeLittleEndian(entry.*f.number, p, f.width);
    } else if constexpr (f.codec == FieldCodec::SkillWord) {
        constexpr auto i = static_cast<size_t>(f.skill);
        const auto word = EncodeSkillWord(entry.SkillLevel[i], entry.SkillExpert[i], entry.SkillMaster[i],
                                          entry.SkillGrandmaster[i]);
        p[0] = word[0];
        p[1] = word[1];
    } else {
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

bool WriteCharData(TStream& stream, const CharData& entry, int64_t position) {
    // Only the runs' bytes of this buffer are ever handed to the stream.
    std::array<uint8_t, CharacterBlockSize> block;
    EncodeCharData(entry, block);
    for (const ByteRun& run : kRuns)
        if (!stream.Seek(position + run.offset) || !stream.Write(block.data() + run.offset, run.length)) return false;
    return true;
}
