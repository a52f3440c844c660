// What a save must leave in a file: the rules written out apart from the
// editor's own encoder, for tests, fuzzers and benchmarks to compare with.
#pragma once

#include <cstdint>
#include <vector>

// Each byte the editor may write in a file of `size` bytes: the 159 fields of
// every block, gold and food.
std::vector<bool> OwnedBytes(int64_t size);

// What a save without edits leaves: each owned byte as the load reads it and
// the save writes it back; every other byte as it was.
std::vector<uint8_t> NormalisedSave(const std::vector<uint8_t>& original);
