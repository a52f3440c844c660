// SHA-256, fed a chunk at a time: a backup, a restore and a kept edit tell
// files apart by it without holding them whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

using Sha256Digest = std::array<uint8_t, 32>;

class Sha256 {
public:
    Sha256() { Reset(); }
    void Reset();
    void Update(const void* data, size_t count);
    void Update(std::span<const uint8_t> bytes) { Update(bytes.data(), bytes.size()); }
    // The digest of everything given since the last reset; then starts again.
    Sha256Digest Finish();

private:
    void Block(const uint8_t* p);
    std::array<uint32_t, 8> state_{};
    std::array<uint8_t, 64> pending_{};
    size_t pendingCount_ = 0;
    uint64_t total_ = 0;  // bytes given
};

Sha256Digest Sha256Of(std::span<const uint8_t> bytes);
// In lower-case hex, 64 digits.
std::string HexOf(const Sha256Digest& digest);
