#include "core/view/thumbnail.h"

#include <algorithm>

#include "core/view/background.h"

namespace tessaron::view {

ThumbnailSize ThumbnailFit(uint32_t width, uint32_t height, uint32_t box) {
    if (width == 0 || height == 0 || box == 0) return {};
    if (width <= box && height <= box) {
        const uint32_t factor = std::min(box / width, box / height);
        return {width * factor, height * factor};
    }
    // The longer side takes the box; the shorter keeps the proportion.  The
    // product fits 64 bits for any 32-bit sides and box.
    const uint32_t longer = std::max(width, height), shorter = std::min(width, height);
    const uint64_t scaled = (uint64_t(shorter) * box + longer / 2) / longer;
    const uint32_t side = uint32_t(std::max<uint64_t>(scaled, 1));
    return width >= height ? ThumbnailSize{box, side} : ThumbnailSize{side, box};
}

namespace {

// The frame's pixels and how each is seen.
struct FrameRows {
    const uint8_t* Top;
    ptrdiff_t Step;
    uint32_t Width, Height;
    const std::array<uint32_t, 256>& Colours;

    const uint8_t* Row(uint32_t y) const { return Top + ptrdiff_t(y) * Step; }
};

// A colour table entry as drawn at thumbnail pixel (x, y): a transparent
// entry shows the checkerboard there.
uint32_t Seen(uint32_t colour, uint32_t x, uint32_t y) {
    return (colour >> 24) == 0 ? CheckerColour(x, y) : (colour | 0xFF000000u);
}

void Magnify(const FrameRows& frame, uint32_t factor, uint32_t* out) {
    const uint32_t width = frame.Width * factor, height = frame.Height * factor;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = frame.Row(y / factor);
        for (uint32_t x = 0; x < width; ++x) *out++ = Seen(frame.Colours[row[x / factor]], x, y);
    }
}

// Thumbnail pixel `at` of `count` covers frame pixels [at * length / count,
// (at + 1) * length / count).  Measured in steps of 1 / count of a frame
// pixel, frame pixel p covers [p * count, (p + 1) * count) and the
// thumbnail pixel [at * length, (at + 1) * length): the overlap is the
// weight, a whole number, and the weights under one thumbnail pixel add up
// to `length`.
struct Cover {
    uint64_t Begin, End;  // in steps
    uint32_t First, Last;  // the frame pixels touched, Last included
    uint64_t Count;
    uint64_t Weight(uint32_t p) const {
        return std::min((p + 1) * Count, End) - std::max(p * Count, Begin);
    }
};

Cover CoverOf(uint32_t at, uint32_t count, uint32_t length) {
    Cover c;
    c.Count = count;
    c.Begin = uint64_t(at) * length;
    c.End = c.Begin + length;
    c.First = uint32_t(c.Begin / count);
    c.Last = uint32_t((c.End - 1) / count);
    return c;
}

// The area-weighted average of the frame under thumbnail pixel (x, y).
uint32_t Average(const FrameRows& frame, const Cover& across, const Cover& down, uint32_t x, uint32_t y) {
    uint64_t red = 0, green = 0, blue = 0;
    for (uint32_t fy = down.First; fy <= down.Last; ++fy) {
        const uint8_t* row = frame.Row(fy);
        uint64_t rowRed = 0, rowGreen = 0, rowBlue = 0;
        for (uint32_t fx = across.First; fx <= across.Last; ++fx) {
            const uint32_t colour = Seen(frame.Colours[row[fx]], x, y);
            const uint64_t w = across.Weight(fx);
            rowRed += w * (colour >> 16 & 0xFF);
            rowGreen += w * (colour >> 8 & 0xFF);
            rowBlue += w * (colour & 0xFF);
        }
        const uint64_t w = down.Weight(fy);
        red += w * rowRed;
        green += w * rowGreen;
        blue += w * rowBlue;
    }
    // The weights add up to Width x Height, at most kMaxFramePixels for a
    // frame that decodes: the sums stay far inside 64 bits.
    const uint64_t total = uint64_t(frame.Width) * frame.Height;
    const auto channel = [total](uint64_t sum) { return uint32_t((sum + total / 2) / total); };
    return 0xFF000000u | channel(red) << 16 | channel(green) << 8 | channel(blue);
}

void Shrink(const FrameRows& frame, ThumbnailSize size, uint32_t* out) {
    for (uint32_t y = 0; y < size.Height; ++y) {
        const Cover down = CoverOf(y, size.Height, frame.Height);
        for (uint32_t x = 0; x < size.Width; ++x)
            *out++ = Average(frame, CoverOf(x, size.Width, frame.Width), down, x, y);
    }
}

}  // namespace

std::vector<uint32_t> MakeThumbnail(const uint8_t* topRow, ptrdiff_t step, uint32_t width, uint32_t height,
                                    const std::array<uint32_t, 256>& colours, uint32_t box) {
    const ThumbnailSize size = ThumbnailFit(width, height, box);
    if (size.Width == 0) return {};
    std::vector<uint32_t> pixels(size_t(size.Width) * size.Height);
    const FrameRows frame{topRow, step, width, height, colours};
    if (size.Width >= width && size.Height >= height)
        Magnify(frame, size.Width / width, pixels.data());
    else
        Shrink(frame, size, pixels.data());
    return pixels;
}

}  // namespace tessaron::view
