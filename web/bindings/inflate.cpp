// Canonical Huffman codes decoded by counting codes of each length, as
// RFC 1951 builds them: short, and as fast as the page needs for frames.
#include "inflate.h"

#include <array>

#include "deflate.h"
#include "deflate_format.h"

namespace tessaron::web {

namespace {

// Deflate codes are at most 15 bits long, so Decode gives up after 15 bits; it also bounds the
// index into Huffman::count, since the lengths that Build receives only go up to 15.
constexpr int kMaxCodeBits = 15;
// The symbol table is sized for the largest alphabet, the 288 fixed literal/length symbols, so one
// Huffman type serves the 19-symbol code-length code, the distance code and the literal code.
constexpr int kLiteralLengthCodes = 288;
constexpr int kDistanceCodes = 30;

// Reads bits least significant first, as deflate packs them.
class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> data) : data_(data) {}

    // False when the stream has fewer than `count` bits left.
    bool Take(int count, uint32_t& value) {
        // Refills one byte at a time, and only while fewer than `count` bits are held, so at most
        // count + 7 bits ever sit in the 64-bit buffer.
        while (held_ < count) {
            if (at_ >= data_.size()) return false;
            bits_ |= uint64_t(data_[at_++]) << held_;
            held_ += 8;
        }
        // A count of 0 gives a mask of 0 and a value of 0 without reading any input; Codes relies
        // on this for lengths and distances that have no extra bits.
        value = uint32_t(bits_ & ((uint64_t(1) << count) - 1));
        bits_ >>= count;
        held_ -= count;
        return true;
    }
    // Drops the bits left in the byte being read (before a stored block
    // and the Adler-32).
    void ToByte() {
        // Whole bytes enter 8 bits at a time, so held_ % 8 is what is left of the byte being read.
        // For example, with 13 bits held, the low 5 are dropped and the 8 that make the next whole
        // byte stay.
        bits_ >>= held_ % 8;
        held_ -= held_ % 8;
    }
    // Whole bytes, after ToByte(): those still held come first.
    bool TakeByte(uint8_t& byte) {
        uint32_t value = 0;
        if (!Take(8, value)) return false;
        byte = uint8_t(value);
        return true;
    }

private:
    std::span<const uint8_t> data_;
    size_t at_ = 0;
    uint64_t bits_ = 0;
    int held_ = 0;
};

// A code as the number of codes of each length and the symbols in code
// order.
struct Huffman {
    // count[n] is the number of symbols whose code is n bits long; count[0] counts the symbols
    // that have no code.
    std::array<uint16_t, kMaxCodeBits + 1> count{};
    // Symbols sorted by code length, and by symbol value within one length, which is the canonical
    // order Decode walks.
    std::array<uint16_t, kLiteralLengthCodes> symbol{};
};

enum class CodeShape { Complete, Incomplete, OverSubscribed };

// Kraft check: left starts as one empty code, doubles per bit and loses the codes used. For
// lengths {1,2,2}: 2-1=1, then 2-2=0, so Complete; for {1,1,1}: 2-3=-1, so OverSubscribed.
CodeShape Build(Huffman& code, std::span<const uint8_t> lengths) {
    code.count.fill(0);
    for (uint8_t length : lengths) ++code.count[length];
    // With no code at all, the symbol table is not filled; all counts above 0 are zero, so Decode
    // can never match.
    if (code.count[0] == lengths.size()) return CodeShape::Incomplete;
    int left = 1;
    for (int length = 1; length <= kMaxCodeBits; ++length) {
        left = left * 2 - code.count[length];
        if (left < 0) return CodeShape::OverSubscribed;
    }
    std::array<uint16_t, kMaxCodeBits + 1> offset{};
    // offset[n] is where the symbols of length n begin in `symbol`; filling in rising symbol order
    // keeps each length sorted.
    for (int length = 1; length < kMaxCodeBits; ++length)
        offset[length + 1] = uint16_t(offset[length] + code.count[length]);
    for (size_t symbol = 0; symbol < lengths.size(); ++symbol)
        if (lengths[symbol] != 0) code.symbol[offset[lengths[symbol]]++] = uint16_t(symbol);
    return left > 0 ? CodeShape::Incomplete : CodeShape::Complete;
}

// Only a code of a single symbol (one code of one bit) may leave codes
// unused, as zlib allows.
bool Usable(const Huffman& code, CodeShape shape) {
    // used is 0 or 1 when an incomplete code passes, so an empty distance code (a block of
    // literals only) is accepted too.
    if (shape == CodeShape::Complete) return true;
    if (shape == CodeShape::OverSubscribed) return false;
    int used = 0;
    for (int length = 1; length <= kMaxCodeBits; ++length) used += code.count[length];
    return used == code.count[1] && used <= 1;
}

// The order in which a dynamic block gives the code lengths' own code.
constexpr std::array<uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

class Inflater {
public:
    // window is the farthest back a match may reach, taken from the zlib header.
    Inflater(std::span<const uint8_t> deflateData, std::span<uint8_t> out, uint32_t window)
        : bits_(deflateData), out_(out), window_(window) {}

    // Returns the empty string once the block flagged last has ended, otherwise the first problem
    // met; the output written so far stays in `out`.
    std::string Run() {
        for (bool last = false; !last;) {
            uint32_t final = 0, type = 0;
            if (!bits_.Take(1, final) || !bits_.Take(2, type)) return kCutShort;
            last = final != 0;
            std::string problem = type == 0   ? Stored()
                                  : type == 1 ? Fixed()
                                  : type == 2 ? Dynamic()
                                              : "its compressed data has a block of an unknown kind";
            if (!problem.empty()) return problem;
        }
        return {};
    }

    size_t Written() const { return at_; }
    // ZlibInflate reads the Adler-32 from this same reader, right after the last block.
    BitReader& Bits() { return bits_; }

    static inline const std::string kCutShort = "its compressed data is cut short";

private:
    std::string Stored() {
        bits_.ToByte();
        std::array<uint8_t, 4> header{};
        for (uint8_t& byte : header)
            if (!bits_.TakeByte(byte)) return kCutShort;
        // LEN and NLEN are little-endian, and NLEN must be LEN's ones' complement: a length of 5
        // needs a check of 0xFFFA.
        const uint32_t length = header[0] | header[1] << 8, check = header[2] | header[3] << 8;
        if ((length ^ 0xFFFF) != check) return "its compressed data has a stored block whose length does not check";
        // at_ never passes out_.size(), so the subtraction cannot wrap.
        if (length > out_.size() - at_) return TooMuch();
        for (uint32_t k = 0; k < length; ++k)
            if (!bits_.TakeByte(out_[at_++])) return kCutShort;
        return {};
    }

    std::string Fixed() {
        // Built once, on the first fixed block, from the standard lengths: 8 bits for 0-143, 9 for
        // 144-255, 7 for 256-279 and 8 for 280-287.
        static const std::array<Huffman, 2> codes = [] {
            std::array<uint8_t, kLiteralLengthCodes> lengths{};
            for (int s = 0; s < kLiteralLengthCodes; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
            std::array<uint8_t, kDistanceCodes> distances{};
            distances.fill(5);
            std::array<Huffman, 2> built;
            Build(built[0], lengths);
            Build(built[1], distances);
            return built;
        }();
        return Codes(codes[0], codes[1]);
    }

    std::string Dynamic() {
        uint32_t literals = 0, distances = 0, lengthCodes = 0;
        if (!bits_.Take(5, literals) || !bits_.Take(5, distances) || !bits_.Take(4, lengthCodes)) return kCutShort;
        literals += 257;
        distances += 1;
        lengthCodes += 4;
        // Five bits allow up to 288 literal and 32 distance codes, more than deflate defines.
        if (literals > 286 || distances > kDistanceCodes)
            return "its compressed data declares more codes than deflate has";
        std::array<uint8_t, 19> codeLengthLengths{};
        for (uint32_t k = 0; k < lengthCodes; ++k) {
            uint32_t length = 0;
            if (!bits_.Take(3, length)) return kCutShort;
            codeLengthLengths[kCodeLengthOrder[k]] = uint8_t(length);
        }
        Huffman codeLengthCode;
        // The code-length code must be complete; the looser Usable test applies only to the two
        // codes it describes.
        if (Build(codeLengthCode, codeLengthLengths) != CodeShape::Complete)
            return "its compressed data has a damaged code";
        // One array for both sets of lengths, so a repeat may run from the literal lengths into
        // the distance lengths.
        std::array<uint8_t, 286 + kDistanceCodes> lengths{};
        for (uint32_t k = 0; k < literals + distances;) {
            int symbol = 0;
            if (std::string problem = Decode(codeLengthCode, symbol); !problem.empty()) return problem;
            // Symbol 16 repeats the previous length 3-6 times; 17 and 18 write zeros 3-10 and
            // 11-138 times, which is why `repeated` stays 0 for them.
            if (symbol < 16) {
                lengths[k++] = uint8_t(symbol);
                continue;
            }
            uint8_t repeated = 0;
            uint32_t times = 0;
            if (symbol == 16) {
                if (k == 0) return "its compressed data repeats a code length before the first";
                repeated = lengths[k - 1];
                if (!bits_.Take(2, times)) return kCutShort;
                times += 3;
            } else if (!bits_.Take(symbol == 17 ? 3 : 7, times)) {
                return kCutShort;
            } else {
                times += symbol == 17 ? 3 : 11;
            }
            if (k + times > literals + distances) return "its compressed data repeats code lengths past their end";
            while (times-- > 0) lengths[k++] = repeated;
        }
        // Without a code for symbol 256, nothing could end the block.
        if (lengths[kEndOfBlock] == 0) return "its compressed data has a block that cannot end";
        Huffman literalCode, distanceCode;
        const std::span<const uint8_t> all(lengths);
        if (!Usable(literalCode, Build(literalCode, all.first(literals))) ||
            !Usable(distanceCode, Build(distanceCode, all.subspan(literals, distances))))
            return "its compressed data has a damaged code";
        return Codes(literalCode, distanceCode);
    }

    // Shared by fixed and dynamic blocks: symbols below 256 are bytes, 256 ends the block, and
    // higher ones start a length/distance pair.
    std::string Codes(const Huffman& literalCode, const Huffman& distanceCode) {
        for (;;) {
            int symbol = 0;
            if (std::string problem = Decode(literalCode, symbol); !problem.empty()) return problem;
            if (symbol < 256) {
                if (at_ == out_.size()) return TooMuch();
                out_[at_++] = uint8_t(symbol);
                continue;
            }
            if (symbol == int(kEndOfBlock)) return {};
            symbol -= 257;
            // Symbols 286 and 287 exist in the fixed code but have no length.
            if (symbol >= int(kLengthBase.size())) return "its compressed data has a length code that is not defined";
            uint32_t extra = 0;
            if (!bits_.Take(kLengthExtra[symbol], extra)) return kCutShort;
            const size_t length = kLengthBase[symbol] + extra;
            int distanceSymbol = 0;
            if (std::string problem = Decode(distanceCode, distanceSymbol); !problem.empty()) return problem;
            // Five fixed bits can name distance symbols 30 and 31, which have no distance.
            if (distanceSymbol >= kDistanceCodes) return "its compressed data has a distance code that is not defined";
            if (!bits_.Take(kDistanceExtra[distanceSymbol], extra)) return kCutShort;
            const size_t distance = kDistanceBase[distanceSymbol] + extra;
            if (distance > at_ || distance > window_) return "its compressed data refers back past its start";
            if (length > out_.size() - at_) return TooMuch();
            // Byte by byte: a match may overlap the bytes it makes.
            for (size_t k = 0; k < length; ++k, ++at_) out_[at_] = out_[at_ - distance];
        }
    }

    // Codes are read one bit at a time, most significant bit first. With lengths A:1, B:2, C:2,
    // bit 0 gives A; bits 1,1 give value 3, first 2 and index 1, so symbol[1+1] is C.
    std::string Decode(const Huffman& code, int& symbol) {
        int first = 0, index = 0, value = 0;
        for (int length = 1; length <= kMaxCodeBits; ++length) {
            uint32_t bit = 0;
            if (!bits_.Take(1, bit)) return kCutShort;
            value |= int(bit);
            const int count = code.count[length];
            if (value - first < count) {
                symbol = code.symbol[index + value - first];
                return {};
            }
            index += count;
            first = (first + count) << 1;
            value <<= 1;
        }
        return "its compressed data has a code that is not defined";
    }

    std::string TooMuch() const {
        return "its compressed data makes more than the " + std::to_string(out_.size()) + " bytes expected";
    }

    BitReader bits_;
    std::span<uint8_t> out_;
    size_t at_ = 0;
    uint32_t window_;
};

}  // namespace

std::string ZlibInflate(std::span<const uint8_t> stream, std::span<uint8_t> out, size_t& written) {
    written = 0;
    if (stream.size() < 2) return Inflater::kCutShort;
    const uint8_t method = stream[0], flags = stream[1];
    // The first byte must name method 8 with a window of at most 32 KiB, and both bytes read as
    // one big-endian number must be a multiple of 31: 0x78 0x5E is 30814, which is 31 times 994.
    if ((method & 0x0F) != 8 || (method >> 4) > 7 || (method << 8 | flags) % 31 != 0)
        return "its compressed data does not start with a zlib header";
    if (flags & 0x20) return "its compressed data asks for a preset dictionary";
    // CINFO plus 8 is the window's bit count: CINFO 7 allows distances up to 32768.
    Inflater inflater(stream.subspan(2), out, uint32_t(1) << ((method >> 4) + 8));
    if (std::string problem = inflater.Run(); !problem.empty()) return problem;
    const size_t made = inflater.Written();
    BitReader& bits = inflater.Bits();
    // The Adler-32 starts on a byte boundary and is big-endian, unlike the deflate bits.
    bits.ToByte();
    uint32_t check = 0;
    for (int k = 0; k < 4; ++k) {
        uint8_t byte = 0;
        if (!bits.TakeByte(byte)) return Inflater::kCutShort;
        check = check << 8 | byte;
    }
    // Only the bytes produced are checked, and `written` stays 0 unless every step succeeds.
    if (check != Adler32(out.first(made))) return "its compressed data fails its Adler-32 check";
    written = made;
    return {};
}

}  // namespace tessaron::web
