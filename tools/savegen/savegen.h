// Synthetic savegames: every byte the editor does not own is random filler,
// and the 36 characters are plausible, or awkward on request. Deterministic
// from the seed on every platform.
#pragma once

#include <cstdint>
#include <vector>

struct SavegameOptions {
    uint64_t seed = 1;
    int64_t size = 0;      // 0: a size from the seed
    bool awkward = false;  // stray skill bits, odd spell bytes, odd names and codes
};

std::vector<uint8_t> MakeSavegame(const SavegameOptions& options);

// splitmix64: small, and the same sequence everywhere.
class SaveRandom {
public:
    explicit SaveRandom(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(Next() % bound); }
    uint32_t Between(uint32_t lo, uint32_t hi) { return lo + Below(hi - lo + 1); }
    bool Chance(uint32_t percent) { return Below(100) < percent; }

private:
    uint64_t state_;
};
