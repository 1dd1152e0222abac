#include "deflate.h"
#include "deflate_format.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tessaron::web {
namespace {

constexpr size_t kWindow = 32768;
constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 258;
constexpr int kHashBits = 15;
// How many earlier places with the same three bytes are tried: enough for
// the long runs and repeated rows of sprites, few enough to stay fast.
constexpr int kProbes = 8;

uint32_t Reversed(uint32_t code, int length) {
    uint32_t out = 0;
    for (int i = 0; i < length; ++i) out |= ((code >> i) & 1u) << (length - 1 - i);
    return out;
}

// A code as the stream holds it: the bits already reversed, and how many.
struct Code {
    uint16_t Bits = 0;
    uint8_t Length = 0;
};

// The fixed literal/length codes (0-287) and distance codes (0-29).
struct FixedCodes {
    std::array<Code, 288> Literal{};
    std::array<Code, 30> Distance{};
    std::array<uint8_t, kMaxMatch + 1> LengthSymbol{};  // index into kLengthBase

    FixedCodes() {
        for (uint32_t s = 0; s < 288; ++s) {
            if (s < 144) Literal[s] = {uint16_t(Reversed(0x30 + s, 8)), 8};
            else if (s < 256) Literal[s] = {uint16_t(Reversed(0x190 + s - 144, 9)), 9};
            else if (s < 280) Literal[s] = {uint16_t(Reversed(s - 256, 7)), 7};
            else Literal[s] = {uint16_t(Reversed(0xC0 + s - 280, 8)), 8};
        }
        for (uint32_t d = 0; d < 30; ++d) Distance[d] = {uint16_t(Reversed(d, 5)), 5};
        for (size_t i = 0; i + 1 < kLengthBase.size(); ++i)
            for (size_t length = kLengthBase[i]; length < kLengthBase[i] + (1u << kLengthExtra[i]); ++length)
                LengthSymbol[length] = uint8_t(i);
        LengthSymbol[kMaxMatch] = uint8_t(kLengthBase.size() - 1);
    }
};

const FixedCodes& Codes() {
    static const FixedCodes codes;
    return codes;
}

// Bits into bytes, least significant first, as deflate packs them.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    void Put(uint32_t value, int count) {
        bits_ |= uint64_t(value) << count_;
        count_ += count;
        while (count_ >= 8) {
            out_.push_back(uint8_t(bits_));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    void Put(Code code) { Put(code.Bits, code.Length); }
    void Flush() {
        if (count_ > 0) out_.push_back(uint8_t(bits_));
        bits_ = 0;
        count_ = 0;
    }

private:
    std::vector<uint8_t>& out_;
    uint64_t bits_ = 0;
    int count_ = 0;
};

void PutMatch(BitWriter& bits, size_t length, size_t distance) {
    const FixedCodes& codes = Codes();
    const uint8_t l = codes.LengthSymbol[length];
    bits.Put(codes.Literal[257 + l]);
    if (kLengthExtra[l]) bits.Put(uint32_t(length - kLengthBase[l]), kLengthExtra[l]);
    const size_t d = size_t(std::upper_bound(kDistanceBase.begin(), kDistanceBase.end(), distance) - kDistanceBase.begin()) - 1;
    bits.Put(codes.Distance[d]);
    if (kDistanceExtra[d]) bits.Put(uint32_t(distance - kDistanceBase[d]), kDistanceExtra[d]);
}

uint32_t HashAt(const uint8_t* p) {
    const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
}

// Greedy matching: at each place the longest match among the last few
// places whose first three bytes hash alike, else a literal.
class Matcher {
public:
    explicit Matcher(std::span<const uint8_t> data)
        : data_(data), head_(size_t(1) << kHashBits, -1), previous_(std::min(data.size(), kWindow), -1) {}

    void Compress(BitWriter& bits) {
        const FixedCodes& codes = Codes();
        const size_t n = data_.size();
        size_t i = 0;
        while (i < n) {
            size_t length = 0, distance = 0;
            if (i + kMinMatch <= n) Longest(i, length, distance);
            if (length >= kMinMatch) {
                PutMatch(bits, length, distance);
                for (size_t k = 0; k < length; ++k) Insert(i + k);
                i += length;
            } else {
                bits.Put(codes.Literal[data_[i]]);
                Insert(i);
                ++i;
            }
        }
    }

private:
    void Insert(size_t at) {
        if (at + kMinMatch > data_.size()) return;
        const uint32_t h = HashAt(&data_[at]);
        previous_[at % previous_.size()] = head_[h];
        head_[h] = int32_t(at);
    }

    void Longest(size_t at, size_t& bestLength, size_t& bestDistance) const {
        const size_t limit = std::min(kMaxMatch, data_.size() - at);
        int32_t candidate = head_[HashAt(&data_[at])];
        for (int probe = 0; probe < kProbes && candidate >= 0; ++probe) {
            const size_t from = size_t(candidate);
            if (at - from > kWindow - 1) break;
            size_t length = 0;
            while (length < limit && data_[from + length] == data_[at + length]) ++length;
            if (length > bestLength) {
                bestLength = length;
                bestDistance = at - from;
                if (length == limit) break;
            }
            const int32_t next = previous_[from % previous_.size()];
            if (next >= candidate) break;  // the slot was reused by a later place
            candidate = next;
        }
    }

    std::span<const uint8_t> data_;
    std::vector<int32_t> head_;
    std::vector<int32_t> previous_;
};

}  // namespace

uint32_t Adler32(std::span<const uint8_t> data) {
    constexpr uint32_t kBase = 65521;
    // The most bytes summed before the sums can overflow 32 bits.
    constexpr size_t kRun = 5552;
    uint32_t a = 1, b = 0;
    for (size_t at = 0; at < data.size(); at += kRun) {
        const size_t end = std::min(data.size(), at + kRun);
        for (size_t i = at; i < end; ++i) {
            a += data[i];
            b += a;
        }
        a %= kBase;
        b %= kBase;
    }
    return b << 16 | a;
}

std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> data) {
    std::vector<uint8_t> out;
    out.reserve(data.size() / 2 + 64);
    // A 32 KiB window, deflate, the "fast" level; the two bytes make a
    // multiple of 31, as the header check asks.
    out.push_back(0x78);
    out.push_back(0x5E);
    BitWriter bits(out);
    bits.Put(1, 1);  // the last block
    bits.Put(1, 2);  // with the fixed codes
    if (!data.empty()) Matcher(data).Compress(bits);
    bits.Put(Codes().Literal[kEndOfBlock]);
    bits.Flush();
    const uint32_t check = Adler32(data);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(check >> shift));
    return out;
}

}  // namespace tessaron::web
