// Any bytes as what a script hands the writing commands: the arguments of
// `set`, a patch for `apply`, a character for `import` (the first byte picks
// which). Each ends in a refusal that writes nothing, or in a write of values
// and of no other byte; never a crash, a hang or an exit status the help
// does not promise.
#include "fuzz/session.h"
#include "tools/savegen/savegen.h"
#include "tools/zarnok-save/zarnok_save.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

const std::vector<uint8_t>& Original() {
    static const std::vector<uint8_t> bytes = MakeSavegame({5, 0, true});
    return bytes;
}

// The bytes a save may write: every value's, and nothing between them.
const std::vector<bool>& Writable() {
    static const std::vector<bool> mask = [] {
        const auto size = static_cast<int64_t>(Original().size());
        std::vector<bool> m(Original().size(), false);
        for (int i = 0; i < CharacterCount; ++i)
            for (const ByteRun& run : OwnedRuns)
                for (int b = 0; b < run.length; ++b) m[static_cast<size_t>(BlockPosition(size, i) + run.offset + b)] = true;
        for (const PartyField& f : PartyFields)
            for (int b = 0; b < f.width; ++b) m[static_cast<size_t>(f.Position(size) + b)] = true;
        return m;
    }();
    return mask;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    FuzzFile f(Original());
    std::vector<std::string> args = {"zarnok-save"};
    std::istringstream in;
    switch (data[0] % 3) {
        case 0: {
            args.insert(args.end(), {"set", "editme.dod", "--no-backup"});
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line) && args.size() < 80;) args.push_back(line);
            break;
        }
        case 1:
            args.insert(args.end(), {"apply", "editme.dod", "-", "--no-backup"});
            in.str(text);
            break;
        default:
            args.insert(args.end(), {"import", "editme.dod", "3", "-", "--no-backup"});
            in.str(text);
            break;
    }
    std::ostringstream out, err;
    const int status = RunZarnokSave(args, in, out, err, *f.files);
    // In memory no write fails, so 1 (written, then failed) cannot happen.
    FUZZ_CHECK(status == 0 || status == 2);
    const std::vector<uint8_t>& original = Original();
    FUZZ_CHECK(f.file->bytes.size() == original.size());
    if (status == 2) {
        FUZZ_CHECK(f.file->bytes == original);
        FUZZ_CHECK(!err.str().empty());
    } else {
        for (size_t i = 0; i < original.size(); ++i)
            if (f.file->bytes[i] != original[i]) FUZZ_CHECK(Writable()[i]);
    }
    return 0;
}
