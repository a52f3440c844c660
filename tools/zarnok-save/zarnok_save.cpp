#include "tools/zarnok-save/zarnok_save.h"

#include "savegame/core/windows1252.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <ostream>
#include <span>
#include <tuple>

#ifndef ZARNOK_VERSION
#define ZARNOK_VERSION "unknown"
#endif

namespace {

constexpr int kFirstOddClass = 16;
constexpr int kFigureCount = 28;  // portraits and voices 0..27

std::string Quoted(const std::string& bytes) { return "\"" + Windows1252ToUtf8(bytes) + "\""; }

std::string NameOf(const RawBlock& block) { return DecodeName(std::span<const uint8_t>(block)); }

// A field's value as the decoding sees it: two values print alike exactly
// when they decode alike.
std::string FieldValue(const BlockField& f, const RawBlock& block) {
    const uint8_t* p = block.data() + f.offset;
    switch (f.codec) {
        case FieldCodec::Name: return Quoted(NameOf(block));
        case FieldCodec::SkillWord: {
            const SkillState s = DecodeSkillWord(p[0], p[1]);
            return std::to_string(s.level) + " " + RankName(s.Rank());
        }
        case FieldCodec::SpellByte: return DecodeSpellByte(p[0]) ? "known" : "not known";
        case FieldCodec::U8:
        case FieldCodec::U16:
        case FieldCodec::U32: break;
    }
    return std::to_string(DecodeLittleEndian(p, f.width));
}

std::string ClassValue(uint8_t code) { return std::to_string(code) + " (" + ClassTitle(code) + ")"; }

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

std::string CharacterLabel(int index, const RawBlock& block) {
    std::string label = "character " + std::to_string(index + 1);
    const std::string name = NameOf(block);
    if (!name.empty()) label += " " + Windows1252ToUtf8(name);
    return label;
}

// Pads to `width` characters, counting UTF-8 sequences as one.
std::string Padded(const std::string& text, size_t width) {
    size_t chars = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
    return chars >= width ? text : text + std::string(width - chars, ' ');
}

// ---- The commands ---------------------------------------------------------

constexpr int kExitSame = 0;
constexpr int kExitDiffers = 1;
constexpr int kExitError = 2;

bool Load(FileSystem& files, const std::string& path, LoadedSave& save, std::ostream& err) {
    const LoadResult result = LoadSave(files, path, save);
    if (result.status == ReadStatus::Ok) return true;
    err << "zarnok-save: " << LoadErrorText(result, path) << "\n";
    return false;
}

int Info(FileSystem& files, const std::string& path, std::ostream& out, std::ostream& err) {
    LoadedSave s;
    if (!Load(files, path, s, err)) return kExitError;
    const int64_t size = s.save.Size;
    const int64_t first = BlockPosition(size, 0);
    const int64_t end = BlockPosition(size, CharacterCount);
    out << "file:   " << path << "\n";
    out << "size:   " << size << " bytes\n";
    out << "roster: " << CharacterCount << " blocks of " << CharacterBlockSize << " bytes at offsets " << first << "-"
        << end - 1 << " (" << RosterAnchor << " bytes before the end)\n";
    out << "gold:   " << s.save.Values.Gold << " (offset " << GoldPosition(size) << ")\n";
    out << "food:   " << s.save.Values.Food << " (offset " << FoodPosition(size) << ")\n";
    out << "characters:\n";
    for (int i = 0; i < CharacterCount; ++i) {
        const auto& c = s.save.Characters[static_cast<size_t>(i)];
        char number[8];
        std::snprintf(number, sizeof number, "%3d  ", i + 1);
        out << number << Padded(Windows1252ToUtf8(c.Name), MaxNameLength) << "  " << c.ClassTitle << "\n";
    }
    return kExitSame;
}

nlohmann::ordered_json CharacterJson(int index, const CharData& c, const RawBlock& block, int64_t size) {
    nlohmann::ordered_json j;
    j["number"] = index + 1;
    j["offset"] = BlockPosition(size, index);
    j[NameValue.key] = Windows1252ToUtf8(c.Name);
    j["class_code"] = block[ClassCodeOffset];
    j["class"] = c.ClassTitle;
    for (const NumberField& f : NumberFields) j[f.name.key] = c.*f.value;
    auto skills = nlohmann::ordered_json::array();
    for (size_t k = 0; k < SkillCount; ++k)
        skills.push_back({{"name", SkillNames[k]}, {"level", c.SkillLevel[k]}, {"rank", RankName(RankOf(c, k))}});
    j["skills"] = std::move(skills);
    nlohmann::ordered_json spells;
    for (int r = 0; r < SpellRowCount; ++r) {
        auto known = nlohmann::ordered_json::array();
        for (int k = 0; k < SpellRowLength(r); ++k) known.push_back(SpellFlag(c, r, k));
        spells[SpellRowNames[static_cast<size_t>(r)].key] = std::move(known);
    }
    j["spells"] = std::move(spells);
    return j;
}

void DumpText(const LoadedSave& s, const std::string& path, std::ostream& out) {
    const int64_t size = s.save.Size;
    out << "file: " << path << "\n";
    out << "size: " << size << " bytes\n";
    out << "gold: " << s.save.Values.Gold << "\n";
    out << "food: " << s.save.Values.Food << "\n";
    auto spellLine = [&](const CharData& c, int row) {
        std::string line = Padded(SpellRowNames[static_cast<size_t>(row)].label, 10);
        bool any = false;
        for (int n = 0; n < SpellRowLength(row); ++n)
            if (SpellFlag(c, row, n)) {
                if (any) line += ' ';
                line += std::to_string(n + 1);
                any = true;
            }
        out << "    " << line << (any ? "" : "-") << "\n";
    };
    for (int i = 0; i < CharacterCount; ++i) {
        const auto& c = s.save.Characters[static_cast<size_t>(i)];
        const RawBlock& block = s.blocks[static_cast<size_t>(i)];
        out << "\ncharacter " << i + 1 << ": " << Windows1252ToUtf8(c.Name) << "\n";
        out << "  " << Padded("Offset", 14) << BlockPosition(size, i) << "\n";
        out << "  " << Padded("Class", 14) << ClassValue(block[ClassCodeOffset]) << "\n";
        for (const NumberField& f : NumberFields) out << "  " << Padded(f.name.label, 14) << c.*f.value << "\n";
        out << "  skills:\n";
        for (size_t k = 0; k < SkillCount; ++k)
            out << "    " << Padded(SkillNames[k], 16) << c.SkillLevel[k] << " " << RankName(RankOf(c, k)) << "\n";
        out << "  spells:\n";
        for (int r = 0; r < SpellRowCount; ++r) spellLine(c, r);
    }
}

int Dump(FileSystem& files, const std::string& path, bool json, std::ostream& out, std::ostream& err) {
    LoadedSave s;
    if (!Load(files, path, s, err)) return kExitError;
    if (!json) {
        DumpText(s, path, out);
        return kExitSame;
    }
    nlohmann::ordered_json doc;
    doc["schema"] = 1;
    doc["size"] = s.save.Size;
    nlohmann::ordered_json party;
    for (const PartyField& f : PartyFields) party[f.name.key] = s.save.Values.*f.value;
    doc["party"] = std::move(party);
    auto characters = nlohmann::ordered_json::array();
    for (int i = 0; i < CharacterCount; ++i)
        characters.push_back(CharacterJson(i, s.save.Characters[static_cast<size_t>(i)],
                                           s.blocks[static_cast<size_t>(i)], s.save.Size));
    doc["characters"] = std::move(characters);
    out << doc.dump(2) << "\n";
    return kExitSame;
}

int Diff(FileSystem& files, const std::string& pathA, const std::string& pathB, std::ostream& out,
         std::ostream& err) {
    LoadedSave a, b;
    if (!Load(files, pathA, a, err) || !Load(files, pathB, b, err)) return kExitError;
    if (a.save.Size != b.save.Size) {
        err << "zarnok-save: " << pathA << " and " << pathB << " differ in size (" << a.save.Size << " and "
            << b.save.Size << " bytes): only savegames of the same size are compared\n";
        return kExitError;
    }
    const DiffResult d = DiffSaves(a, b);
    if (d.readFailed) {
        err << "zarnok-save: Unable to read " << pathA << " or " << pathB << "\n";
        return kExitError;
    }
    int valueCount = 0;
    for (const FieldDifference& f : d.fields) {
        out << (f.character < 0 ? std::string("party")
                                : CharacterLabel(f.character, a.blocks[static_cast<size_t>(f.character)]))
            << ": " << f.field << " ";
        if (!f.rawOnly) {
            ++valueCount;
            out << f.before << " -> " << f.after << "\n";
        } else if (f.rawBefore.empty()) {
            out << f.before << " (raw only: the bytes after its NUL)\n";
        } else {
            out << f.before << " (raw only: " << f.rawBefore << " -> " << f.rawAfter << ")\n";
        }
    }
    for (const ByteRange& r : d.outside) {
        out << "outside the fields: ";
        if (r.first == r.last) out << "byte " << r.first << "\n";
        else out << "bytes " << r.first << "-" << r.last << " (" << r.last - r.first + 1 << ")\n";
    }
    if (d.outsideRanges > static_cast<int64_t>(d.outside.size()))
        out << "outside the fields: " << d.outsideRanges - static_cast<int64_t>(d.outside.size())
            << " more ranges\n";
    if (d.Identical()) return kExitSame;
    out << "differences: " << valueCount << " in values, " << d.fields.size() - static_cast<size_t>(valueCount)
        << " in raw bytes only, " << d.outsideBytes << " bytes outside the fields\n";
    return kExitDiffers;
}

int Check(FileSystem& files, const std::string& path, std::ostream& out, std::ostream& err) {
    LoadedSave s;
    if (!Load(files, path, s, err)) return kExitError;
    const std::vector<Finding> findings = CheckSave(s);
    int characters = 0;
    int last = -1;
    for (const Finding& f : findings) {
        if (f.character != last) ++characters;
        last = f.character;
        out << CharacterLabel(f.character, s.blocks[static_cast<size_t>(f.character)]) << ": " << f.what << "\n";
    }
    if (findings.empty()) {
        out << path << ": nothing found\n";
        return kExitSame;
    }
    out << path << ": " << findings.size() << " findings in " << characters << " characters\n";
    return kExitDiffers;
}

}  // namespace

// ---- Text ---------------------------------------------------------------------

std::string Windows1252ToUtf8(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const char32_t u = FromWindows1252(b);
        if (u < 0x80) {
            text += static_cast<char>(u);
        } else if (u < 0x800) {
            text += static_cast<char>(0xC0 | (u >> 6));
            text += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            text += static_cast<char>(0xE0 | (u >> 12));
            text += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return text;
}

// ---- Loading --------------------------------------------------------------------

LoadResult LoadSave(FileSystem& files, const std::string& path, LoadedSave& out) {
    LoadResult result;
    // Read only: the tool never writes to a savegame.
    auto stream = files.OpenStream(path, OpenMode::Read);
    if (!stream) {
        result.status = ReadStatus::CannotOpen;
        return result;
    }
    result.size = stream->Size();
    result.status = ReadSavegame(*stream, out.save);
    if (result.status != ReadStatus::Ok) return result;
    out.blocks.resize(CharacterCount);
    for (int i = 0; i < CharacterCount; ++i) {
        RawBlock& block = out.blocks[static_cast<size_t>(i)];
        if (!stream->Seek(BlockPosition(result.size, i)) || !stream->Read(block.data(), block.size())) {
            result.status = ReadStatus::ReadFailed;
            return result;
        }
    }
    if (!stream->Seek(GoldPosition(result.size)) || !stream->Read(out.gold.data(), out.gold.size()) ||
        !stream->Seek(FoodPosition(result.size)) || !stream->Read(out.food.data(), out.food.size())) {
        result.status = ReadStatus::ReadFailed;
        return result;
    }
    out.stream = std::move(stream);
    return result;
}

// The window's texts (its messages name the file as it shows it; the tool
// names the path as given).
std::string LoadErrorText(const LoadResult& result, const std::string& path) {
    switch (result.status) {
        case ReadStatus::Ok: return {};
        case ReadStatus::CannotOpen: return "Unable to open " + path;
        case ReadStatus::ReadFailed: return "Unable to read " + path;
        case ReadStatus::TooSmall:
            return path + " is too small to be a savegame: " + std::to_string(result.size) + " bytes, at least " +
                   std::to_string(MinimumSaveSize) + " expected.";
        case ReadStatus::TooLarge:
            return path + " is too large to be a savegame: " + std::to_string(result.size) + " bytes.";
    }
    return {};
}

// ---- diff -----------------------------------------------------------------------

DiffResult DiffSaves(LoadedSave& a, LoadedSave& b) {
    DiffResult d;
    const int64_t size = a.save.Size;

    // Every known field as [start, end) in the file, for the byte comparison
    // of everything else.
    std::vector<std::pair<int64_t, int64_t>> known;
    known.reserve(size_t{CharacterCount} * (WrittenFieldCount + 1) + PartyFields.size());

    for (int i = 0; i < CharacterCount; ++i) {
        const RawBlock& ba = a.blocks[static_cast<size_t>(i)];
        const RawBlock& bb = b.blocks[static_cast<size_t>(i)];
        const int64_t base = BlockPosition(size, i);
        // The table is in the order a save writes; a reader wants the block's.
        std::vector<std::pair<int, FieldDifference>> block;
        known.emplace_back(base + ClassCodeOffset, base + ClassCodeOffset + 1);
        if (ba[ClassCodeOffset] != bb[ClassCodeOffset])
            block.emplace_back(ClassCodeOffset, Difference(i, base + ClassCodeOffset, "Class", ClassValue(ba[ClassCodeOffset]),
                                                           ClassValue(bb[ClassCodeOffset])));
        for (const BlockField& f : WrittenFields) {
            known.emplace_back(base + f.offset, base + f.offset + f.width);
            if (std::equal(ba.begin() + f.offset, ba.begin() + f.offset + f.width, bb.begin() + f.offset)) continue;
            FieldDifference fd = Difference(i, base + f.offset, ValueLabel(f), FieldValue(f, ba), FieldValue(f, bb));
            fd.rawOnly = fd.before == fd.after;
            if (fd.rawOnly && f.codec != FieldCodec::Name) {
                fd.rawBefore = Hex(ba.data() + f.offset, f.width);
                fd.rawAfter = Hex(bb.data() + f.offset, f.width);
            }
            block.emplace_back(f.offset, std::move(fd));
        }
        std::stable_sort(block.begin(), block.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        for (auto& [offset, fd] : block) d.fields.push_back(std::move(fd));
    }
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
    std::sort(known.begin(), known.end());

    // Everything else, compared a chunk at a time: a savegame may be large.
    constexpr size_t kChunk = size_t{1} << 20;
    std::vector<uint8_t> ca(kChunk), cb(kChunk);
    auto k = known.begin();
    bool open = false;
    ByteRange current;
    auto close = [&]() {
        if (!open) return;
        if (d.outside.size() < OutsideRangesKept) d.outside.push_back(current);
        ++d.outsideRanges;
        open = false;
    };
    for (int64_t at = 0; at < size; at += static_cast<int64_t>(kChunk)) {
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
            std::tie(pa, pb) = std::mismatch(pa, ea, pb);
            if (pa == ea) break;
            const int64_t position = at + (pa - ca.begin());
            while (k != known.end() && k->second <= position) ++k;
            const bool inField = k != known.end() && k->first <= position;
            if (!inField) {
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
    close();
    return d;
}

// ---- check ----------------------------------------------------------------------

std::vector<Finding> CheckSave(const LoadedSave& save) {
    std::vector<Finding> findings;
    for (int i = 0; i < CharacterCount; ++i) {
        const RawBlock& block = save.blocks[static_cast<size_t>(i)];
        const int64_t base = BlockPosition(save.save.Size, i);
        // Each finding at its field, in the block's order.
        std::vector<std::pair<int, std::string>> fields;
        if (std::find(block.begin(), block.begin() + NameFieldSize, uint8_t{0}) == block.begin() + NameFieldSize)
            fields.emplace_back(0, "Name: no NUL in its " + std::to_string(NameFieldSize) + " bytes");
        if (block[ClassCodeOffset] >= kFirstOddClass)
            fields.emplace_back(ClassCodeOffset, "class code " + std::to_string(block[ClassCodeOffset]) + " (0-15 expected)");
        for (const BlockField& f : WrittenFields) {
            const uint8_t* p = block.data() + f.offset;
            if ((f.number == &CharData::Portrait || f.number == &CharData::Voice) && p[0] >= kFigureCount) {
                fields.emplace_back(f.offset, ValueLabel(f) + " " + std::to_string(p[0]) + " (0-27 expected)");
            } else if (f.codec == FieldCodec::SkillWord) {
                const uint16_t word = SkillWord(p[0], p[1]);
                const uint16_t stray = word & SkillForeignBits;
                const uint16_t ranks = word & SkillRankBits;
                if (!stray && std::popcount(ranks) <= 1) continue;
                char hex[8];
                std::snprintf(hex, sizeof hex, "0x%04x", word);
                std::string what = ValueLabel(f) + ": word " + hex;
                if (stray) {
                    std::snprintf(hex, sizeof hex, "0x%04x", stray);
                    what += std::string(", bits 9-15 set (") + hex + ")";
                }
                if (std::popcount(ranks) > 1) {
                    what += ", more than one rank bit (";
                    bool first = true;
                    constexpr std::array<uint16_t, 3> rankBits = {SkillExpertBit, SkillMasterBit, SkillGrandmasterBit};
                    for (size_t r = 0; r < rankBits.size(); ++r)
                        if (word & rankBits[r]) {
                            what += std::string(first ? "" : ", ") + RankNames[r + 1];
                            first = false;
                        }
                    what += ")";
                }
                fields.emplace_back(f.offset, std::move(what));
            } else if (f.codec == FieldCodec::SpellByte && p[0] > 1) {
                fields.emplace_back(f.offset, ValueLabel(f) + ": byte " + std::to_string(p[0]) + " (0 or 1 expected)");
            }
        }
        std::stable_sort(fields.begin(), fields.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        for (auto& [offset, what] : fields) findings.push_back({i, base + offset, std::move(what)});
    }
    return findings;
}

// ---- The command line -----------------------------------------------------------

int RunZarnokSave(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, FileSystem& files) {
    const std::string version = std::string("zarnok-save ") + ZARNOK_VERSION;
    CLI::App app("Shows, compares and checks savegames of the Zarnok savegame editor. It only reads them.",
                 "zarnok-save");
    app.set_version_flag("--version", version);
    app.require_subcommand(1);
    app.footer("Exit status: 0 when all is well (diff: the files are identical; check: nothing found),\n"
               "1 when diff finds differences or check finds something, 2 on an error.");

    std::string file, other;
    bool json = false;
    auto* info = app.add_subcommand("info", "size, where the roster sits, gold and food, the 36 characters");
    info->add_option("FILE", file, "the savegame")->required();
    auto* dump = app.add_subcommand("dump", "every field of every character and the party's values");
    dump->add_option("FILE", file, "the savegame")->required();
    dump->add_flag("--json", json, "as JSON (docs/zarnok-save.md describes it)");
    auto* diff = app.add_subcommand("diff", "the differences of two savegames of the same size, field by field");
    diff->add_option("A", file, "the first savegame")->required();
    diff->add_option("B", other, "the second savegame")->required();
    auto* check = app.add_subcommand("check", "values the game never writes: odd class codes, portraits, voices, "
                                              "skill bits, spell bytes, names without an end");
    check->add_option("FILE", file, "the savegame")->required();
    for (CLI::App* sub : {info, dump, diff, check}) sub->set_version_flag("--version", version);

    // CLI11 would call an unknown command a missing one.
    const std::vector<CLI::App*> commands = {info, dump, diff, check};
    if (args.size() > 1 && !args[1].empty() && args[1][0] != '-' &&
        std::none_of(commands.begin(), commands.end(), [&](const CLI::App* sub) { return sub->get_name() == args[1]; })) {
        err << "zarnok-save: unknown command " << args[1] << " (info, dump, diff or check)\n"
            << "Run with --help for more information.\n";
        return kExitError;
    }
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e, out, err);
        return status == 0 ? kExitSame : kExitError;
    }
    if (info->parsed()) return Info(files, file, out, err);
    if (dump->parsed()) return Dump(files, file, json, out, err);
    if (diff->parsed()) return Diff(files, file, other, out, err);
    return Check(files, file, out, err);
}
