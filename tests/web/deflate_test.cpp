// The page's deflate, built natively: every stream it writes inflates with
// zlib to the bytes it was given, and pictures with runs and repeated rows
// come out much smaller.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "deflate.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Inflated(const Bytes& stream, size_t expected) {
    Bytes out(expected + 1);
    uLongf length = out.size();
    const int status = uncompress(out.data(), &length, stream.data(), stream.size());
    EXPECT_EQ(status, Z_OK);
    out.resize(length);
    return out;
}

Bytes Random(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes out(n);
    for (uint8_t& b : out) b = uint8_t(random());
    return out;
}

// Rows of a sprite: background with a few coloured spans, rows repeating.
Bytes SpriteRows(size_t width, size_t height) {
    Bytes out;
    for (size_t y = 0; y < height; ++y) {
        out.push_back(0);  // the row's filter byte
        for (size_t x = 0; x < width; ++x) out.push_back(x > width / 3 && x < width / 2 + y % 7 ? uint8_t(0x21 + y % 3) : 0x44);
    }
    return out;
}

struct Case {
    std::string name;
    Bytes data;
};

TEST(PageDeflate, EveryStreamInflatesToItsBytes) {
    Bytes farMatches = Random(40000, 1);
    farMatches.insert(farMatches.end(), farMatches.begin(), farMatches.begin() + 30000);  // 40,000 back: beyond the window
    Bytes nearWindow = Random(32767, 2);
    nearWindow.insert(nearWindow.end(), nearWindow.begin(), nearWindow.begin() + 500);  // exactly 32,767 back
    const std::vector<Case> cases = {
        {"empty", {}},
        {"one byte", {0x44}},
        {"two bytes", {1, 2}},
        {"a run", Bytes(100000, 0x44)},
        {"random", Random(100000, 3)},
        {"sprite rows", SpriteRows(640, 480)},
        {"far matches", farMatches},
        {"a match at the window's edge", nearWindow},
        {"every byte value", [] { Bytes b; for (int i = 0; i < 256 * 4; ++i) b.push_back(uint8_t(i)); return b; }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes stream = tessaron::web::ZlibCompress(c.data);
        EXPECT_EQ(Inflated(stream, c.data.size()), c.data);
    }
}

TEST(PageDeflate, PicturesShrink) {
    const Bytes rows = SpriteRows(256, 256);
    EXPECT_LT(tessaron::web::ZlibCompress(rows).size(), rows.size() / 10);
    EXPECT_LT(tessaron::web::ZlibCompress(Bytes(65536, 0)).size(), 1000u);
}

}  // namespace
