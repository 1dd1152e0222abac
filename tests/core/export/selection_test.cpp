// Lists of hexadecimal numbers and ranges, as --block and --frame take them.
#include <gtest/gtest.h>

#include "core/export/selection.h"

namespace tessaron::testing {
namespace {

using exports::NumberList;

// ParseEntryNumber takes an optional 0x or 0X prefix and digits in either case. It allows at most
// 8 digits, leading zeros included, so "00001000" is taken and "100000000" refused. An empty
// string, a bare prefix, a sign or a space gives nullopt.
TEST(Selection, HexadecimalNumbers) {
    struct Case {
        const char* text;
        std::optional<uint32_t> value;
    };
    const Case cases[] = {
        {"0", 0u},          {"1a", 0x1Au},   {"1A", 0x1Au},  {"0x1A", 0x1Au}, {"0X1a", 0x1Au},
        {"FFFFFFFF", 0xFFFFFFFFu}, {"00001000", 0x1000u}, {"0x00000010", 0x10u}, {"", std::nullopt},
        {"0x", std::nullopt}, {"100000000", std::nullopt}, {"-1", std::nullopt}, {"1g", std::nullopt},
        {" 1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(exports::ParseEntryNumber(c.text), c.value) << c.text;
}

// Ranges hold both ends, so "5-5" holds just 5, and "0-FFFFFFFF" reaches the top value without
// wrapping. Order and overlap change nothing about which numbers are held.
TEST(Selection, ListsTakeTheirNumbersAndNoOthers) {
    struct Case {
        const char* text;
        std::vector<uint32_t> taken, left;
    };
    const Case cases[] = {
        {"1A", {0x1A}, {0x19, 0x1B, 0x1A0, 0}},
        {"1,3,10-1F", {1, 3, 0x10, 0x15, 0x1F}, {0, 2, 4, 0xF, 0x20}},
        {"0x10-0x1f", {0x10, 0x1F}, {0xF, 0x20}},
        {"5-5", {5}, {4, 6}},
        {"3,1", {1, 3}, {2}},             // any order
        {"0-3,2-5", {0, 3, 5}, {6}},       // overlapping ranges
        {"0-FFFFFFFF", {0, 0xFFFFFFFF}, {}},
        {"FFFFFFFF", {0xFFFFFFFF}, {0xFFFFFFFE, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        const auto list = NumberList::Parse(c.text, why);
        ASSERT_TRUE(list) << why;
        // Text gives the list back exactly as typed, so "3,1" stays "3,1" and is not sorted or
        // merged.
        EXPECT_EQ(list->Text(), c.text);
        for (uint32_t n : c.taken) EXPECT_TRUE(list->Contains(n)) << n;
        for (uint32_t n : c.left) EXPECT_FALSE(list->Contains(n)) << n;
    }
}

// A bad number that is the whole list gets the bare reason. Inside a longer list or range, the bad
// part is quoted. "1-2-3" splits at its first dash and quotes '2-3'. Spaces are never trimmed, so
// "1 ,2" fails on '1 '.
TEST(Selection, WrongListsSayWhy) {
    struct Case {
        const char* text;
        const char* why;
    };
    const Case cases[] = {
        {"", "an empty list"},
        {",", "an empty item in the list"},
        {"1,", "an empty item in the list"},
        {"1,,2", "an empty item in the list"},
        {"zz", "not a hexadecimal number of at most 8 digits"},
        {"1,zz", "'zz' is not a hexadecimal number of at most 8 digits"},
        {"1-zz", "'zz' is not a hexadecimal number of at most 8 digits"},
        {"100000000", "not a hexadecimal number of at most 8 digits"},
        {"-3", "the range -3 needs a number on each side"},
        {"3-", "the range 3- needs a number on each side"},
        {"1-2-3", "'2-3' is not a hexadecimal number of at most 8 digits"},
        {"1F-10", "the range 1F-10 runs backwards"},
        {"1 ,2", "'1 ' is not a hexadecimal number of at most 8 digits"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(NumberList::Parse(c.text, why)) << c.text;
        EXPECT_EQ(why, c.why) << c.text;
    }
}

// A Selection with no lists takes every block and frame, up to 0xFFFFFFFF.
TEST(Selection, TakesBlocksAndFramesByTheirLists) {
    std::string why;
    exports::Selection all;
    EXPECT_TRUE(all.TakesBlock(0) && all.TakesBlock(0xFFFFFFFF) && all.TakesFrame(0) && all.TakesFrame(0xFFFF));

    exports::Selection some;
    some.Blocks = NumberList::Parse("1,3", why);
    some.Frames = NumberList::Parse("0-3", why);
    // A list given again adds to the first.
    some.Blocks->Add(*NumberList::Parse("10-1F", why));
    EXPECT_EQ(some.Blocks->Text(), "1,3,10-1F");
    for (uint32_t entry : {1u, 3u, 0x10u, 0x1Fu}) EXPECT_TRUE(some.TakesBlock(entry)) << entry;
    for (uint32_t entry : {0u, 2u, 0xFu, 0x20u}) EXPECT_FALSE(some.TakesBlock(entry)) << entry;
    EXPECT_TRUE(some.TakesFrame(0) && some.TakesFrame(3));
    EXPECT_FALSE(some.TakesFrame(4));
    // Single gives a value only for a list naming exactly one number, whether written "0x1A" or
    // "1A-1A"; "1,3,10-1F" gives nullopt.
    EXPECT_EQ(some.Blocks->Single(), std::nullopt);
    EXPECT_EQ(NumberList::Parse("0x1A", why)->Single(), 0x1Au);
    EXPECT_EQ(NumberList::Parse("1A-1A", why)->Single(), 0x1Au);
}

}  // namespace
}  // namespace tessaron::testing
