/*
 * Parses the hexadecimal lists given for blocks and frames into ranges, and answers whether a
 * number falls in any of them. Parse splits at commas and each item at its first dash, so "10-1F"
 * is the range 16 to 31 and "7" the range 7 to 7.
 */
#include "core/export/selection.h"

#include <algorithm>

namespace tessaron::exports {

std::optional<uint32_t> ParseEntryNumber(const std::string& text) {
    std::string digits = text;
    // The prefix goes only when something follows it, so "0x" alone is kept and then fails on the
    // 'x'.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    // At most 8 digits keep the value within 32 bits: FFFFFFFF shifts in whole, and a ninth digit
    // is refused before any shift.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        value = value << 4 | uint32_t(d);
    }
    return value;
}

std::optional<NumberList> NumberList::Parse(const std::string& text, std::string& why) {
    NumberList list;
    list.text_ = text;
    size_t start = 0;
    for (;;) {
        // find gives npos past the last comma; min turns it into the text's end, which also ends
        // the loop below.
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        if (item.empty()) {
            why = text.empty() ? "an empty list" : "an empty item in the list";
            return std::nullopt;
        }
        const size_t dash = item.find('-');
        const std::string firstText = item.substr(0, dash);
        const std::string lastText = dash == std::string::npos ? firstText : item.substr(dash + 1);
        const auto first = ParseEntryNumber(firstText);
        const auto last = ParseEntryNumber(lastText);
        if (!first || !last) {
            // When the first side parses, the fault lies with the text after the dash; an item
            // such as "5-" has an empty side and is worded as a half range.
            const std::string& bad = first ? lastText : firstText;
            if (bad.empty())
                why = "the range " + item + " needs a number on each side";
            else
                why = (bad == text ? "" : "'" + bad + "' is ") + "not a hexadecimal number of at most 8 digits";
            return std::nullopt;
        }
        if (*first > *last) {
            why = "the range " + item + " runs backwards";
            return std::nullopt;
        }
        list.ranges_.push_back({*first, *last});
        if (comma == text.size()) return list;
        start = comma + 1;
    }
}

bool NumberList::Contains(uint32_t number) const {
    for (const Range& r : ranges_)
        if (number >= r.First && number <= r.Last) return true;
    return false;
}

std::optional<uint32_t> NumberList::Single() const {
    if (ranges_.size() != 1 || ranges_[0].First != ranges_[0].Last) return std::nullopt;
    return ranges_[0].First;
}

void NumberList::Add(const NumberList& other) {
    ranges_.insert(ranges_.end(), other.ranges_.begin(), other.ranges_.end());
    text_ += "," + other.text_;
}

}  // namespace tessaron::exports
