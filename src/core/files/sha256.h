// SHA-256, for telling whether a file or a record is the one it was
// written as: the archive a mod pack was made from, its frames, a sheet.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/files/file.h"

namespace tessaron {

class Sha256 {
public:
    Sha256();
    void Update(std::span<const uint8_t> bytes);
    // The digest of everything given so far; the object is spent after it.
    std::array<uint8_t, 32> Final();

private:
    void Compress(const uint8_t* block);
    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> buffer_{};
    size_t buffered_ = 0;
    uint64_t length_ = 0;  // bytes given
};

// The digest in 64 lower-case hexadecimal digits.
std::string HexDigest(const std::array<uint8_t, 32>& digest);
std::string Sha256Hex(std::span<const uint8_t> bytes);
// The digest of the whole open file, read in pieces; nothing when it
// cannot be read to its end, errno then saying why (0: it ended early).
std::optional<std::string> Sha256OfFile(const TFile& file);

}  // namespace tessaron
