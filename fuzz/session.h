// A savegame in memory for the fuzz targets, read and written through the
// core as the editor does, without a window.
#pragma once

#include "savegame/core/memory_file.h"
#include "savegame/core/savegame.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

struct FuzzFile {
    explicit FuzzFile(std::vector<uint8_t> bytes) {
        file->bytes = std::move(bytes);
        files = MemoryFileSystem::Around(file);
    }
    std::shared_ptr<MemoryFile> file = std::make_shared<MemoryFile>();
    std::shared_ptr<MemoryFileSystem> files;
};

// A broken promise: say which, and stop so the fuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                          \
    do {                                                                               \
        if (!(condition)) {                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                              \
        }                                                                              \
    } while (0)
