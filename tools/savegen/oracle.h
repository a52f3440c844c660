// What a save must leave in a file: the rules written out apart from the
// editor's own encoder, for tests, fuzzers and benchmarks to compare with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Each byte the editor may write in a file of `size` bytes: the 159 fields of
// every block, gold and food.
std::vector<bool> OwnedBytes(int64_t size);

// What a save of one edited value leaves in `file`, the whole savegame as it
// stood before the save: nothing when the file's value, decoded as a load
// decodes it, is the edited one; otherwise the value's new bytes, over the
// bits of the file that the editor does not read.
// A name: bytes up to the first NUL (which may lie past the 32-byte field);
// written as at most 31 bytes, then zeros to 32.
void ExpectName(std::vector<uint8_t>& file, int64_t block, const std::string& name);
// A number `width` bytes wide, little-endian: only its low bytes fit.
void ExpectNumber(std::vector<uint8_t>& file, int64_t at, int width, uint32_t value);
// A skill word: level in bits 0-5, rank (0 Normal .. 3 Grandmaster) in bits
// 6-8 read by precedence from Grandmaster down; bits 9-15 kept.
void ExpectSkill(std::vector<uint8_t>& file, int64_t at, uint32_t level, int rank);
// A spell byte: any byte but 0 is known; written 0 or 1.
void ExpectSpell(std::vector<uint8_t>& file, int64_t at, bool known);
