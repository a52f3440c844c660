// make-savegame [--seed N] [--size BYTES] [--awkward] FILE
#include "tools/savegen/savegen.h"

#include "savegame/core/layout.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

// Status 2 marks a usage error, apart from 1 for a failed generation or write.
int Usage() {
    std::fprintf(stderr, "usage: make-savegame [--seed N] [--size BYTES] [--awkward] FILE\n");
    return 2;
}

// strtoull stops at the first non-digit, so "12x" leaves end on 'x' and is rejected. It also
// accepts a minus sign by wrapping the value, so a leading '-' is rejected separately.
bool ParseNumber(const char* text, unsigned long long& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    out = std::strtoull(text, &end, 10);
    return *end == '\0' && text[0] != '-';
}

}  // namespace

int main(int argc, char** argv) {
    SavegameOptions options;
    const char* path = nullptr;
    // Options may come in any order. The single non-option argument is the output file; a second
    // one, or any unknown argument starting with '-', is a usage error.
    for (int i = 1; i < argc; ++i) {
        unsigned long long n = 0;
        if (std::strcmp(argv[i], "--seed") == 0) {
            // The value is the next argument, and i is moved past it; when there is no next
            // argument, nullptr is passed and ParseNumber rejects it.
            if (!ParseNumber(i + 1 < argc ? argv[++i] : nullptr, n)) return Usage();
            options.seed = n;
        } else if (std::strcmp(argv[i], "--size") == 0) {
            if (!ParseNumber(i + 1 < argc ? argv[++i] : nullptr, n)) return Usage();
            // Checked here so the user gets a clear message instead of MakeSavegame's exception.
            // Because 0 is also rejected, the size chosen from the seed is used only when --size
            // is left out.
            if (n < static_cast<unsigned long long>(MinimumSaveSize)) {
                std::fprintf(stderr, "make-savegame: --size must be at least %lld bytes\n",
                             static_cast<long long>(MinimumSaveSize));
                return 2;
            }
            options.size = static_cast<int64_t>(n);
        } else if (std::strcmp(argv[i], "--awkward") == 0) {
            options.awkward = true;
        } else if (argv[i][0] == '-' || path) {
            return Usage();
        } else {
            path = argv[i];
        }
    }
    if (!path) return Usage();
    try {
        const auto bytes = MakeSavegame(options);
        std::FILE* f = std::fopen(path, "wb");
        if (!f) {
            std::perror(path);
            return 1;
        }
        // Both the fwrite count and the fclose result are checked, because buffered data can fail
        // to reach the file only when it is closed.
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (std::fclose(f) != 0 || !ok) {
            std::fprintf(stderr, "make-savegame: could not write %s\n", path);
            return 1;
        }
        // The size is printed because, without --size, the seed chooses it.
        std::printf("%s: %zu bytes, seed %llu%s\n", path, bytes.size(),
                    static_cast<unsigned long long>(options.seed), options.awkward ? ", awkward" : "");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-savegame: %s\n", e.what());
        return 1;
    }
    return 0;
}
