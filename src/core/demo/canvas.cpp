/*
 * Draws shapes into one FrameImage of palette indices, which starts as all BackgroundIndex and is
 * handed out by Take. Every primitive writes through Set, which drops points outside the picture,
 * so shapes may hang over any edge. Get reads outside points as background, so the edge passes
 * treat the border as empty space.
 */
#include "core/demo/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/archive/frame.h"
#include "core/picture/palette.h"

namespace tessaron::demo {

Canvas::Canvas(uint32_t width, uint32_t height) : picture_(width, height, BackgroundIndex) {}

void Canvas::Set(int x, int y, uint8_t colour) {
    if (x < 0 || y < 0 || uint32_t(x) >= Width() || uint32_t(y) >= Height()) return;
    picture_.At(uint32_t(x), uint32_t(y)) = colour;
}

uint8_t Canvas::Get(int x, int y) const {
    if (x < 0 || y < 0 || uint32_t(x) >= Width() || uint32_t(y) >= Height()) return BackgroundIndex;
    return picture_.At(uint32_t(x), uint32_t(y));
}

bool Canvas::IsEmpty(int x, int y) const { return Get(x, y) == BackgroundIndex; }

void Canvas::FillRect(int x, int y, int w, int h, uint8_t colour) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) Set(i, j, colour);
}

void Canvas::FillEllipse(int cx, int cy, int rx, int ry, uint8_t colour) {
    if (rx <= 0 || ry <= 0) return;
    // A point is inside when dx²·ry² + dy²·rx² ≤ rx²·ry². For rx = ry = 2, the point (1, 1) gives
    // 8 ≤ 16 and is drawn; (2, 1) gives 20 and is not.
    const long rx2 = long(rx) * rx, ry2 = long(ry) * ry;
    for (int dy = -ry; dy <= ry; ++dy)
        for (int dx = -rx; dx <= rx; ++dx)
            if (dx * dx * ry2 + dy * dy * rx2 <= rx2 * ry2) Set(cx + dx, cy + dy, colour);
}

void Canvas::Line(int x0, int y0, int x1, int y1, uint8_t colour) {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // This is Bresenham's error term over both axes, with dy kept negative, so one loop handles
    // every direction and draws both end points.
    int err = dx + dy;
    for (;;) {
        Set(x0, y0, colour);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
}

void Canvas::FillTrapezoid(int y0, int y1, int xs0, int xe0, int xs1, int xe1, uint8_t colour) {
    // rows is at least 1, so y0 == y1 draws one span without dividing by zero. A y1 below y0 draws
    // nothing, and a row where xs passes xe stays empty.
    const int rows = std::max(1, y1 - y0);
    for (int y = y0; y <= y1; ++y) {
        const int t = y - y0;
        const int xs = xs0 + (xs1 - xs0) * t / rows;
        const int xe = xe0 + (xe1 - xe0) * t / rows;
        for (int x = xs; x <= xe; ++x) Set(x, y, colour);
    }
}

void Canvas::ShadeRightEdges(uint8_t from, uint8_t shade) {
    // Scanning left to right, each right neighbour is tested before it can change. With a
    // non-background `from`, the last column always counts as an edge.
    for (uint32_t y = 0; y < Height(); ++y)
        for (uint32_t x = 0; x < Width(); ++x)
            if (picture_.At(x, y) == from && Get(int(x) + 1, int(y)) != from) picture_.At(x, y) = shade;
}

void Canvas::Outline(uint8_t colour) {
    // Neighbours are tested in a copy, so newly painted outline pixels do not count as drawn and
    // the rim stays one pixel wide.
    const FrameImage before = picture_;
    auto drawn = [&](int x, int y) {
        return x >= 0 && y >= 0 && uint32_t(x) < Width() && uint32_t(y) < Height() &&
               before.At(uint32_t(x), uint32_t(y)) != BackgroundIndex;
    };
    for (int y = 0; y < int(Height()); ++y)
        for (int x = 0; x < int(Width()); ++x)
            if (!drawn(x, y) && (drawn(x - 1, y) || drawn(x + 1, y) || drawn(x, y - 1) || drawn(x, y + 1)))
                picture_.At(uint32_t(x), uint32_t(y)) = colour;
}

void Canvas::MirrorHorizontally() {
    for (uint32_t y = 0; y < Height(); ++y) std::reverse(picture_.ScanLine(y), picture_.ScanLine(y) + Width());
}

}  // namespace tessaron::demo
