/*
 * Refills FileReadBuffer with positioned reads from next_, so the file's shared position never
 * moves. A failed read stores errno in error_ and ends the stream as the file's end does.
 */
#include "core/files/read_stream.h"

#include <cerrno>

namespace tessaron {

FileReadBuffer::int_type FileReadBuffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const int64_t got = file_.ReadAt(buffer_.data(), buffer_.size(), next_);
    if (got < 0) error_ = errno;
    if (got <= 0) return traits_type::eof();
    next_ += uint64_t(got);
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(*gptr());
}

}  // namespace tessaron
