/*
 * Maps an image's pixels to indices of an import palette: MapToPalette sizes the picture, then
 * uses MapIndexed for indexed images or MapColours for RGBA ones. Both ask a ColourMatcher, which
 * tries the palette's exact-colour table first and otherwise searches every entry but the
 * background for the least redmean distance. It remembers each searched colour for the rest of
 * that image. Each pixel given a nearest rather than an exact colour adds one to the caller's
 * moved count, which is only ever added to here.
 */
#include "core/import/palette_mapping.h"

#include <array>
#include <unordered_map>

#include "core/archive/frame.h"
#include "core/picture/palette.h"

namespace tessaron::import {
namespace {

// Packs a colour as 0xRRGGBB, the form used by ImportPalette::Colours and the keys of Exact, so
// lookups compare packed values directly.
uint32_t Pack(uint8_t red, uint8_t green, uint8_t blue) { return uint32_t(red) << 16 | uint32_t(green) << 8 | blue; }

// "Redmean": (2 + r/256)·ΔR² + 4·ΔG² + (3 − r/256)·ΔB², r the mean red of
// the two colours, times 512 so that it is exact in integers:
// (1024 + R)·ΔR² + 2048·ΔG² + (1536 − R)·ΔB², R the sum of the two reds.
// At most 5118·255², well within 32 bits.
uint32_t Distance(uint32_t a, uint32_t b) {
    const int r1 = int(a >> 16), g1 = int(a >> 8 & 0xFF), b1 = int(a & 0xFF);
    const int r2 = int(b >> 16), g2 = int(b >> 8 & 0xFF), b2 = int(b & 0xFF);
    const int reds = r1 + r2, dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
    // Example: black against pure red gives reds 0+255 = 255 and dr = -255, so (1024+255)·65025 =
    // 83,166,975, with no green or blue term; 1536 − reds never goes negative, since reds is at
    // most 510.
    return uint32_t((1024 + reds) * dr * dr + 2048 * dg * dg + (1536 - reds) * db * db);
}

uint8_t Nearest(const std::array<uint32_t, 256>& colours, uint32_t colour) {
    uint32_t best = UINT32_MAX;
    uint8_t index = 0;
    for (int k = 0; k < 256; ++k) {
        // The background is never a nearest match, so a drawn pixel never becomes transparent by
        // rounding.
        if (k == BackgroundIndex) continue;
        const uint32_t d = Distance(colour, colours[k]);
        // Strict less-than keeps the first index found at the least distance, so ties go to the
        // lowest index.
        if (d < best) {
            best = d;
            index = uint8_t(k);
        }
    }
    return index;
}

// What a colour becomes in a palette, remembering the colours already
// looked up.
class ColourMatcher {
public:
    explicit ColourMatcher(const ImportPalette& palette) : palette_(palette) {}

    uint8_t Index(uint8_t red, uint8_t green, uint8_t blue, bool& exact) {
        const uint32_t colour = Pack(red, green, blue);
        if (const auto it = palette_.Exact.find(colour); it != palette_.Exact.end()) {
            exact = true;
            return it->second;
        }
        exact = false;
        // emplace inserts only a colour not seen before, so the full search runs once for each
        // distinct colour rather than once for each pixel.
        const auto [it, fresh] = nearest_.emplace(colour, 0);
        if (fresh) it->second = Nearest(palette_.Colours, colour);
        return it->second;
    }

private:
    const ImportPalette& palette_;
    std::unordered_map<uint32_t, uint8_t> nearest_;
};

std::string MapIndexed(const SourceImage& image, const ImportPalette& palette, FrameImage& picture, uint64_t& moved) {
    // What each index of the image becomes, and whether it moves.
    std::array<uint8_t, 256> to{};
    std::array<bool, 256> moves{}, known{};
    ColourMatcher matcher(palette);
    // Only the first 256 entries can be named by a one-byte pixel, so a longer palette is cut off
    // there.
    for (size_t k = 0; k < image.Palette.size() && k < 256; ++k) {
        const auto& [red, green, blue, alpha] = image.Palette[k];
        known[k] = true;
        // A fully transparent entry becomes the background, whatever its colour.
        if (alpha == 0) {
            to[k] = BackgroundIndex;
        } else if (Pack(red, green, blue) == palette.Colours[k]) {
            to[k] = uint8_t(k);
        } else {
            bool exact = false;
            to[k] = matcher.Index(red, green, blue, exact);
            moves[k] = !exact;
        }
    }
    for (uint32_t y = 0; y < image.Height; ++y) {
        const uint8_t* in = image.Pixels.data() + size_t(y) * image.Width;
        uint8_t* out = picture.ScanLine(y);
        for (uint32_t x = 0; x < image.Width; ++x) {
            const uint8_t k = in[x];
            // An index past the image's own palette has no mapping, so the first such pixel ends
            // the mapping with this message.
            if (!known[k])
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " has index " + std::to_string(k) +
                       ", beyond the " + std::to_string(image.Palette.size()) + " colours of its palette";
            out[x] = to[k];
            moved += moves[k];
        }
    }
    return {};
}

void MapColours(const SourceImage& image, const ImportPalette& palette, FrameImage& picture, uint64_t& moved) {
    ColourMatcher matcher(palette);
    const uint8_t* p = image.Pixels.data();
    for (uint32_t y = 0; y < image.Height; ++y) {
        uint8_t* out = picture.ScanLine(y);
        // p steps four bytes a pixel through one buffer with no row padding, so it runs on across
        // rows without being reset.
        for (uint32_t x = 0; x < image.Width; ++x, p += 4) {
            if (p[3] == 0) {
                out[x] = BackgroundIndex;
                continue;
            }
            bool exact = false;
            out[x] = matcher.Index(p[0], p[1], p[2], exact);
            moved += !exact;
        }
    }
}

}  // namespace

ImportPalette::ImportPalette(const TLogPalette& palette) {
    for (int k = 0; k < 256; ++k)
        Colours[k] = Pack(palette.Entries[k].Red, palette.Entries[k].Green, palette.Entries[k].Blue);
    // Filling from 255 down lets each lower index overwrite a higher one that has the same colour,
    // so Exact keeps the lowest.
    for (int k = 255; k >= 0; --k) Exact[Colours[k]] = uint8_t(k);  // the lowest index wins
}

std::string MapToPalette(const SourceImage& image, const ImportPalette& palette, FrameImage& picture,
                         uint64_t& moved) {
    // The picture is sized first because both mappers write through ScanLine rows of the image's
    // size.
    picture.SetSize(image.Width, image.Height);
    if (!image.Indexed) {
        MapColours(image, palette, picture, moved);
        return {};
    }
    return MapIndexed(image, palette, picture, moved);
}

}  // namespace tessaron::import
