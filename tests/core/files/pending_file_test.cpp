// Files written beside their name and put in place later.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/files/errors.h"
#include "core/files/safe_write.h"
#include "support/bytes.h"

namespace tessaron {
namespace {

using testing::Bytes;

size_t EntriesIn(const std::filesystem::path& folder) {
    return size_t(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST(PendingFile, AppearsOnlyWhenCommittedAndIsGoneOtherwise) {
    testing::ScratchDir dir;
    const std::string path = dir.File("a.bmp");
    testing::WriteBytes(path, {1, 2, 3});
    const Bytes header{4, 5}, rows{6, 7, 8};
    const std::span<const uint8_t> pieces[] = {header, rows};
    {
        PendingFile pending(path, pieces);
        EXPECT_EQ(testing::ReadBytes(path), (Bytes{1, 2, 3}));  // the old file stays until Commit
    }
    EXPECT_EQ(testing::ReadBytes(path), (Bytes{1, 2, 3}));  // never committed: nothing changed
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);

    PendingFile pending(path, pieces);
    PendingFile moved = std::move(pending);
    moved.Commit();  // replaces the old file
    EXPECT_EQ(testing::ReadBytes(path), (Bytes{4, 5, 6, 7, 8}));
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);

    PendingFile fresh(dir.File("b.bmp"), pieces);
    fresh.Commit();  // takes a free name
    EXPECT_EQ(testing::ReadBytes(dir.File("b.bmp")), (Bytes{4, 5, 6, 7, 8}));
    EXPECT_EQ(EntriesIn(dir.Path()), 2u);
    EXPECT_EQ(std::filesystem::status(dir.File("b.bmp")).permissions(),
              std::filesystem::status(path).permissions());
}

TEST(PendingFile, AFolderInTheWayIsRefusedAndNothingIsLeftBehind) {
    testing::ScratchDir dir;
    const std::string path = dir.File("in-the-way");
    std::filesystem::create_directories(std::filesystem::path(path) / "inside");
    const Bytes bytes{1};
    const std::span<const uint8_t> pieces[] = {bytes};
    try {
        PendingFile(path, pieces).Commit();
        FAIL() << "a folder in the way was replaced";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Path(), path);
        EXPECT_STREQ(e.what(), ("Cannot create file " + path + ": Is a directory").c_str());
    }
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);  // only the folder
    EXPECT_THROW(PendingFile(dir.File("missing/a.bmp"), pieces), EFCreateError);
}

// A disk whose syncs fail, for files or for folders only, as the test asks.
bool failFolders = false;
int FailingSync(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) == failFolders) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

// A durable write whose sync fails is a failure: before the file is in
// place the old one stays; after it, the message says the new one is there.
TEST(PendingFile, AFailedSyncIsAFailureThatSaysWhetherTheFileWasReplaced) {
    testing::ScratchDir dir;
    const std::string old = dir.File("old.flx"), fresh = dir.File("new.flx");
    const Bytes bytes{4, 5, 6};
    const struct {
        bool folder;
        std::string path;
        std::string message;
        Bytes after;  // what the path holds afterwards; empty: no file
    } cases[] = {
        {false, old, "Stream write error on " + old + ": Input/output error", {1, 2, 3}},
        {false, fresh, "Stream write error on " + fresh + ": Input/output error", {}},
        {true, old,
         "Cannot sync the folder of " + old + ": Input/output error; the new " + old +
             " replaced the old one, but a crash may undo that",
         bytes},
        {true, fresh,
         "Cannot sync the folder of " + fresh + ": Input/output error; " + fresh +
             " was written, but a crash may lose it",
         bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        testing::WriteBytes(old, {1, 2, 3});
        std::filesystem::remove(fresh);
        failFolders = c.folder;
        const SyncCall before = ReplaceSyncForTests(FailingSync);
        std::string message = "no error";
        try {
            WriteFileAtomically(c.path, bytes, Durability::Synced);
        } catch (const EWriteError& e) {
            message = e.what();
        }
        ReplaceSyncForTests(before);
        EXPECT_EQ(message, c.message);
        if (c.after.empty())
            EXPECT_FALSE(std::filesystem::exists(c.path));
        else
            EXPECT_EQ(testing::ReadBytes(c.path), c.after);
        EXPECT_EQ(EntriesIn(dir.Path()), c.after.empty() || c.path == old ? 1u : 2u);  // no temporary file left
    }
    // Ordinary writes do not sync.
    const SyncCall before = ReplaceSyncForTests(FailingSync);
    EXPECT_NO_THROW(WriteFileAtomically(fresh, bytes));
    ReplaceSyncForTests(before);
}

}  // namespace
}  // namespace tessaron
