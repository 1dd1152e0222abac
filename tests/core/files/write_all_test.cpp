/*
 * Tests WriteAll, which writes one span or a list of spans to a descriptor and returns false with
 * errno set when the write fails. One test checks that many pieces arrive in order; the other uses
 * /dev/full to check the failure path.
 */
#include "core/files/write_all.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.h"

namespace tessaron {
namespace {

using testing::Bytes;
using testing::ScratchDir;

int CreateFile(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); }

// More pieces than one call of the system takes, empty ones among them:
// every byte arrives, in order.
TEST(WriteAll, ManyPiecesArriveWholeAndInOrder) {
    std::vector<Bytes> pieces;
    Bytes expected;
    for (int i = 0; i < 200; ++i) {
        // Every seventh piece (i = 0, 7, 14 and so on) is empty; the rest hold i*13%300 bytes of
        // value i, so i = 25 gives 325 % 300 = 25 bytes.
        Bytes piece(size_t(i % 7 == 0 ? 0 : i * 13 % 300), uint8_t(i));
        expected.insert(expected.end(), piece.begin(), piece.end());
        pieces.push_back(std::move(piece));
    }
    std::vector<std::span<const uint8_t>> views(pieces.begin(), pieces.end());
    ScratchDir dir;
    const int fd = CreateFile(dir.File("pieces"));
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(WriteAll(fd, views));
    ::close(fd);
    EXPECT_EQ(testing::ReadBytes(dir.File("pieces")), expected);
}

TEST(WriteAll, AFullDiskFailsWithItsReason) {
    // Every write to /dev/full fails with ENOSPC.
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0) GTEST_SKIP() << "no /dev/full";
    const Bytes bytes(100, 1);
    // errno is cleared first so the check below sees what WriteAll left there, not an older value.
    errno = 0;
    EXPECT_FALSE(WriteAll(fd, bytes));
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);
}

}  // namespace
}  // namespace tessaron
