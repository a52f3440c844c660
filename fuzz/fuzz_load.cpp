// Any bytes as the working file, through the core's read: a savegame or one
// clear refusal, never a crash, a hang or a read outside the file; and what
// was read is what the file holds.
#include "fuzz/session.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFile f(std::vector<uint8_t>(data, data + size));
    Savegame save;
    const ReadStatus status = ReadSavegameFile(*f.files, "editme.dod", save);
    const SizeCheck check = CheckSize(static_cast<int64_t>(size));
    if (check == SizeCheck::Ok) {
        FUZZ_CHECK(status == ReadStatus::Ok);
        FUZZ_CHECK(save.Size == static_cast<int64_t>(size));
        FUZZ_CHECK(save.Owned.size() == OwnedImageSize);
        // The owned image is the file's own bytes: comparing it with the
        // file finds no change.
        auto stream = f.files->OpenStream("editme.dod", OpenMode::Read);
        FUZZ_CHECK(CompareOwned(*stream, save.Size, save.Owned) == ImageCheck::Same);
        for (const CharData& c : save.Characters) FUZZ_CHECK(c.Name == c.OriginalName);
    } else {
        FUZZ_CHECK(status == (check == SizeCheck::TooSmall ? ReadStatus::TooSmall : ReadStatus::TooLarge));
        FUZZ_CHECK(save.Owned.empty());
    }
    FUZZ_CHECK(f.file->bytes.size() == size);
    FUZZ_CHECK(std::equal(f.file->bytes.begin(), f.file->bytes.end(), data));
    return 0;
}
