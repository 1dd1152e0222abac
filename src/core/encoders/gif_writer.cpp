#include "core/encoders/gif_writer.h"

#include <array>
#include <stdexcept>

#include "core/archive/frame.h"
#include "core/limits.h"
#include "core/picture/palette.h"

namespace tessaron {

namespace {

// The sizes of the LZW step for 8-bit pixels.
constexpr unsigned kMinimumCodeSize = 8;
constexpr uint32_t kClearCode = 1u << kMinimumCodeSize;  // 256
constexpr uint32_t kEndCode = kClearCode + 1;             // 257
constexpr uint32_t kFirstFreeCode = kEndCode + 1;         // 258
// A GIF code has at most 12 bits.  The table is cleared when the next free
// code reaches 4095 rather than 4096, so codes never need a 13th bit.
constexpr uint32_t kLastFreeCode = 4095;
constexpr unsigned kLargestSubBlock = 255;

void PutByte(std::vector<uint8_t>& out, uint8_t byte) { out.push_back(byte); }

void PutWord(std::vector<uint8_t>& out, uint32_t word) {
    out.push_back(uint8_t(word & 0xFF));
    out.push_back(uint8_t(word >> 8 & 0xFF));
}

void PutBytes(std::vector<uint8_t>& out, const char* bytes, size_t length) {
    for (size_t k = 0; k < length; ++k) out.push_back(uint8_t(bytes[k]));
}

// The strings seen so far, each known by its prefix's code and its last
// pixel: an open-addressed table far larger than the 3837 strings a GIF's
// table holds, so probes stay short and clearing it stays cheap.
class StringTable {
public:
    StringTable() { Clear(); }

    void Clear() { slots_.fill(kEmpty); }

    // The code of the string `prefix` + `pixel`, or -1 when it is new.
    int Find(uint32_t prefix, uint8_t pixel) const {
        const uint32_t key = KeyOf(prefix, pixel);
        for (uint32_t at = SlotOf(key);; at = (at + 1) & kSlotMask) {
            if (slots_[at] == kEmpty) return -1;
            if (slots_[at] >> kCodeBits == key) return int(slots_[at] & kCodeMask);
        }
    }

    void Add(uint32_t prefix, uint8_t pixel, uint32_t code) {
        const uint32_t key = KeyOf(prefix, pixel);
        uint32_t at = SlotOf(key);
        while (slots_[at] != kEmpty) at = (at + 1) & kSlotMask;
        slots_[at] = key << kCodeBits | code;
    }

private:
    static constexpr unsigned kCodeBits = 12;
    static constexpr uint32_t kCodeMask = (1u << kCodeBits) - 1;
    static constexpr unsigned kSlotBits = 13;
    static constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
    // No string's key and code make all ones: prefixes stay below 4095.
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;

    // 12 bits of prefix and 8 of pixel: 20 bits, beside the code's 12.
    static uint32_t KeyOf(uint32_t prefix, uint8_t pixel) { return prefix << 8 | pixel; }
    static uint32_t SlotOf(uint32_t key) { return (key * 2654435761u) >> (32 - kSlotBits); }

    std::array<uint32_t, 1u << kSlotBits> slots_;
};

// One picture's image data: the minimum code size, the LZW codes packed
// least significant bit first into sub-blocks of at most 255 bytes, and the
// empty sub-block that ends them.
class LzwWriter {
public:
    explicit LzwWriter(std::vector<uint8_t>& out) : out_(out) {}

    void Write(const FrameImage& picture) {
        PutByte(out_, kMinimumCodeSize);
        StartTable();
        strings_.Clear();
        Put(kClearCode);
        bool first = true;
        uint32_t current = 0;  // the code of the longest string matched so far
        for (uint32_t row = 0; row < picture.Height(); ++row) {
            const uint8_t* line = picture.ScanLine(row);
            for (uint32_t x = 0; x < picture.Width(); ++x) {
                if (first) {
                    current = line[x];
                    first = false;
                } else {
                    current = Extend(current, line[x]);
                }
            }
        }
        Put(current);
        Put(kEndCode);
        Flush();
    }

private:
    void StartTable() {
        nextCode_ = kFirstFreeCode;
        codeBits_ = kMinimumCodeSize + 1;
        widerAt_ = 1u << codeBits_;
    }

    // The string `current` followed by `pixel`: its code when the table
    // knows it; else `current` is written, the new string takes the next
    // free code (or, with none left, the table starts again after a clear
    // code), and the match goes on from `pixel` alone.
    uint32_t Extend(uint32_t current, uint8_t pixel) {
        if (const int known = strings_.Find(current, pixel); known >= 0) return uint32_t(known);
        Put(current);
        if (nextCode_ >= kLastFreeCode) {
            Put(kClearCode);
            StartTable();
            strings_.Clear();
        } else {
            strings_.Add(current, pixel, nextCode_++);
        }
        return pixel;
    }

    // Writes one code in the current width.  The width grows once the next
    // free code no longer fits it, as decoders expect.
    void Put(uint32_t code) {
        bits_ |= code << bitCount_;
        bitCount_ += codeBits_;
        while (bitCount_ >= 8) {
            PutDataByte(uint8_t(bits_ & 0xFF));
            bits_ >>= 8;
            bitCount_ -= 8;
        }
        if (nextCode_ >= widerAt_) widerAt_ = 1u << ++codeBits_;
    }

    void PutDataByte(uint8_t byte) {
        if (blockLength_ == kLargestSubBlock) WriteSubBlock();
        block_[blockLength_++] = byte;
    }

    void WriteSubBlock() {
        PutByte(out_, uint8_t(blockLength_));
        out_.insert(out_.end(), block_.begin(), block_.begin() + blockLength_);
        blockLength_ = 0;
    }

    // The last bits, padded with zeros to a byte, and the terminator.
    void Flush() {
        if (bitCount_ > 0) PutDataByte(uint8_t(bits_ & 0xFF));
        bits_ = 0;
        bitCount_ = 0;
        if (blockLength_ > 0) WriteSubBlock();
        PutByte(out_, 0);
    }

    std::vector<uint8_t>& out_;
    StringTable strings_;
    uint32_t nextCode_ = kFirstFreeCode;
    unsigned codeBits_ = kMinimumCodeSize + 1;
    uint32_t widerAt_ = 1u << (kMinimumCodeSize + 1);
    uint32_t bits_ = 0;  // waiting to fill a byte: fewer than 8 plus one code's 12
    unsigned bitCount_ = 0;
    std::array<uint8_t, kLargestSubBlock> block_{};
    unsigned blockLength_ = 0;
};

// Header and logical screen: 8 bits of colour resolution, the global map
// of 256 colours, the background index, no aspect ratio.
void PutScreen(std::vector<uint8_t>& out, uint32_t width, uint32_t height, const TLogPalette& palette) {
    PutBytes(out, "GIF89a", 6);
    PutWord(out, width);
    PutWord(out, height);
    PutByte(out, uint8_t(0x80 | (8 - 1) << 4 | (kMinimumCodeSize - 1)));
    PutByte(out, BackgroundIndex);
    PutByte(out, 0);
    for (const auto& colour : palette.Entries) {
        PutByte(out, colour.Red);
        PutByte(out, colour.Green);
        PutByte(out, colour.Blue);
    }
}

// The NETSCAPE2.0 application extension with a loop count of 0: for ever.
void PutLoopForever(std::vector<uint8_t>& out) {
    PutBytes(out, "\x21\xFF\x0B" "NETSCAPE2.0" "\x03\x01\x00\x00\x00", 19);
}

// The graphic control extension before each picture: its delay, and with a
// transparent background, disposal to the background so that the picture
// before does not show through.
void PutFrameControl(std::vector<uint8_t>& out, const GifOptions& options) {
    constexpr uint8_t kTransparentFlag = 0x01;
    constexpr uint8_t kDisposeNone = 1 << 2, kDisposeToBackground = 2 << 2;
    constexpr uint8_t kNoTransparentIndex = 0xFF;
    PutBytes(out, "\x21\xF9\x04", 3);
    PutByte(out, options.TransparentBackground ? uint8_t(kDisposeToBackground | kTransparentFlag) : kDisposeNone);
    PutWord(out, options.DelayCentiseconds);
    PutByte(out, options.TransparentBackground ? BackgroundIndex : kNoTransparentIndex);
    PutByte(out, 0);
}

// An image descriptor for the whole screen, without a local map.
void PutImageDescriptor(std::vector<uint8_t>& out, uint32_t width, uint32_t height) {
    PutByte(out, 0x2C);
    PutWord(out, 0);
    PutWord(out, 0);
    PutWord(out, width);
    PutWord(out, height);
    PutByte(out, 0);
}

}  // namespace

std::vector<uint8_t> EncodeGif(uint32_t width, uint32_t height, const std::vector<FrameImage>& pictures,
                               const GifOptions& options) {
    if (width == 0 || height == 0 || width > kMaxGifSide || height > kMaxGifSide)
        throw std::invalid_argument("a GIF is 1 to 65535 pixels a side");
    for (const FrameImage& p : pictures)
        if (p.Width() != width || p.Height() != height)
            throw std::invalid_argument("every picture of a GIF has the size of the GIF");
    std::vector<uint8_t> file;
    PutScreen(file, width, height, *options.Palette);
    PutLoopForever(file);
    LzwWriter lzw(file);
    for (const FrameImage& p : pictures) {
        PutFrameControl(file, options);
        PutImageDescriptor(file, width, height);
        lzw.Write(p);
    }
    PutByte(file, 0x3B);  // the trailer
    return file;
}

}  // namespace tessaron
