#include "savegame/core/savegame.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Appends the owned runs of one block, as they stand in `block`.
void AppendRuns(OwnedImage& image, const uint8_t* block) {
    for (const ByteRun& run : OwnedRuns) image.insert(image.end(), block + run.offset, block + run.offset + run.length);
}

void AppendParty(OwnedImage& image, const Party& values) {
    for (const PartyField& f : PartyFields) {
        uint8_t bytes[4];
        EncodeLittleEndian(values.*f.value, bytes, f.width);
        image.insert(image.end(), bytes, bytes + f.width);
    }
}

}  // namespace

ReadStatus ReadSavegame(TStream& stream, Savegame& out) {
    const int64_t size = stream.Size();
    switch (CheckSize(size)) {
        case SizeCheck::TooSmall: return ReadStatus::TooSmall;
        case SizeCheck::TooLarge: return ReadStatus::TooLarge;
        case SizeCheck::Ok: break;
    }
    // Read aside and taken over whole, so a read that fails halfway changes nothing.
    auto read = std::make_unique<Savegame>();
    read->Size = size;
    read->Owned.reserve(OwnedImageSize);
    std::array<uint8_t, CharacterBlockSize> block;
    for (int i = 0; i < CharacterCount; ++i) {
        if (!stream.Seek(BlockPosition(size, i)) || !stream.Read(block.data(), block.size())) return ReadStatus::ReadFailed;
        DecodeCharData(read->Characters[static_cast<size_t>(i)], block);
        AppendRuns(read->Owned, block.data());
    }
    for (const PartyField& f : PartyFields) {
        uint8_t bytes[4];
        if (!stream.Seek(f.Position(size)) || !stream.Read(bytes, f.width)) return ReadStatus::ReadFailed;
        read->Values.*f.value = DecodeLittleEndian(bytes, f.width);
        read->Owned.insert(read->Owned.end(), bytes, bytes + f.width);
    }
    out = std::move(*read);
    return ReadStatus::Ok;
}

ReadStatus ReadSavegameFile(FileSystem& files, const std::string& path, Savegame& out) {
    auto stream = files.OpenStream(path, OpenMode::Read);
    if (!stream) return ReadStatus::CannotOpen;
    return ReadSavegame(*stream, out);
}

NameCheckResult CheckNames(TStream& stream, int64_t size, const Roster& roster) {
    NameCheckResult result;
    for (int i = 0; i < CharacterCount; ++i) {
        switch (CheckCharName(stream, roster[static_cast<size_t>(i)].OriginalName, BlockPosition(size, i))) {
            case NameCheck::Pass: break;
            case NameCheck::Mismatch: result.mismatches.push_back(i); break;
            case NameCheck::ReadFailed: result.readFailed = true; return result;
        }
    }
    return result;
}

ImageCheck CompareOwned(TStream& stream, int64_t size, const OwnedImage& image) {
    if (image.size() != OwnedImageSize) return ImageCheck::Changed;
    std::array<uint8_t, CharacterBlockSize> now;
    bool same = true;
    size_t at = 0;
    for (int i = 0; i < CharacterCount; ++i)
        for (const ByteRun& run : OwnedRuns) {
            if (!stream.Seek(BlockPosition(size, i) + run.offset) || !stream.Read(now.data(), run.length))
                return ImageCheck::ReadFailed;
            same = same && std::equal(now.begin(), now.begin() + run.length, image.begin() + static_cast<ptrdiff_t>(at));
            at += run.length;
        }
    for (const PartyField& f : PartyFields) {
        if (!stream.Seek(f.Position(size)) || !stream.Read(now.data(), f.width)) return ImageCheck::ReadFailed;
        same = same && std::equal(now.begin(), now.begin() + f.width, image.begin() + static_cast<ptrdiff_t>(at));
        at += f.width;
    }
    return same ? ImageCheck::Same : ImageCheck::Changed;
}

OwnedImage EncodeOwned(const Roster& roster, const Party& values) {
    OwnedImage image;
    image.reserve(OwnedImageSize);
    std::array<uint8_t, CharacterBlockSize> block{};
    for (const CharData& entry : roster) {
        EncodeCharData(entry, block);
        AppendRuns(image, block.data());
    }
    AppendParty(image, values);
    return image;
}

bool WriteOwned(TStream& stream, int64_t size, const Roster& roster, const Party& values, bool* written) {
    if (written) *written = false;
    for (int i = 0; i < CharacterCount; ++i)
        if (!WriteCharData(stream, roster[static_cast<size_t>(i)], BlockPosition(size, i))) return false;
    for (const PartyField& f : PartyFields) {
        uint8_t bytes[4];
        EncodeLittleEndian(values.*f.value, bytes, f.width);
        if (!stream.Seek(f.Position(size)) || !stream.Write(bytes, f.width)) return false;
    }
    if (written) *written = true;
    // On the disk before the file is let go, or the save did not happen.
    return stream.Flush();
}

std::string NameAsStored(const std::string& name) {
    const auto field = EncodeNameField(name);
    return std::string(field.begin(), std::find(field.begin(), field.end(), uint8_t{0}));
}

// ---- All at once --------------------------------------------------------

WriteResult WriteSavegameFile(FileSystem& files, const std::string& path, const Roster& roster, const Party& values) {
    auto stream = files.OpenStream(path, OpenMode::ReadWrite);
    if (!stream) return {WriteStatus::CannotOpen, {}};
    const int64_t size = stream->Size();
    switch (CheckSize(size)) {
        case SizeCheck::TooSmall: return {WriteStatus::TooSmall, {}};
        case SizeCheck::TooLarge: return {WriteStatus::TooLarge, {}};
        case SizeCheck::Ok: break;
    }
    NameCheckResult names = CheckNames(*stream, size, roster);
    if (names.readFailed) return {WriteStatus::ReadFailed, std::move(names.mismatches)};
    if (!names.mismatches.empty()) return {WriteStatus::NamesDiffer, std::move(names.mismatches)};
    if (!WriteOwned(*stream, size, roster, values)) return {WriteStatus::WriteFailed, {}};
    return {};
}
