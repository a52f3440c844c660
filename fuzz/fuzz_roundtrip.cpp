// Read, save with no edits, edit a few values, save again: the save of no
// edits writes nothing; the save of edits changes bytes only inside the
// values that differ, and the file then reads back as the edited savegame.
#include "fuzz/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> input(data, data + size);
    FuzzFile f(input);
    Savegame saved;
    if (ReadSavegameFile(*f.files, "editme.dod", saved) != ReadStatus::Ok) return 0;
    const Savegame loaded = saved;
    FUZZ_CHECK(SaveEdited(*f.files, "editme.dod", saved, loaded).status == SaveStatus::NothingToWrite);
    FUZZ_CHECK(f.file->bytes == input);

    // Edits drawn from the input's first bytes, so the fuzzer steers them.
    Savegame edited = loaded;
    const auto at = [&](size_t i) { return size_t{data[i % size]}; };
    CharData& c = edited.Characters[at(0) % CharacterCount];
    c.Might = static_cast<uint32_t>(at(1) * 300);
    c.SkillLevel[at(2) % SkillCount] = static_cast<uint32_t>(at(3));
    SetRank(c, at(2) % SkillCount, static_cast<SkillRank>(at(4) % 4));
    SpellFlag(c, static_cast<int>(at(5) % SpellRowCount), 0) ^= true;
    if (at(6) & 1) c.Name = std::string(at(7) % 40, 'n');
    edited.Values.Food ^= static_cast<uint32_t>(at(8));

    const SaveResult r = SaveEdited(*f.files, "editme.dod", saved, edited);
    FUZZ_CHECK(r.status == SaveStatus::Written || r.status == SaveStatus::NothingToWrite);
    FUZZ_CHECK(f.file->bytes.size() == size);
    // Every byte that changed lies inside a write, and every write inside the
    // bytes of a changed value.
    std::vector<bool> written(size, false);
    for (const PositionedWrite& w : r.plan.writes)
        for (size_t k = 0; k < w.bytes.size(); ++k) written[static_cast<size_t>(w.position) + k] = true;
    std::vector<bool> changedValue(size, false);
    for (const ValueRef& v : r.plan.changed) {
        const int64_t s = static_cast<int64_t>(size);
        if (v.character < 0) {
            const PartyField& p = PartyFields[static_cast<size_t>(v.field)];
            for (int k = 0; k < p.width; ++k) changedValue[static_cast<size_t>(p.Position(s) + k)] = true;
        } else {
            const BlockField& b = WrittenFields[static_cast<size_t>(v.field)];
            for (int k = 0; k < b.width; ++k)
                changedValue[static_cast<size_t>(BlockPosition(s, v.character) + b.offset + k)] = true;
        }
    }
    for (size_t i = 0; i < size; ++i) {
        FUZZ_CHECK(f.file->bytes[i] == input[i] || written[i]);
        FUZZ_CHECK(!written[i] || changedValue[i]);
    }

    // What the file holds now is what the save says it holds: the edited
    // values, at their widths, and a save of it again writes nothing. (A name
    // without a NUL in its field runs on over the numbers after it, so an
    // edit of those can change it: names are compared as the file has them.)
    Savegame again;
    FUZZ_CHECK(ReadSavegameFile(*f.files, "editme.dod", again) == ReadStatus::Ok);
    FUZZ_CHECK(again.Owned == saved.Owned);
    FUZZ_CHECK(again.Values == saved.Values);
    FUZZ_CHECK(again.Values.Food == edited.Values.Food);
    const size_t k = at(0) % CharacterCount, skill = at(2) % SkillCount;
    FUZZ_CHECK(again.Characters[k].Might == (edited.Characters[k].Might & 0xFFFF));
    FUZZ_CHECK(again.Characters[k].SkillLevel[skill] == (edited.Characters[k].SkillLevel[skill] & 63));
    FUZZ_CHECK(RankOf(again.Characters[k], skill) == RankOf(edited.Characters[k], skill));
    FUZZ_CHECK(SpellFlag(again.Characters[k], static_cast<int>(at(5) % SpellRowCount), 0) ==
               SpellFlag(edited.Characters[k], static_cast<int>(at(5) % SpellRowCount), 0));
    const std::vector<uint8_t> first = f.file->bytes;
    FUZZ_CHECK(SaveEdited(*f.files, "editme.dod", saved, again).status == SaveStatus::NothingToWrite);
    FUZZ_CHECK(f.file->bytes == first);
    return 0;
}
