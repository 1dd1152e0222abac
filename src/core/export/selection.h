// Which blocks and frames an export takes, by entry and frame numbers, as
// tessaron-export's --block and --frame give them: hexadecimal numbers and
// ranges separated by commas, such as "1,3,10-1F" ("0x" may stand before
// any number).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessaron::exports {

// Parses a hexadecimal number such as 1A, 1a or 0x1A (at most 8 digits).
std::optional<uint32_t> ParseEntryNumber(const std::string& text);

// A list of numbers and ranges.
class NumberList {
public:
    // The list `text` gives, or why it gives none (in `why`).
    static std::optional<NumberList> Parse(const std::string& text, std::string& why);

    bool Contains(uint32_t number) const;
    // The number, when the list names one number alone.
    std::optional<uint32_t> Single() const;
    // Takes the numbers of `other` too (an option given twice).
    void Add(const NumberList& other);
    // The list as the user wrote it, for messages.
    const std::string& Text() const { return text_; }

    struct Range {
        uint32_t First = 0, Last = 0;
    };
    // The numbers and ranges in the order given; a number is a range of one.
    const std::vector<Range>& Ranges() const { return ranges_; }

private:
    std::vector<Range> ranges_;
    std::string text_;
};

// Blocks by their entry numbers, and frames within them by frame number;
// without a list, every one.
struct Selection {
    std::optional<NumberList> Blocks;
    std::optional<NumberList> Frames;

    bool TakesBlock(uint32_t entry) const { return !Blocks || Blocks->Contains(entry); }
    bool TakesFrame(uint32_t frame) const { return !Frames || Frames->Contains(frame); }
};

}  // namespace tessaron::exports
