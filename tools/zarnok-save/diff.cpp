// diff: two savegames compared value by value, and byte by byte where they
// have one size.
#include "tools/zarnok-save/commands.h"
#include "tools/zarnok-save/character_json.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <tuple>

namespace cli {

namespace {

// A field's value as the decoding sees it: two values print alike exactly
// when they decode alike.
std::string FieldValue(const BlockField& f, const RawBlock& block) {
    // p points at the field's first byte within the block.
    const uint8_t* p = block.data() + f.offset;
    switch (f.codec) {
        // The name is decoded from the block up to its NUL. Two names that differ only after it
        // print alike, and their difference becomes raw-only.
        case FieldCodec::Name: return Quoted(NameOf(block));
        case FieldCodec::SkillWord: {
            // Only the level and the rank are printed, so two words that differ in other bits
            // print alike.
            const SkillState s = DecodeSkillWord(p[0], p[1]);
            return std::to_string(s.level) + " " + RankName(s.Rank());
        }
        case FieldCodec::SpellByte: return DecodeSpellByte(p[0]) ? "known" : "not known";
        // The number codecs share the little-endian decode below.
        case FieldCodec::U8:
        case FieldCodec::U16:
        case FieldCodec::U32: break;
    }
    return std::to_string(DecodeLittleEndian(p, f.width));
}

// Gives two lowercase hex digits per byte, separated by spaces: bytes 0x1f, 0x00 give "1f 00". The
// 4-byte buffer holds the two digits and the NUL.
std::string Hex(const uint8_t* p, size_t n) {
    std::string text;
    char buffer[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buffer, sizeof buffer, "%02x", p[i]);
        if (i) text += ' ';
        text += buffer;
    }
    return text;
}

FieldDifference Difference(int character, int64_t position, std::string field, std::string before, std::string after) {
    FieldDifference d;
    d.character = character;
    d.position = position;
    d.field = std::move(field);
    d.before = std::move(before);
    d.after = std::move(after);
    return d;
}

// A field's value as FieldValue prints it, from the decoded character.
std::string FieldValueOf(const BlockField& f, const CharData& c) {
    // Must print exactly what FieldValue prints for the same value. Otherwise ValueLines would
    // report a change for values that diff shows as equal.
    switch (f.codec) {
        case FieldCodec::Name: return Quoted(c.Name);
        case FieldCodec::SkillWord: {
            // f.skill indexes the character's skill arrays.
            const auto k = static_cast<size_t>(f.skill);
            return std::to_string(c.SkillLevel[k]) + " " + RankName(RankOf(c, k));
        }
        case FieldCodec::SpellByte: {
            return SpellFlag(c, SpellRowOf(f), f.spell) ? "known" : "not known";
        }
        case FieldCodec::U8:
        case FieldCodec::U16:
        case FieldCodec::U32: break;
    }
    // For number codecs, f.number is a pointer to the CharData member that holds the value.
    return std::to_string(c.*f.number);
}

// A block's fields in the order they lie in it, the class code first among
// those at its offset: the order diff reports them in. Made once, so that a
// block's differences need no sorting.
struct InBlock {
    int offset;
    // Marks the class code, which has no entry in WrittenFields.
    const BlockField* field;  // null: the class code
};
const std::vector<InBlock>& FieldsInBlockOrder() {
    // Built on first use, once for the whole run.
    static const std::vector<InBlock> order = [] {
        std::vector<InBlock> fields{{ClassCodeOffset, nullptr}};
        for (const BlockField& f : WrittenFields) fields.push_back({f.offset, &f});
        // The class code is pushed first, and the stable sort keeps it ahead of any field at
        // ClassCodeOffset.
        std::stable_sort(fields.begin(), fields.end(), [](const InBlock& x, const InBlock& y) { return x.offset < y.offset; });
        return fields;
    }();
    return order;
}

}  // namespace

std::vector<std::string> ValueLines(const Savegame& before, const Roster& after, const Party& party) {
    // This keeps its own ordering, without the class code, because it reads decoded values rather
    // than block bytes.
    static const std::vector<BlockField> inBlockOrder = [] {
        std::vector<BlockField> fields(WrittenFields.begin(), WrittenFields.end());
        std::stable_sort(fields.begin(), fields.end(),
                         [](const BlockField& x, const BlockField& y) { return x.offset < y.offset; });
        return fields;
    }();
    std::vector<std::string> lines;
    // Walks `after`'s characters and indexes `before` with the same number, so `before` must have
    // at least that many.
    for (size_t i = 0; i < after.size(); ++i) {
        const CharData& x = before.Characters[i];
        const CharData& y = after[i];
        // A command changes a few characters: the others print no line, and
        // need none of their values put into words to show it.
        if (x == y) continue;
        std::string label = "character " + std::to_string(i + 1);
        // An empty name leaves just "character 3".
        if (!x.Name.empty()) label += " " + Windows1252ToUtf8(x.Name);
        for (const BlockField& f : inBlockOrder) {
            const std::string was = FieldValueOf(f, x);
            const std::string now = FieldValueOf(f, y);
            // Each line has the form "<label>: <value label> 10 -> 12".
            if (was != now) lines.push_back(label + ": " + ValueLabel(f) + " " + was + " -> " + now);
        }
    }
    // Gold and food are compared as decoded 32-bit values, through the same member pointers as
    // DiffSaves uses.
    for (const PartyField& f : PartyFields) {
        const uint32_t was = before.Values.*f.value;
        const uint32_t now = party.*f.value;
        if (was == now) continue;
        lines.push_back("party: " + std::string(f.name.label) + " " + std::to_string(was) + " -> " +
                        std::to_string(now));
    }
    return lines;
}

void PrintDiff(const DiffResult& d, const LoadedSave& a, const LoadedSave& b, std::ostream& out) {
    // Two savegames of other parties differ in thousands of fields: their
    // lines are put together first, and a character named once for all of its.
    std::string lines, label;
    // -1 stands for the party, so -2 makes the first difference always set a label.
    int labelled = -2;
    for (const FieldDifference& f : d.fields) {
        if (f.character != labelled) {
            labelled = f.character;
            // Characters are named by their name in the first file.
            label = f.character < 0 ? "party" : CharacterLabel(f.character, a.blocks[static_cast<size_t>(f.character)]);
        }
        lines.append(label).append(": ").append(f.field).append(" ").append(f.before);
        // There are three forms of line. A value change prints "before -> after". A raw-only name,
        // which keeps no hex, points at the bytes after its NUL. Any other raw-only field prints
        // its bytes in hex.
        if (!f.rawOnly) lines.append(" -> ").append(f.after).append("\n");
        else if (f.rawBefore.empty()) lines.append(" (raw only: the bytes after its NUL)\n");
        else lines.append(" (raw only: ").append(f.rawBefore).append(" -> ").append(f.rawAfter).append(")\n");
    }
    out << lines;
    for (const ByteRange& r : d.outside) {
        out << "outside the fields: ";
        // The count is inclusive: bytes 10-13 prints "(4)".
        if (r.first == r.last) out << "byte " << r.first << "\n";
        else out << "bytes " << r.first << "-" << r.last << " (" << r.last - r.first + 1 << ")\n";
    }
    // Only OutsideRangesKept ranges are listed; the rest are counted here.
    if (d.outsideRanges > static_cast<int64_t>(d.outside.size()))
        out << "outside the fields: " << d.outsideRanges - static_cast<int64_t>(d.outside.size())
            << " more ranges\n";
    // Between files of two sizes only the fields are compared.
    if (d.sizesDiffer)
        out << "size: " << a.save.Size << " -> " << b.save.Size
            << " bytes (the bytes outside the fields are compared only between files of one size)\n";
    // An identical pair prints no summary line at all.
    if (d.Identical()) return;
    // Differences whose decoded values are equal are counted as raw-only.
    out << "differences: " << d.Values() << " in values, " << d.fields.size() - static_cast<size_t>(d.Values())
        << " in raw bytes only, ";
    if (d.sizesDiffer) out << "and the sizes\n";
    else out << d.outsideBytes << " bytes outside the fields\n";
}

namespace {

// The differences as diff --json prints them (docs/zarnok-save.md).
nlohmann::ordered_json DiffJson(const DiffResult& d, const LoadedSave& a, const LoadedSave& b) {
    nlohmann::ordered_json doc;
    doc["identical"] = d.Identical();
    doc["sizes"] = {a.save.Size, b.save.Size};
    auto fields = nlohmann::ordered_json::array();
    for (const FieldDifference& f : d.fields) {
        nlohmann::ordered_json j;
        // Party differences have a null character and no name key.
        j["character"] = f.character < 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(f.character + 1);
        if (f.character >= 0) j["name"] = Windows1252ToUtf8(NameOf(a.blocks[static_cast<size_t>(f.character)]));
        j["field"] = f.field;
        j["offset"] = f.position;
        j["before"] = f.before;
        j["after"] = f.after;
        j["raw_only"] = f.rawOnly;
        // A raw-only name has no hex bytes, so the raw keys are left out for it.
        if (f.rawOnly && !f.rawBefore.empty()) {
            j["raw_before"] = f.rawBefore;
            j["raw_after"] = f.rawAfter;
        }
        fields.push_back(std::move(j));
    }
    doc["fields"] = std::move(fields);
    nlohmann::ordered_json outside;
    auto ranges = nlohmann::ordered_json::array();
    for (const ByteRange& r : d.outside) ranges.push_back({r.first, r.last});
    outside["ranges"] = std::move(ranges);
    // range_count also counts the ranges beyond those listed.
    outside["range_count"] = d.outsideRanges;
    outside["bytes"] = d.outsideBytes;
    doc["outside"] = std::move(outside);
    doc["values"] = d.Values();
    doc["raw_only"] = d.fields.size() - static_cast<size_t>(d.Values());
    return doc;
}

int Diff(FileSystem& files, const std::string& pathA, const std::string& pathB, bool patch, bool json,
         std::ostream& out, std::ostream& err) {
    LoadedSave a, b;
    // When A fails, B is never loaded, so only A's error is shown.
    if (!Load(files, pathA, a, err) || !Load(files, pathB, b, err)) return kExitError;
    if (patch) {
        const nlohmann::ordered_json doc = PatchOf(a.save, b.save);
        out << doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        // A patch with no keys means the two files have the same values, and the exit status is 0.
        return doc.empty() ? kExitSame : kExitDiffers;
    }
    const DiffResult d = DiffSaves(a, b);
    // Set when a chunk of either file could not be read during the byte comparison.
    if (d.readFailed) {
        err << "zarnok-save: Unable to read " << pathA << " or " << pathB << "\n";
        return kExitError;
    }
    if (json) out << DiffJson(d, a, b).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    else PrintDiff(d, a, b, out);
    return d.Identical() ? kExitSame : kExitDiffers;
}

struct DiffOptions {
    std::string a, b;
    bool patch = false;
    bool json = false;
};

void SetupDiff(CLI::App& app, DiffOptions& o) {
    app.add_option("A", o.a, "the first savegame")->required();
    app.add_option("B", o.b, "the second savegame")->required();
    auto* patch =
        app.add_flag("--patch", o.patch, "print instead the JSON patch that gives A every value of B (for apply)");
    // CLI11 refuses --json together with --patch.
    app.add_flag("--json", o.json, "the differences as JSON (docs/zarnok-save.md describes it)")->excludes(patch);
}
int RunDiff(const DiffOptions& o, Context& c) { return Diff(c.files, o.a, o.b, o.patch, o.json, c.out, c.err); }

}  // namespace

const Command DiffCommand = MakeCommand<DiffOptions, SetupDiff, RunDiff>(
    "diff", "the differences of two savegames, value by value, and of the same size also byte by byte",
    "zarnok-save diff before.dod after.dod\n"
    "zarnok-save diff --patch old.dod new.dod > changes.json\n"
    "zarnok-save diff --json before.dod after.dod");

}  // namespace cli

using namespace cli;

// The files are taken as non-const because their streams are seeked and read.
DiffResult DiffSaves(LoadedSave& a, LoadedSave& b) {
    DiffResult d;
    const int64_t size = a.save.Size;

    // Every known field as [start, end) in the file, for the byte comparison
    // of everything else.
    std::vector<std::pair<int64_t, int64_t>> known;
    // There is room for each written field plus the class code in every character, and for the
    // party fields.
    known.reserve(size_t{CharacterCount} * (WrittenFieldCount + 1) + PartyFields.size());
    // Savegames of two parties differ in nearly every field: room for all of
    // them at once, not moved again and again as the list grows.
    d.fields.reserve(known.capacity());

    for (int i = 0; i < CharacterCount; ++i) {
        const RawBlock& ba = a.blocks[static_cast<size_t>(i)];
        const RawBlock& bb = b.blocks[static_cast<size_t>(i)];
        const int64_t base = BlockPosition(size, i);
        // The table is in the order a save writes; a reader wants the block's.
        for (const InBlock& e : FieldsInBlockOrder()) {
            // The class code is compared by its raw byte and shown through ClassValue.
            if (!e.field) {
                known.emplace_back(base + ClassCodeOffset, base + ClassCodeOffset + 1);
                if (ba[ClassCodeOffset] != bb[ClassCodeOffset])
                    d.fields.push_back(Difference(i, base + ClassCodeOffset, "Class", ClassValue(ba[ClassCodeOffset]),
                                                  ClassValue(bb[ClassCodeOffset])));
                continue;
            }
            const BlockField& f = *e.field;
            known.emplace_back(base + f.offset, base + f.offset + f.width);
            if (std::equal(ba.begin() + f.offset, ba.begin() + f.offset + f.width, bb.begin() + f.offset)) continue;
            FieldDifference fd = Difference(i, base + f.offset, ValueLabel(f), FieldValue(f, ba), FieldValue(f, bb));
            // The bytes differ, but the decoded text is the same: such a difference is raw-only.
            // Its differing bytes are added to rawBytes.
            fd.rawOnly = fd.before == fd.after;
            if (fd.rawOnly)
                for (int k = 0; k < f.width; ++k) d.rawBytes += ba[f.offset + static_cast<size_t>(k)] != bb[f.offset + static_cast<size_t>(k)];
            // Names keep no hex; PrintDiff tells them apart by their empty rawBefore.
            if (fd.rawOnly && f.codec != FieldCodec::Name) {
                fd.rawBefore = Hex(ba.data() + f.offset, f.width);
                fd.rawAfter = Hex(bb.data() + f.offset, f.width);
            }
            d.fields.push_back(std::move(fd));
        }
    }
    // PartyFields' entries are paired by index with gold and then food. They are compared by their
    // four raw bytes and shown decoded.
    const std::array<const std::array<uint8_t, 4>*, 2> partyA = {&a.gold, &a.food};
    const std::array<const std::array<uint8_t, 4>*, 2> partyB = {&b.gold, &b.food};
    for (size_t p = 0; p < PartyFields.size(); ++p) {
        const PartyField& f = PartyFields[p];
        const int64_t at = f.Position(size);
        known.emplace_back(at, at + f.width);
        const uint32_t va = a.save.Values.*f.value;
        const uint32_t vb = b.save.Values.*f.value;
        if (*partyA[p] != *partyB[p]) {
            d.fields.push_back(Difference(-1, at, f.name.label, std::to_string(va), std::to_string(vb)));
        }
    }
    // With sizes that differ, the byte comparison is skipped and `known` is left unused.
    if (a.save.Size != b.save.Size) {
        d.sizesDiffer = true;
        return d;
    }
    // Sorted by start, so the cursor k can move forward through the fields as positions rise.
    std::sort(known.begin(), known.end());

    // Everything else, compared a chunk at a time: a savegame may be large.
    constexpr size_t kChunk = size_t{1} << 20;
    std::vector<uint8_t> ca(kChunk), cb(kChunk);
    auto k = known.begin();
    bool open = false;
    ByteRange current;
    // Ends the open range. Every range is counted, but at most OutsideRangesKept are kept.
    auto close = [&]() {
        if (!open) return;
        if (d.outside.size() < OutsideRangesKept) d.outside.push_back(current);
        ++d.outsideRanges;
        open = false;
    };
    for (int64_t at = 0; at < size; at += static_cast<int64_t>(kChunk)) {
        // The last chunk holds only the bytes left, and is smaller than kChunk.
        const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kChunk), size - at));
        if (!a.stream->Seek(at) || !a.stream->Read(ca.data(), n) || !b.stream->Seek(at) ||
            !b.stream->Read(cb.data(), n)) {
            d.readFailed = true;
            return d;
        }
        auto pa = ca.begin();
        auto pb = cb.begin();
        const auto ea = ca.begin() + static_cast<ptrdiff_t>(n);
        while (true) {
            // Jumps straight to the next byte that differs within the chunk.
            std::tie(pa, pb) = std::mismatch(pa, ea, pb);
            if (pa == ea) break;
            const int64_t position = at + (pa - ca.begin());
            while (k != known.end() && k->second <= position) ++k;
            const bool inField = k != known.end() && k->first <= position;
            if (!inField) {
                // A byte next to the open range extends it, also across chunk boundaries, because
                // `current` outlives the chunk. Differing bytes 100, 101 and 103 give 100-101 and
                // 103.
                if (open && current.last + 1 == position) {
                    current.last = position;
                } else {
                    close();
                    current = {position, position};
                    open = true;
                }
                ++d.outsideBytes;
            }
            ++pa;
            ++pb;
        }
    }
    // Closes a range still open at the end of the file.
    close();
    return d;
}
