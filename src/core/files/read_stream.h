// Files and bytes in memory as streams that a reader takes front to back,
// so that a reader of a large file holds a buffer of it, not all of it.
#pragma once

#include <cstdint>
#include <istream>
#include <span>
#include <streambuf>
#include <vector>

#include "core/files/file.h"

namespace tessaron {

// An open file read from its start through a buffer of 64 KiB.
class FileReadBuffer : public std::streambuf {
public:
    explicit FileReadBuffer(const TFile& file) : file_(file), buffer_(size_t(1) << 16) {}
    // The errno of a read that failed, or 0: a failed read ends the stream
    // as the file's end does, and only this tells the two apart.
    int Error() const { return error_; }

protected:
    int_type underflow() override;

private:
    const TFile& file_;
    std::vector<char> buffer_;
    uint64_t next_ = 0;  // the file's position after what the buffer holds
    int error_ = 0;
};

// Bytes in memory, read in place.
class MemoryReadBuffer : public std::streambuf {
public:
    explicit MemoryReadBuffer(std::span<const uint8_t> bytes) {
        char* start = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
        setg(start, start, start + bytes.size());
    }
};

// A stream and the number of bytes it holds from where it stands, known
// before it is read (a file's length), so that a reader can judge what the
// bytes declare against what they can hold.
struct SizedStream {
    std::istream& Stream;
    uint64_t Size = 0;
};

}  // namespace tessaron
