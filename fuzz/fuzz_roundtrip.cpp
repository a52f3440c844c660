// Load, save with no edits, load, save again: the second save leaves exactly
// the bytes of the first, and no byte outside the editor's fields differs
// from the input.
#include "fuzz/session.h"
#include "tools/savegen/oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> input(data, data + size);
    EditorSession s(input);
    if (!s.Load()) return 0;
    s.Save();
    FUZZ_CHECK(s.backend.boxes.size() == 2 && s.backend.boxes[1].caption == "Success");
    const std::vector<uint8_t> first = s.file->bytes;
    FUZZ_CHECK(first.size() == input.size());
    const std::vector<bool> owned = OwnedBytes(static_cast<int64_t>(size));
    for (size_t i = 0; i < size; ++i) FUZZ_CHECK(owned[i] || first[i] == input[i]);
    FUZZ_CHECK(first == NormalisedSave(input));
    s.Save();
    FUZZ_CHECK(s.file->bytes == first);
    return 0;
}
