// A whole savegame: read into a roster and the party's values, and written
// back field by field, each operation with a result that says what failed.
// No windows: the editor's window, the command-line tool, the fuzzers and the
// benchmarks all go through here.
#pragma once

#include "savegame/core/backup.h"
#include "savegame/core/chardata.h"
#include "savegame/core/file_system.h"
#include "savegame/core/stream.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

using Roster = std::array<CharData, CharacterCount>;

// The party's values, which lie outside the character blocks.
struct Party {
    uint32_t Gold = 0;
    uint32_t Food = 0;
    bool operator==(const Party&) const = default;
};

// Gold and food as rows of the same kind as a block's numbers: where (counted
// back from the end of the file), how wide, which value. One little-endian
// codec serves both.
struct PartyField {
    const char* name;
    int32_t anchor;
    uint8_t width;
    uint32_t Party::*value;
    constexpr int64_t Position(int64_t fileSize) const { return fileSize - anchor; }
};
// In the order a save writes them: gold, then food.
inline constexpr std::array<PartyField, 2> PartyFields = {{
    {"gold", GoldAnchor, 4, &Party::Gold},
    {"food", FoodAnchor, 4, &Party::Food},
}};

enum class SizeCheck { Ok, TooSmall, TooLarge };
constexpr SizeCheck CheckSize(int64_t size) {
    return size < MinimumSaveSize ? SizeCheck::TooSmall : size > MaximumSaveSize ? SizeCheck::TooLarge : SizeCheck::Ok;
}

// The bytes of every owned run (the 18 of each block, in block order, then
// gold and food) as they stood in the file when it was read or last written.
using OwnedImage = std::vector<uint8_t>;
inline constexpr size_t OwnedImageSize = size_t{CharacterCount} * OwnedBytesPerBlock + 4 + 4;

struct Savegame {
    int64_t Size = 0;
    Roster Characters{};
    Party Values;
    OwnedImage Owned;
};

// ---- Reading ------------------------------------------------------------

enum class ReadStatus { Ok, CannotOpen, TooSmall, TooLarge, ReadFailed };

// Size check, the 36 blocks, gold and food. On failure `out` is unchanged.
ReadStatus ReadSavegame(TStream& stream, Savegame& out);
// Opens `path` for reading first.
ReadStatus ReadSavegameFile(FileSystem& files, const std::string& path, Savegame& out);

// ---- Writing, step by step --------------------------------------------

// Does every block still start with the name the last load found there?
// Every entry is checked before anything is written.
struct NameCheckResult {
    std::vector<int> mismatches;  // in block order
    bool readFailed = false;      // the checks stopped there
};
NameCheckResult CheckNames(TStream& stream, int64_t size, const Roster& roster);

// Reads every owned run and gold and food as the file holds them now, one
// read each, and compares them with `image`.
enum class ImageCheck { Same, Changed, ReadFailed };
ImageCheck CompareOwned(TStream& stream, int64_t size, const OwnedImage& image);

// The image a save of `roster` and `values` leaves in the file.
OwnedImage EncodeOwned(const Roster& roster, const Party& values);

// Writes every owned run of the 36 blocks, in block order, then gold, then
// food: one seek and one write each, 650 in all, then flushes. `written`
// tells whether every run reached the file (the flush may still have failed).
bool WriteOwned(TStream& stream, int64_t size, const Roster& roster, const Party& values, bool* written = nullptr);

// The name each block starts with after a save of `entry`.
std::string NameAsStored(const std::string& name);

// ---- All at once --------------------------------------------------------

enum class WriteStatus { Ok, CannotOpen, TooSmall, TooLarge, ReadFailed, NamesDiffer, WriteFailed };
struct WriteResult {
    WriteStatus status = WriteStatus::Ok;
    std::vector<int> mismatches;
};
// Opens `path` for reading and writing, checks its size and every name, then
// writes the fields, gold and food, and flushes. No guard and no backup: the
// window adds those between the steps.
WriteResult WriteSavegameFile(FileSystem& files, const std::string& path, const Roster& roster, const Party& values);
