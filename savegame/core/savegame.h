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
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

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
    ValueName name;
    int32_t anchor;
    uint8_t width;
    uint32_t Party::*value;
    constexpr int64_t Position(int64_t fileSize) const { return fileSize - anchor; }
};
// In the order a save writes them: gold, then food.
inline constexpr std::array<PartyField, 2> PartyFields = {{
    {{"Gold", "gold"}, GoldAnchor, 4, &Party::Gold},
    {{"Food", "food"}, FoodAnchor, 4, &Party::Food},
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

// Where the owned bytes lie: food, gold, then the 36 blocks end to end, in
// one span of 269,564 bytes counted back from the end of the file. A load, the
// changed-file guard and the read back each read it with one read.
inline constexpr int64_t RegionAnchor = FoodAnchor;
inline constexpr size_t RegionSize = size_t(FoodAnchor - RosterAnchor) + size_t{CharacterCount} * CharacterBlockSize;
constexpr int64_t RegionPosition(int64_t fileSize) { return fileSize - RegionAnchor; }

// The region's bytes. A read overwrites them whole, so they are not zeroed
// first. The blocks come from a few the program keeps: a save reads the region
// twice and a load once, and a block freshly mapped each time cost a page
// fault a page, most of a save's time beside its flush.
void* TakeRegionBlock(size_t bytes);
void GiveRegionBlock(void* block, size_t bytes);
// The program keeps a region block with every page touched, for its next read:
// done while a window waits for its user, the first load's read then lands
// in memory already mapped instead of faulting its pages in one by one.
void KeepRegionBlock();

template <class T>
struct RegionAllocator {
    using value_type = T;
    RegionAllocator() = default;
    template <class U>
    RegionAllocator(const RegionAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(TakeRegionBlock(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { GiveRegionBlock(p, n * sizeof(T)); }
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    template <class U>
    bool operator==(const RegionAllocator<U>&) const noexcept {
        return true;
    }
};

// The file's 36 blocks and the party's bytes, as one read of the region.
struct FileBlocks {
    int64_t size = 0;
    std::vector<uint8_t, RegionAllocator<uint8_t>> region;  // RegionSize bytes from RegionPosition(size)
    std::span<const uint8_t, CharacterBlockSize> Block(int i) const {
        return std::span<const uint8_t, CharacterBlockSize>(region.data() + BlockOffset(i), CharacterBlockSize);
    }
    std::span<uint8_t, CharacterBlockSize> Block(int i) {
        return std::span<uint8_t, CharacterBlockSize>(region.data() + BlockOffset(i), CharacterBlockSize);
    }
    // The bytes of a party value.
    const uint8_t* PartyBytes(const PartyField& f) const { return region.data() + (RegionAnchor - f.anchor); }
    uint8_t* PartyBytes(const PartyField& f) { return region.data() + (RegionAnchor - f.anchor); }

private:
    static size_t BlockOffset(int i) {
        return size_t(RegionAnchor - RosterAnchor) + size_t(i) * CharacterBlockSize;
    }
};

// ---- Reading ------------------------------------------------------------

enum class ReadStatus { Ok, CannotOpen, TooSmall, TooLarge, ReadFailed };

// Size check, the 36 blocks, gold and food, in one read. On failure `out` is
// unchanged. `raw`, when given, gets the bytes read.
ReadStatus ReadSavegame(TStream& stream, Savegame& out, FileBlocks* raw = nullptr);
// Opens `path` for reading first.
ReadStatus ReadSavegameFile(FileSystem& files, const std::string& path, Savegame& out);

// ---- Writing --------------------------------------------------------------

// Reads every owned run and gold and food as the file holds them now, in one
// read, and compares them with `image`.
enum class ImageCheck { Same, Changed, ReadFailed };
ImageCheck CompareOwned(TStream& stream, int64_t size, const OwnedImage& image);

// The name each block starts with after a save writes `name`.
std::string NameAsStored(const std::string& name);

// One value of the file: a field of character `character`'s block, or with
// `character` -1 the party's value `field` (0 gold, 1 food).
struct ValueRef {
    int character = -1;
    int field = 0;  // index in WrittenFields, or in PartyFields
    bool operator==(const ValueRef&) const = default;
};
// "Might", "Skill Bow", "Fire spell 3", "Gold".
std::string ValueLabel(const ValueRef& value);

bool ReadBlocks(TStream& stream, int64_t size, FileBlocks& out);
// The roster and party `file` holds, decoded as a load decodes them.
void DecodeSavegame(const FileBlocks& file, Savegame& out);
// The owned bytes of `file`, as a load's image holds them.
OwnedImage ImageOf(const FileBlocks& file);
struct PositionedWrite {
    int64_t position = 0;
    std::vector<uint8_t> bytes;
};
// What a save of the editor's values does to the file as it is now: the
// values that differ, and the writes that give the file the editor's values,
// each inside the bytes of one changed value or of changed values that
// touch. Nothing else is written.
struct SavePlan {
    std::vector<ValueRef> changed;
    std::vector<PositionedWrite> writes;
    FileBlocks after;  // the file's blocks and party once every write is done
    bool Empty() const { return writes.empty(); }
};

enum class SaveStatus {
    Written,         // every write made and flushed
    NothingToWrite,  // the file already holds every value: nothing written, no backup, no flush
    CannotOpen,
    Busy,            // another writer held the file all the time we waited: nothing written
    TooSmall,
    TooLarge,
    ReadFailed,      // reading the file before any write
    NamesDiffer,     // a block no longer starts with its name: nothing written
    Cancelled,       // a question was answered no: nothing written
    WriteFailed,     // a write or the flush failed: the file may be part written
};

struct SaveRequest {
    std::string path;
    // What the editor last read from or wrote to the file: the guard compares
    // with it; after a save that wrote everything it holds what the file holds.
    Savegame* saved = nullptr;
    // The values to save; their OriginalName is what the name checks expect.
    Roster* roster = nullptr;
    Party values;
    bool backup = false;  // a verified backup before the first write
    std::tm now{};        // for the backup's name
    // The file's values changed since `saved` was read or written: save
    // anyway (true), or write nothing (false)?
    std::function<bool()> fileChanged;
    // The backup could not be made: save without one (true)?
    std::function<bool(const BackupResult&)> noBackup;
    // Told before each chunk the backup reads (MakeBackup's `progress`).
    BackupProgress backupProgress;
    // Read the file again after the writes, into `readBackSave`, and compare
    // it with what the save left there.
    bool readBack = false;
    // How long to wait for another writer to let go of the file: a command
    // waits, the window tries once (its user may try again).
    std::chrono::milliseconds lockWait{0};
};

struct SaveResult {
    SaveStatus status = SaveStatus::Written;
    int64_t size = 0;
    std::vector<int> mismatches;  // blocks that no longer start with their name
    bool fileChanged = false;     // the guard found other values
    bool backupTried = false;
    BackupResult backup;
    SavePlan plan;
    int writesDone = 0;
    bool everyWriteDone = false;  // the flush may still have failed
    // The read back, when asked for and something was written: through the
    // same open of the file, before its lock is let go, so it sees what this
    // save left and no other writer's values.
    bool readBackDone = false;
    ReadStatus readBackStatus = ReadStatus::Ok;
    Savegame readBackSave;
    // The values the file read back does not hold as this save left them:
    // one it wrote that did not land, or one another program changed
    // meanwhile (one that ignores the lock).
    std::vector<ValueRef> readBackDiffers;
};

// The whole save: opens `path` for reading and writing as its one writer
// (waiting up to `lockWait` for another; never blocking on a pipe or device),
// checks its size, reads the blocks and the party's values, checks every
// name, asks `fileChanged` when the values are not those of `saved`, plans
// the writes of the values that differ, makes the backup (asking `noBackup`
// when it fails), writes, flushes once, reads the file back when asked, and
// lets the file go. On every write done, `saved` and the roster's
// OriginalName hold what the file now holds.
SaveResult SaveSavegame(FileSystem& files, const SaveRequest& request);
// The same on `stream`, opened by OpenWriter and still held by the caller:
// a command that read the file under the lock saves what it read.
SaveResult SaveSavegame(FileSystem& files, TStream& stream, const SaveRequest& request);

// The values of `roster` and `values` that `file` does not hold, and their writes.
SavePlan PlanSave(const FileBlocks& file, const Roster& roster, const Party& values);
// The same on the file's own blocks, which become the plan's `after`. With
// `fileHolds`, the values the file is known to hold (decoded from these very
// bytes), a character equal to its entry there has nothing to write and its
// fields are not compared one by one.
SavePlan PlanSave(FileBlocks&& file, const Roster& roster, const Party& values, const Roster* fileHolds = nullptr);

// Saves `edited` over the file `saved` was read from: no backup, and the
// file changed since is written over. For tools and tests.
SaveResult SaveEdited(FileSystem& files, const std::string& path, Savegame& saved, const Savegame& edited);
