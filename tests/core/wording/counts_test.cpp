// Counts, sizes, times and file names as every message spells them.
#include "core/wording/counts.h"

#include <gtest/gtest.h>

namespace tessaron {
namespace {

// Plural writes the count in digits and adds "s" to the noun unless the count is exactly one, so
// zero takes the plural.
TEST(Counts, PluralsSizesAndTimes) {
    EXPECT_EQ(Plural(0, "frame"), "0 frames");
    EXPECT_EQ(Plural(1, "frame"), "1 frame");
    EXPECT_EQ(Plural(2, "file"), "2 files");

    struct Size { uint64_t bytes; const char* text; };
    // Below 1000 the size stays in bytes. From 1000 up it goes in steps of 1000 with one decimal.
    // 999949 bytes is 999.949 kB, shown as 999.9 kB, but 999950 would round to 1000.0 kB and is
    // shown as 1.0 MB instead. Past TB no larger unit is used, so 85e15 bytes reads 85000.0 TB.
    for (const Size& c : {Size{0, "0 bytes"}, Size{1, "1 byte"}, Size{999, "999 bytes"}, Size{1000, "1.0 kB"},
                          Size{1234567, "1.2 MB"}, Size{999949, "999.9 kB"}, Size{999950, "1.0 MB"},
                          Size{85000000000000000ull, "85000.0 TB"}})
        EXPECT_EQ(SizeText(c.bytes), c.text) << c.bytes;

    // Fewer decimals as the time grows: two for 0.214, one for 12.34, none for 125.4.
    EXPECT_EQ(SecondsText(0.214), "0.21 s");
    EXPECT_EQ(SecondsText(12.34), "12.3 s");
    EXPECT_EQ(SecondsText(125.4), "125 s");
}

// What `ls --quoting-style=shell-escape` (the default on a terminal)
// shows for the same names.
TEST(Counts, FileNamesAreQuotedAsLsQuotesThem) {
    struct Case { const char* name; const char* shown; };
    const Case cases[] = {
        {"01a_005.png", "01a_005.png"},
        {"a b.png", "'a b.png'"},
        {"it's", "\"it's\""},
        {"both'\"", "'both'\\''\"'"},
        {"nl\nx", "'nl'$'\\n''x'"},
        {"a$b", "'a$b'"},
        {"x=y", "'x=y'"},
        {"#a", "'#a'"},
        {"a#b", "a#b"},
        {"~a", "'~a'"},
        {"a~", "a~"},
        {"a{b", "a{b"},
        {"\xc3\xa9.png", "\xc3\xa9.png"},
        {"", "''"},
    };
    for (const Case& c : cases) EXPECT_EQ(QuotedName(c.name), c.shown) << c.name;
    EXPECT_EQ(QuotedNames({"a.png", "b c.png", "d.png"}), "a.png 'b c.png' d.png");
    EXPECT_EQ(QuotedNames({}), "");
    // With a limit of 2, only the first two names are quoted and the rest are counted in an "and N
    // more" tail. When the names fit within the limit, as at the next line, no tail is added.
    EXPECT_EQ(QuotedNames({"a.png", "b c.png", "d.png"}, 2), "a.png 'b c.png' and 1 more");
    EXPECT_EQ(QuotedNames({"a.png", "b.png"}, 2), "a.png b.png");
}

}  // namespace
}  // namespace tessaron
