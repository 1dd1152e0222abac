// Writing a whole buffer to an open descriptor: the one loop that goes on
// after a write cut short or interrupted by a signal.  Files are put in
// place by safe_write.h, which writes through this.
#pragma once

#include <cstdint>
#include <span>

namespace tessaron {

// Writes every byte, again and again until done; false when a write fails,
// errno telling why (EIO when the system wrote nothing and gave no reason).
bool WriteAll(int fd, std::span<const uint8_t> bytes);
// The same for pieces written one after the other, with as few calls as the
// system allows (one for a header and its pixel rows).
bool WriteAll(int fd, std::span<const std::span<const uint8_t>> pieces);
// The same at a place in a file, leaving the descriptor's offset alone
// (for a scratch file written and read at once).
bool WriteAllAt(int fd, std::span<const uint8_t> bytes, uint64_t offset);

}  // namespace tessaron
