// Read, write back with no edits, read, write again: the second write leaves
// exactly the bytes of the first, no byte outside the editor's fields
// differs from the input, and what a write leaves is what its image says.
#include "fuzz/session.h"
#include "tools/savegen/oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> input(data, data + size);
    FuzzFile f(input);
    Savegame save;
    if (ReadSavegameFile(*f.files, "editme.dod", save) != ReadStatus::Ok) return 0;
    FUZZ_CHECK(WriteSavegameFile(*f.files, "editme.dod", save.Characters, save.Values).status == WriteStatus::Ok);
    const std::vector<uint8_t> first = f.file->bytes;
    FUZZ_CHECK(first.size() == input.size());
    const std::vector<bool> owned = OwnedBytes(static_cast<int64_t>(size));
    for (size_t i = 0; i < size; ++i) FUZZ_CHECK(owned[i] || first[i] == input[i]);
    FUZZ_CHECK(first == NormalisedSave(input));

    Savegame again;
    FUZZ_CHECK(ReadSavegameFile(*f.files, "editme.dod", again) == ReadStatus::Ok);
    FUZZ_CHECK(again.Owned == EncodeOwned(save.Characters, save.Values));
    FUZZ_CHECK(WriteSavegameFile(*f.files, "editme.dod", again.Characters, again.Values).status == WriteStatus::Ok);
    FUZZ_CHECK(f.file->bytes == first);
    return 0;
}
