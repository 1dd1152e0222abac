// The page's deflate and inflate, built natively.  Every stream the deflate
// writes inflates with zlib to the bytes it was given, and pictures with
// runs and repeated rows come out much smaller.  The inflate reads every
// stream zlib writes (stored, fixed and dynamic blocks, at every level and
// strategy) and every stream the deflate writes; damaged streams and
// streams that make more than expected are refused.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "deflate.h"
#include "inflate.h"

namespace {

using Bytes = std::vector<uint8_t>;
using tessaron::web::ZlibInflate;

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

// Few symbols in long runs and repeats: dynamic blocks with long matches.
Bytes Repetitive(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes out;
    while (out.size() < n) {
        const size_t run = 1 + random() % 300;
        const uint8_t value = uint8_t(random() % 5);
        if (random() % 3 == 0 && out.size() > 1000) {
            const size_t from = out.size() - 1 - random() % 1000;
            for (size_t k = 0; k < run && out.size() < n; ++k) out.push_back(out[from + k % (out.size() - from)]);
        } else {
            out.insert(out.end(), std::min(run, n - out.size()), value);
        }
    }
    return out;
}

Bytes ZlibDeflate(const Bytes& data, int level, int strategy, int windowBits = 15) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, strategy), Z_OK);
    Bytes out(deflateBound(&z, data.size()));
    z.next_in = const_cast<Bytes::value_type*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Inflates into a buffer of `room` bytes; `out` keeps what was made.
std::string Inflate(const Bytes& stream, size_t room, Bytes& out) {
    out.assign(room, 0);
    size_t written = 0;
    std::string problem = ZlibInflate(stream, out, written);
    out.resize(written);
    return problem;
}

TEST(PageInflate, ReadsWhatZlibWrites) {
    struct Data {
        std::string name;
        Bytes bytes;
    };
    const std::vector<Data> data = {
        {"empty", {}},
        {"one byte", {7}},
        {"random", Random(200000, 1)},
        {"repetitive", Repetitive(300000, 2)},
        {"a run", Bytes(100000, 0x44)},
        {"more than a stored block holds", Random(70000, 3)},
    };
    struct Way {
        int level, strategy, windowBits;
    };
    const std::vector<Way> ways = {{0, Z_DEFAULT_STRATEGY, 15}, {1, Z_DEFAULT_STRATEGY, 15}, {6, Z_DEFAULT_STRATEGY, 15},
                                   {9, Z_DEFAULT_STRATEGY, 15}, {9, Z_FIXED, 15},            {6, Z_HUFFMAN_ONLY, 15},
                                   {6, Z_RLE, 15},              {9, Z_FILTERED, 9}};
    for (const Data& d : data)
        for (const Way& way : ways) {
            SCOPED_TRACE(d.name + ", level " + std::to_string(way.level) + ", strategy " +
                         std::to_string(way.strategy) + ", window bits " + std::to_string(way.windowBits));
            Bytes out;
            EXPECT_EQ(Inflate(ZlibDeflate(d.bytes, way.level, way.strategy, way.windowBits), d.bytes.size() + 1, out),
                      "");
            EXPECT_TRUE(out == d.bytes);
        }
}

TEST(PageInflate, ReadsWhatThePagesDeflateWrites) {
    for (const Bytes& data : {Random(50000, 4), Repetitive(100000, 5)}) {
        Bytes out;
        EXPECT_EQ(Inflate(tessaron::web::ZlibCompress(data), data.size(), out), "");
        EXPECT_TRUE(out == data);
    }
}

TEST(PageInflate, StopsAtTheRoomGiven) {
    // Every kind of block, one byte short of room: refused, never more
    // written than the room.
    const Bytes data = Repetitive(100000, 6);
    for (int level : {0, 1, 9}) {
        SCOPED_TRACE(level);
        Bytes out;
        const std::string problem = Inflate(ZlibDeflate(data, level, Z_DEFAULT_STRATEGY), data.size() - 1, out);
        EXPECT_NE(problem.find("more than the 99999 bytes expected"), std::string::npos) << problem;
        EXPECT_TRUE(out.empty());
    }
}

TEST(PageInflate, RefusesDamagedStreams) {
    const Bytes data = Repetitive(20000, 7);
    const Bytes good = ZlibDeflate(data, 9, Z_DEFAULT_STRATEGY);
    auto changed = [&](size_t at, uint8_t value) {
        Bytes s = good;
        s[at] = value;
        return s;
    };
    struct Case {
        std::string name;
        Bytes stream;
        std::string words;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, "cut short"},
        {"not deflate", changed(0, 0x79), "zlib header"},
        {"header check fails", changed(1, uint8_t(good[1] + 1)), "zlib header"},
        {"a preset dictionary", {0x78, 0xBB, 0, 0, 0, 0, 0}, "preset dictionary"},
        {"cut in the blocks", Bytes(good.begin(), good.begin() + good.size() / 2), "cut short"},
        {"cut in the Adler-32", Bytes(good.begin(), good.end() - 2), "cut short"},
        {"Adler-32 wrong", changed(good.size() - 1, uint8_t(good.back() ^ 1)), "Adler-32"},
        {"block of kind 3", {0x78, 0x9C, 0x07, 0, 0, 0, 0, 0}, "unknown kind"},
        {"stored length does not check", {0x78, 0x01, 0x01, 0x05, 0x00, 0x00, 0x00}, "does not check"},
        {"a distance before the start", {0x78, 0x9C, 0x03, 0x02, 0x00, 0, 0, 0, 0}, "past its start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        const std::string problem = Inflate(c.stream, data.size(), out);
        EXPECT_NE(problem.find(c.words), std::string::npos) << problem;
        EXPECT_TRUE(out.empty());
    }
}

TEST(PageInflate, RandomDamageNeverPassesUnnoticedOrOverruns) {
    // Flipped bits anywhere give either an error or, rarely, a stream that
    // still checks: never a crash or a write past the room (ASan watches).
    const Bytes data = Repetitive(5000, 8);
    const Bytes good = ZlibDeflate(data, 9, Z_DEFAULT_STRATEGY);
    std::mt19937 random(9);
    for (int round = 0; round < 2000; ++round) {
        Bytes s = good;
        s[random() % s.size()] ^= uint8_t(1 << random() % 8);
        Bytes out;
        if (Inflate(s, data.size(), out).empty()) {
            EXPECT_TRUE(out == data);
        }
    }
}

}  // namespace
