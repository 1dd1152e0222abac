// How messages spell counts, sizes, times and lists of names, the same in
// every front end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaron {

// How many names a message lists before it ends with ", ...".
constexpr size_t kNamesShown = 5;

// "1 file", "3 files", "0 frames".
std::string Plural(uint64_t count, const std::string& word);

// The counts beside the frame list, in the viewer and the page alike: the
// blocks of the open archive ("57 object(s)") and the frames listed of the
// chosen block ("12 sprite(s)").
std::string ObjectCountText(uint64_t blocks);
std::string SpriteCountText(uint64_t frames);

// "512 bytes", "1.2 kB", "85.0 MB": sizes in decimal units, as file
// managers show them.
std::string SizeText(uint64_t bytes);

// "0.21 s", "12.3 s", "125 s".
std::string SecondsText(double seconds);

// A file name as `ls` shows it: unchanged when it holds only characters
// that need no quoting, otherwise in single quotes ('a b.png'), a single
// quote itself written '\'' and control characters as $'\n' parts.
std::string QuotedName(const std::string& name);

// "a.png 'b c.png' d.png": names quoted as QuotedName does, separated by
// spaces, so that each can be told from the next; beyond the `most` first,
// only how many more there are ("a.png b.png and 99998 more").
std::string QuotedNames(const std::vector<std::string>& names, size_t most = SIZE_MAX);

}  // namespace tessaron
