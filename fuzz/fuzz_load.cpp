// Any bytes as the working file, through the load command: a loaded roster or
// one clear box, never a crash, a hang or a read outside the file.
#include "fuzz/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EditorSession s(std::vector<uint8_t>(data, data + size));
    const bool loaded = s.Load();
    FUZZ_CHECK(s.backend.boxes.size() == 1);
    if (loaded) {
        FUZZ_CHECK(s.form->MainNPCComboBox->Items().size() == CharacterCount);
        FUZZ_CHECK(s.form->CurrentCharacter == 0);
        FUZZ_CHECK(s.form->SaveSize == static_cast<int64_t>(size));
    } else {
        FUZZ_CHECK(s.backend.boxes[0].flags == 0x10);
        FUZZ_CHECK(s.form->MainNPCComboBox->Items().empty());
        FUZZ_CHECK(s.form->CurrentCharacter == -1);
    }
    FUZZ_CHECK(s.file->bytes.size() == size);
    FUZZ_CHECK(std::equal(s.file->bytes.begin(), s.file->bytes.end(), data));
    return 0;
}
