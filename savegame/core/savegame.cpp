#include "savegame/core/savegame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Appends the owned runs of one block, as they stand in `block`.
void AppendRuns(OwnedImage& image, const uint8_t* block) {
    for (const ByteRun& run : OwnedRuns) image.insert(image.end(), block + run.offset, block + run.offset + run.length);
}

}  // namespace

// The region holds every value: gold and food before the first block, and
// nothing of the blocks' end past it.
static_assert(RegionAnchor - GoldAnchor + 4 <= RegionAnchor - RosterAnchor);
static_assert(RegionAnchor - FoodAnchor + 4 <= RegionAnchor - GoldAnchor);
static_assert(RegionSize == size_t{269564});

namespace {

// The region blocks kept for the next reads: enough for a save's guard, its
// plan and its read back. One store for the process, under a lock: a store
// per thread (thread_local, with a destructor) crashed the Windows build at
// the exit of a thread that had loaded a savegame. Never destroyed, so a
// block given back during the program's exit still finds it.
struct RegionBlocks {
    std::mutex lock;
    std::vector<void*> kept;
};
RegionBlocks& Kept() {
    static RegionBlocks* const blocks = new RegionBlocks;
    return *blocks;
}
constexpr size_t kRegionBlocksKept = 3;

}  // namespace

void* TakeRegionBlock(size_t bytes) {
    if (bytes == RegionSize) {
        RegionBlocks& blocks = Kept();
        const std::lock_guard<std::mutex> hold(blocks.lock);
        if (!blocks.kept.empty()) {
            void* block = blocks.kept.back();
            blocks.kept.pop_back();
            return block;
        }
    }
    return ::operator new(bytes);
}

void GiveRegionBlock(void* block, size_t bytes) {
    if (bytes == RegionSize) {
        RegionBlocks& blocks = Kept();
        const std::lock_guard<std::mutex> hold(blocks.lock);
        if (blocks.kept.size() < kRegionBlocksKept) {
            blocks.kept.push_back(block);
            return;
        }
    }
    ::operator delete(block);
}

void KeepRegionBlock() {
    RegionBlocks& blocks = Kept();
    {
        const std::lock_guard<std::mutex> hold(blocks.lock);
        if (!blocks.kept.empty()) return;
    }
    void* block = ::operator new(RegionSize);
    std::memset(block, 0, RegionSize);
    GiveRegionBlock(block, RegionSize);
}

bool ReadBlocks(TStream& stream, int64_t size, FileBlocks& out) {
    out.size = size;
    out.region.resize(RegionSize);
    return stream.Seek(RegionPosition(size)) && stream.Read(out.region.data(), out.region.size());
}

void DecodeSavegame(const FileBlocks& file, Savegame& out) {
    out.Size = file.size;
    out.Owned = ImageOf(file);
    for (int i = 0; i < CharacterCount; ++i) DecodeCharData(out.Characters[static_cast<size_t>(i)], file.Block(i));
    for (const PartyField& f : PartyFields) out.Values.*f.value = DecodeLittleEndian(file.PartyBytes(f), f.width);
}

ReadStatus ReadSavegame(TStream& stream, Savegame& out, FileBlocks* raw) {
    const int64_t size = stream.Size();
    switch (CheckSize(size)) {
        case SizeCheck::TooSmall: return ReadStatus::TooSmall;
        case SizeCheck::TooLarge: return ReadStatus::TooLarge;
        case SizeCheck::Ok: break;
    }
    // Read aside and taken over whole, so a read that fails halfway changes nothing.
    FileBlocks file;
    if (!ReadBlocks(stream, size, file)) return ReadStatus::ReadFailed;
    auto read = std::make_unique<Savegame>();
    DecodeSavegame(file, *read);
    out = std::move(*read);
    if (raw) *raw = std::move(file);
    return ReadStatus::Ok;
}

ReadStatus ReadSavegameFile(FileSystem& files, const std::string& path, Savegame& out) {
    auto stream = files.OpenStream(path, OpenMode::Read);
    if (!stream) return ReadStatus::CannotOpen;
    return ReadSavegame(*stream, out);
}

ImageCheck CompareOwned(TStream& stream, int64_t size, const OwnedImage& image) {
    FileBlocks file;
    if (!ReadBlocks(stream, size, file)) return ImageCheck::ReadFailed;
    return ImageOf(file) == image ? ImageCheck::Same : ImageCheck::Changed;
}

std::string NameAsStored(const std::string& name) {
    const auto field = EncodeNameField(name);
    return std::string(field.begin(), std::find(field.begin(), field.end(), uint8_t{0}));
}

// ---- The save -------------------------------------------------------------

OwnedImage ImageOf(const FileBlocks& file) {
    OwnedImage image;
    image.reserve(OwnedImageSize);
    for (int i = 0; i < CharacterCount; ++i) AppendRuns(image, file.Block(i).data());
    for (const PartyField& f : PartyFields) image.insert(image.end(), file.PartyBytes(f), file.PartyBytes(f) + f.width);
    return image;
}

std::string ValueLabel(const ValueRef& value) {
    if (value.character < 0) return PartyFields[static_cast<size_t>(value.field)].name.label;
    return ValueLabel(WrittenFields[static_cast<size_t>(value.field)]);
}

namespace {

// The fields in block order, so that values that touch come one after the other.
const std::array<size_t, WrittenFieldCount> kBlockOrder = [] {
    std::array<size_t, WrittenFieldCount> order;
    for (size_t f = 0; f < order.size(); ++f) order[f] = f;
    std::sort(order.begin(), order.end(),
              [](size_t a, size_t b) { return WrittenFields[a].offset < WrittenFields[b].offset; });
    return order;
}();

}  // namespace

SavePlan PlanSave(const FileBlocks& file, const Roster& roster, const Party& values) { return PlanSave(FileBlocks(file), roster, values); }

// Planned on the file's own blocks, which become what the file holds after
// the writes: each field is read before it is written, and no two overlap.
SavePlan PlanSave(FileBlocks&& file, const Roster& roster, const Party& values, const Roster* fileHolds) {
    SavePlan plan;
    FileBlocks& after = plan.after;
    after = std::move(file);
    std::array<uint8_t, NameFieldSize> bytes;
    auto add = [&](ValueRef ref, int64_t position, const uint8_t* p, size_t n) {
        plan.changed.push_back(ref);
        // Values that touch share one write; a gap never gets one.
        if (!plan.writes.empty()) {
            PositionedWrite& last = plan.writes.back();
            if (last.position + static_cast<int64_t>(last.bytes.size()) == position) {
                last.bytes.insert(last.bytes.end(), p, p + n);
                return;
            }
        }
        plan.writes.push_back({position, std::vector<uint8_t>(p, p + n)});
    };
    for (int i = 0; i < CharacterCount; ++i) {
        const auto block = std::as_const(after).Block(i);
        const CharData& entry = roster[static_cast<size_t>(i)];
        if (fileHolds && entry == (*fileHolds)[static_cast<size_t>(i)]) continue;
        uint8_t* changed = after.Block(i).data();
        for (const size_t f : kBlockOrder) {
            const BlockField& field = WrittenFields[f];
            if (SameValue(field, entry, block, &bytes)) continue;
            std::copy(bytes.begin(), bytes.begin() + field.width, changed + field.offset);
            add({i, static_cast<int>(f)}, BlockPosition(after.size, i) + field.offset, bytes.data(), field.width);
        }
    }
    for (size_t f = 0; f < PartyFields.size(); ++f) {
        const PartyField& field = PartyFields[f];
        uint8_t* p = after.PartyBytes(field);
        EncodeLittleEndian(values.*field.value, bytes.data(), field.width);
        if (!std::equal(bytes.begin(), bytes.begin() + field.width, p)) {
            std::copy(bytes.begin(), bytes.begin() + field.width, p);
            add({-1, static_cast<int>(f)}, field.Position(after.size), p, field.width);
        }
    }
    return plan;
}

namespace {

// `saved` becomes what `file` holds.
void TakeOver(Savegame& saved, const FileBlocks& file) { DecodeSavegame(file, saved); }

SaveResult Refused(SaveResult result, SaveStatus status) {
    result.status = status;
    return result;
}

}  // namespace

SaveResult SaveSavegame(FileSystem& files, const SaveRequest& request) {
    IoError error = IoError::None;
    auto stream = OpenWriter(files, request.path, request.lockWait, error);
    if (!stream) {
        SaveResult result;
        result.status = error == IoError::Busy ? SaveStatus::Busy : SaveStatus::CannotOpen;
        return result;
    }
    return SaveSavegame(files, *stream, request);
}

SaveResult SaveSavegame(FileSystem& files, TStream& stream, const SaveRequest& request) {
    SaveResult result;
    const int64_t size = stream.Size();
    result.size = size;
    switch (CheckSize(size)) {
        case SizeCheck::TooSmall: return Refused(std::move(result), SaveStatus::TooSmall);
        case SizeCheck::TooLarge: return Refused(std::move(result), SaveStatus::TooLarge);
        case SizeCheck::Ok: break;
    }
    Roster& roster = *request.roster;
    Savegame& saved = *request.saved;

    // A block that no longer starts with the name the load found means the
    // file is not the one that was loaded: writing into it would corrupt it,
    // so every name is checked before anything is written.
    FileBlocks file;
    if (!ReadBlocks(stream, size, file)) return Refused(std::move(result), SaveStatus::ReadFailed);
    for (int i = 0; i < CharacterCount; ++i)
        if (!NameMatches(file.Block(i), roster[static_cast<size_t>(i)].OriginalName)) result.mismatches.push_back(i);
    if (!result.mismatches.empty()) return Refused(std::move(result), SaveStatus::NamesDiffer);

    // The same party, but not the same file: another program (or a newer
    // savegame copied in place) changed it since it was read or written.
    const OwnedImage now = ImageOf(file);
    result.fileChanged = size != saved.Size || now != saved.Owned;
    if (result.fileChanged && !(request.fileChanged && request.fileChanged()))
        return Refused(std::move(result), SaveStatus::Cancelled);

    // Compared with the file as it is now: after "save anyway" the editor's
    // values replace another program's, and that program's other bytes stay.
    // Unchanged since it was read or written, the file holds `saved`: only
    // the characters the editor changed are compared field by field.
    result.plan = PlanSave(std::move(file), roster, request.values, result.fileChanged ? nullptr : &saved.Characters);
    if (result.plan.Empty()) {
        // Nothing to write, so nothing to back up or flush. The file as read
        // is what the next save compares with.
        TakeOver(saved, result.plan.after);
        return Refused(std::move(result), SaveStatus::NothingToWrite);
    }

    if (request.backup) {
        result.backupTried = true;
        result.backup = MakeBackup(files, request.path, stream, request.now, request.backupProgress);
        if (result.backup.status == BackupStatus::ReadFailed) return Refused(std::move(result), SaveStatus::ReadFailed);
        if (result.backup.status != BackupStatus::Made &&
            !(request.noBackup && request.noBackup(result.backup)))
            return Refused(std::move(result), SaveStatus::Cancelled);
    }

    bool ok = true;
    for (const PositionedWrite& w : result.plan.writes) {
        if (!stream.Seek(w.position) || !stream.Write(w.bytes.data(), w.bytes.size())) {
            ok = false;
            break;
        }
        ++result.writesDone;
    }
    if (ok) {
        result.everyWriteDone = true;
        // What the next save compares with is what this one wrote, even if
        // the flush or the read back below cannot confirm it.
        TakeOver(saved, result.plan.after);
        for (size_t i = 0; i < roster.size(); ++i) roster[i].OriginalName = saved.Characters[i].OriginalName;
        // On the disk before the file is let go, or the save did not happen.
        ok = stream.Flush();
    }
    result.status = ok ? SaveStatus::Written : SaveStatus::WriteFailed;

    if (request.readBack) {
        result.readBackDone = true;
        FileBlocks back;
        result.readBackStatus = ReadSavegame(stream, result.readBackSave, &back);
        // Whatever the file holds now against what this save left there:
        // the values it wrote, and every other value as it read them.
        // Byte for byte what the save left: no value differs, and none need
        // be compared one by one.
        if (result.readBackStatus == ReadStatus::Ok && result.everyWriteDone && back.region != result.plan.after.region)
            result.readBackDiffers = PlanSave(std::move(back), saved.Characters, saved.Values).changed;
    }
    return result;
}

SaveResult SaveEdited(FileSystem& files, const std::string& path, Savegame& saved, const Savegame& edited) {
    Roster roster = edited.Characters;
    for (size_t i = 0; i < roster.size(); ++i) roster[i].OriginalName = saved.Characters[i].OriginalName;
    SaveRequest request;
    request.path = path;
    request.saved = &saved;
    request.roster = &roster;
    request.values = edited.Values;
    request.fileChanged = [] { return true; };
    return SaveSavegame(files, request);
}
