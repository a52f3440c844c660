// A working file held in memory, with faults to order: for tests, fuzzers
// and benchmarks that must see what a failing disk does to a command.
#pragma once

#include "savegame/core/file_stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct MemoryFile {
    enum class Op { Open, Read, Write, Sync };
    enum class Fault {
        None,
        Fail,        // the call fails, nothing happens
        ShortWrite,  // half the bytes reach the file, then the call fails
        Vanish,      // the file is gone from here on: this and every later call fails
    };

    std::vector<uint8_t> bytes;
    bool exists = true;
    bool readOnly = false;  // opening for writing is refused

    // Asked before every operation with the operation and its running number
    // (counted from 0 over all operations on this file).
    std::function<Fault(Op op, int64_t number)> faults;
    int64_t operations = 0;
    // Every operation that reached the file, for tests that count or order them.
    struct Record {
        Op op;
        int64_t position;
        size_t count;
        bool ok;
    };
    std::vector<Record> log;

    // The stream opener the commands use, over this file.
    static StreamOpener Opener(std::shared_ptr<MemoryFile> file, int64_t mergeGap = TFileStream::DefaultMergeGap);
};

std::unique_ptr<RandomAccessFile> OpenMemoryFile(std::shared_ptr<MemoryFile> file, OpenMode mode);
