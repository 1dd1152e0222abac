/*
 * Lays out a block's frames on one picture and draws them there. ChooseSheetWidth picks a width
 * limit from the frames' total area, PackShelves places each size on shelves under that limit, and
 * ComposeSheet copies pixel rows into a background-filled sheet. ComposeSheet needs the layout
 * from PackShelves and the frames in the same order as the sizes given to it.
 */
#include "core/encoders/sprite_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "core/archive/frame.h"
#include "core/picture/palette.h"

namespace tessaron {

namespace {

// Each frame's area counts one gap to its right and below. For example, two 10 by 10 frames give 2
// * 11 * 11 = 242, whose root rounds up to 16, so the limit is 16.
uint32_t ChooseSheetWidth(const std::vector<SheetRect>& sizes) {
    uint64_t area = 0;
    uint32_t widest = 0;
    for (const SheetRect& r : sizes) {
        area += uint64_t(r.Width + kSheetGap) * (r.Height + kSheetGap);
        widest = std::max(widest, r.Width);
    }
    const auto square = uint32_t(std::ceil(std::sqrt(double(area))));
    return std::max(widest, square);
}

}  // namespace

SheetLayout PackShelves(const std::vector<SheetRect>& sizes) {
    SheetLayout layout;
    const uint32_t limit = ChooseSheetWidth(sizes);
    uint32_t x = 0, shelfTop = 0, shelfHeight = 0;
    for (const SheetRect& size : sizes) {
        // A new shelf starts only when the shelf already holds a frame, so a shelf is never left
        // empty. With the limit of 16, a second 10-wide frame needs 10 + 1 + 10 = 21, so it goes
        // down to y = 11.
        if (x > 0 && uint64_t(x) + kSheetGap + size.Width > limit) {
            shelfTop += shelfHeight + kSheetGap;
            x = 0;
            shelfHeight = 0;
        }
        // The gap goes only between neighbours, never before a shelf's first frame.
        if (x > 0) x += kSheetGap;
        layout.Rects.push_back(SheetRect{x, shelfTop, size.Width, size.Height});
        x += size.Width;
        shelfHeight = std::max(shelfHeight, size.Height);
        layout.Width = std::max(layout.Width, x);
        layout.Height = std::max(layout.Height, shelfTop + shelfHeight);
    }
    return layout;
}

FrameImage ComposeSheet(const SheetLayout& layout, const std::vector<const FrameImage*>& frames) {
    if (frames.size() != layout.Rects.size()) throw std::invalid_argument("one picture per rectangle");
    FrameImage sheet(layout.Width, layout.Height, BackgroundIndex);
    for (size_t i = 0; i < frames.size(); ++i) {
        const SheetRect& r = layout.Rects[i];
        const FrameImage& f = *frames[i];
        if (f.Width() != r.Width || f.Height() != r.Height)
            throw std::invalid_argument("picture does not fit its rectangle");
        for (uint32_t row = 0; row < f.Height() && f.Width() > 0; ++row)
            std::memcpy(sheet.ScanLine(r.Y + row) + r.X, f.ScanLine(row), f.Width());
    }
    return sheet;
}

}  // namespace tessaron
