// zarnok-save: shows, compares and checks savegames from the command line.
// The commands work on streams and a FileSystem, so the tests run them
// without a process; main.cpp adds only what a platform's console needs.
#pragma once

#include "savegame/core/savegame.h"
#include "savegame/core/windows1252.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Runs the program on `args` (args[0] the program's name, every argument
// UTF-8) and returns its exit status. `in` is what "-" names (a patch or a
// character read from standard input).
// What a run did to a savegame, for what to say when its output cannot be
// written after all.
struct RunOutcome {
    bool written = false;  // a writing command wrote to the savegame
    std::string path;      // the savegame, as given
    std::string backup;    // the backup made first, as shown; "" for none
    int removed = 0;       // files a prune removed from the backups folder
};
int RunZarnokSave(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
                  FileSystem& files, RunOutcome* outcome = nullptr);
// The exit status once the standard output has been written out, or not:
// output that did not arrive is an error (2) when nothing was written, and
// when the savegame was written, 1 with the news on `err`, since 2 promises
// that nothing was.
int ExitStatus(int status, bool outputWritten, const RunOutcome& outcome, std::ostream& err);
// With nothing to read on standard input.
int RunZarnokSave(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, FileSystem& files);


// A savegame as read: the decoded roster and party values, and the blocks'
// own bytes, which the decoding does not keep whole. The blocks are seen
// where the one read put them, not copied out of it.
using RawBlock = std::span<const uint8_t, CharacterBlockSize>;
struct LoadedSave {
    Savegame save;
    FileBlocks read;               // the region as read
    std::vector<RawBlock> blocks;  // CharacterCount of them, in `read`
    std::array<uint8_t, 4> gold{};
    std::array<uint8_t, 4> food{};
    std::unique_ptr<TStream> stream;  // still open, for comparing the rest of the file
};
struct LoadResult {
    ReadStatus status = ReadStatus::Ok;
    int64_t size = -1;  // when the file could be opened
};
// The blocks, gold and food of `out.read`, as `out` shows them.
inline void SeeRegion(LoadedSave& out) {
    out.blocks.clear();
    for (int i = 0; i < CharacterCount; ++i) out.blocks.push_back(std::as_const(out.read).Block(i));
    std::copy_n(out.read.PartyBytes(PartyFields[0]), out.gold.size(), out.gold.begin());
    std::copy_n(out.read.PartyBytes(PartyFields[1]), out.food.size(), out.food.begin());
}
LoadResult LoadSave(FileSystem& files, const std::string& path, LoadedSave& out);
// The same from a stream already open (a writer's, holding the lock).
LoadResult LoadFrom(std::unique_ptr<TStream> stream, LoadedSave& out);
// The window's text for a failed load, naming `path` as given.
std::string LoadErrorText(const LoadResult& result, const std::string& path);

// ---- diff ---------------------------------------------------------------

struct FieldDifference {
    int character = -1;  // 0..35, or -1 for the party's values
    int64_t position = 0;  // of the field in the first file
    std::string field;   // "Might", "Skill Bow", "Fire spell 3", "Class code", "Gold"
    std::string before;  // the decoded values
    std::string after;
    std::string rawBefore;  // the bytes in hex, for a raw-only difference
    std::string rawAfter;
    bool rawOnly = false;  // the bytes differ, the decoded value does not
};
struct ByteRange {
    int64_t first = 0;
    int64_t last = 0;  // inclusive
};
struct DiffResult {
    std::vector<FieldDifference> fields;      // in file order of the blocks, then gold, then food
    // Differing bytes outside every known field: the first ranges, in file
    // order, and how many there are in all.
    std::vector<ByteRange> outside;
    int64_t outsideRanges = 0;
    int64_t outsideBytes = 0;
    // The values sit at fixed distances from the end, so savegames of
    // different sizes still compare value by value; their other bytes do not.
    bool sizesDiffer = false;
    bool readFailed = false;
    // The bytes that differ in fields whose values do not.
    int64_t rawBytes = 0;
    bool Identical() const { return fields.empty() && outsideRanges == 0 && !sizesDiffer; }
    // The fields whose values differ.
    int64_t Values() const {
        return std::count_if(fields.begin(), fields.end(), [](const FieldDifference& f) { return !f.rawOnly; });
    }
};
inline constexpr size_t OutsideRangesKept = 100;
DiffResult DiffSaves(LoadedSave& a, LoadedSave& b);

// ---- check --------------------------------------------------------------

struct Finding {
    int character = 0;  // 0..35
    int64_t position = 0;  // of the field in the file
    std::string what;   // "class code 200", "Fire spell 3: byte 7" ...
};
std::vector<Finding> CheckSave(const LoadedSave& save);
