/*
 * Tests how TFile handles its descriptor: opening a file for archive reading, copying an open
 * TFile, open and close states, and positioned reads. Each test writes a small file in a scratch
 * folder and checks the descriptor directly with fcntl, so the checks show whether a handle really
 * was duplicated, kept open or closed. A copy's descriptor is a different number that shares the
 * file offset with the original's, and the copy closes it when it is destroyed.
 */
#include "core/files/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/bytes.h"

namespace tessaron {
namespace {

using testing::Bytes;
using testing::ScratchDir;

// F_GETFD returns -1 for a descriptor that is not open, so this shows whether a handle was really
// closed.
bool IsOpenDescriptor(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(TFile, ACopySharesThePositionAndOwnsItsDuplicate) {
    ScratchDir dir;
    testing::WriteBytes(dir.File("a"), Bytes{1, 2, 3, 4, 5, 6});
    TFile file;
    ASSERT_TRUE(file.Open(dir.File("a"), OpenMode::ArchiveRead));
    // After Open the original reports Owns as false; only the copy below reports owning its
    // handle.
    EXPECT_FALSE(file.Owns);
    EXPECT_EQ(file.Length(), 6);

    int duplicate = -1;
    {
        TFile copy(file);
        duplicate = copy.Handle;
        EXPECT_TRUE(copy.Owns);
        EXPECT_NE(copy.Handle, file.Handle);
        uint8_t two[2];
        EXPECT_EQ(copy.Read(two, 2), 2);
        EXPECT_EQ(file.Position(), 2);  // a read through either moves both
        EXPECT_TRUE(IsOpenDescriptor(duplicate));
    }
    // The copy's destructor closed only its duplicate: the original descriptor stays open and
    // keeps the offset at 2.
    EXPECT_FALSE(IsOpenDescriptor(duplicate));
    EXPECT_TRUE(file.IsOpen());
    uint8_t rest[8];
    EXPECT_EQ(file.Read(rest, 8), 4);  // fewer at the end of the file
    EXPECT_EQ(rest[0], 3);
    // All six bytes are consumed (two through the copy, four here), so a further read returns 0.
    EXPECT_EQ(file.Read(rest, 8), 0);
    EXPECT_TRUE(file.Close());
}

TEST(TFile, OpenCloseStates) {
    ScratchDir dir;
    TFile file;
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(file.Length(), -1);
    EXPECT_FALSE(file.Open(dir.File("missing"), OpenMode::ArchiveRead));
    EXPECT_EQ(file.Handle, -1);

    testing::WriteBytes(dir.File("a"), Bytes{9});
    ASSERT_TRUE(file.Open(dir.File("a"), OpenMode::ArchiveRead));
    const int handle = file.Handle;
    EXPECT_FALSE(file.Open(dir.File("a"), OpenMode::ArchiveRead));  // already open: unchanged
    EXPECT_EQ(file.Handle, handle);
    // The descriptor is opened close-on-exec, so programs started later do not inherit it.
    EXPECT_EQ(::fcntl(handle, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.Handle, -1);
    EXPECT_FALSE(IsOpenDescriptor(handle));
}

TEST(TFile, PositionedReadsLeaveTheSharedPositionAlone) {
    ScratchDir dir;
    testing::WriteBytes(dir.File("a"), Bytes{1, 2, 3, 4});
    TFile file;
    ASSERT_TRUE(file.Open(dir.File("a"), OpenMode::ArchiveRead));
    uint8_t b[2];
    // The last argument is the offset: reading from 2 gives bytes 3 and 4.
    EXPECT_EQ(file.ReadAt(b, 2, 2), 2);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(file.Position(), 0);
    // From offset 3 only one of the four bytes is left, so the count is 1.
    EXPECT_EQ(file.ReadAt(b, 2, 3), 1);
    file.Close();
}

}  // namespace
}  // namespace tessaron
