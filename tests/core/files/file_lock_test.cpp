// The writer's lock on a file it reads and then replaces, and the check
// that a pending file replaces only the file its writer read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "core/files/errors.h"
#include "core/files/file_lock.h"
#include "core/files/safe_write.h"
#include "support/bytes.h"

namespace tessaron {
namespace {

using testing::Bytes;
using Outcome = WriterLock::Outcome;

const auto kNeverWait = [](bool) { return false; };

TEST(WriterLock, OnlyARegularFileIsLocked) {
    testing::ScratchDir dir;
    testing::WriteBytes(dir.File("file"), {1});
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);  // opening it must not wait for a writer
    std::filesystem::create_directory(dir.File("folder"));
    const struct {
        std::string path;
        Outcome outcome;
    } cases[] = {{dir.File("file"), Outcome::Locked},
                 {dir.File("missing"), Outcome::NotAFile},
                 {dir.File("fifo"), Outcome::NotAFile},
                 {dir.File("folder"), Outcome::NotAFile},
                 {"/dev/null", Outcome::NotAFile}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const WriterLock lock = WriterLock::Take(c.path, kNeverWait);
        EXPECT_EQ(lock.Result(), c.outcome);
        EXPECT_EQ(lock.Identity().has_value(), c.outcome == Outcome::Locked);
    }
}

TEST(WriterLock, ASecondWriterThatDoesNotWaitIsBusyUntilTheFirstLetsGo) {
    testing::ScratchDir dir;
    const std::string path = dir.File("archive");
    testing::WriteBytes(path, {1, 2});
    std::optional<WriterLock> first = WriterLock::Take(path, kNeverWait);
    ASSERT_EQ(first->Result(), Outcome::Locked);
    int asked = 0;
    const WriterLock second = WriterLock::Take(path, [&](bool isFirst) {
        EXPECT_TRUE(isFirst);
        ++asked;
        return false;
    });
    EXPECT_EQ(second.Result(), Outcome::Busy);
    EXPECT_EQ(asked, 1);
    first.reset();
    EXPECT_EQ(WriterLock::Take(path, kNeverWait).Result(), Outcome::Locked);
}

// The first writer replaces the file while the second waits: the second
// then holds the lock on the new file, and knows it as the one to replace.
TEST(WriterLock, AWriterThatWaitedLocksTheFileThatReplacedTheOneItWaitedFor) {
    testing::ScratchDir dir;
    const std::string path = dir.File("archive");
    testing::WriteBytes(path, {1, 2});
    std::optional<WriterLock> first = WriterLock::Take(path, kNeverWait);
    ASSERT_EQ(first->Result(), Outcome::Locked);
    std::atomic<bool> waiting{false};
    std::optional<WriterLock> second;
    std::thread waiter([&] {
        second = WriterLock::Take(path, [&](bool) {
            waiting = true;
            return true;
        });
    });
    while (!waiting) std::this_thread::yield();
    const Bytes newer{3, 4, 5};
    WriteFileAtomically(path, newer);
    first.reset();
    waiter.join();
    ASSERT_EQ(second->Result(), Outcome::Locked);
    EXPECT_EQ(second->Identity(), IdentityAt(path));
    EXPECT_EQ(second->Identity()->Size, 3u);
}

// A pending file that may replace only the file its writer read: another
// file put there, the file written to or removed meanwhile are each left
// as they are, with nothing of the pending file left behind.
TEST(PendingFile, ReplacesOnlyTheFileItsWriterRead) {
    const struct {
        const char* name;
        void (*meanwhile)(const std::string& path);
        bool replaced;
    } cases[] = {
        {"nothing happened", [](const std::string&) {}, true},
        {"another file put in place", [](const std::string& p) { WriteFileAtomically(p, Bytes{9, 9}); }, false},
        {"written to", [](const std::string& p) { testing::WriteBytes(p, {7, 7, 7}); }, false},
        {"removed", [](const std::string& p) { std::filesystem::remove(p); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScratchDir dir;
        const std::string path = dir.File("archive");
        testing::WriteBytes(path, {1, 2});
        const std::optional<FileIdentity> read = IdentityAt(path);
        ASSERT_TRUE(read);
        const Bytes mine{5, 6, 7, 8};
        const std::span<const uint8_t> pieces[] = {mine};
        PendingFile pending(path, pieces);
        pending.ReplaceOnly(*read);
        // Another program at work, a little later (a new mtime even on a
        // coarse clock).
        ::usleep(20000);
        c.meanwhile(path);
        const std::optional<Bytes> before =
            std::filesystem::exists(path) ? std::optional(testing::ReadBytes(path)) : std::nullopt;
        if (c.replaced) {
            pending.Commit();
            EXPECT_EQ(testing::ReadBytes(path), mine);
        } else {
            try {
                pending.Commit();
                ADD_FAILURE() << "replaced a file another program had changed";
            } catch (const EFCreateError& e) {
                EXPECT_EQ(e.Why().Kind, FaultKind::ChangedByOther);
                EXPECT_EQ(std::string(e.what()),
                          "Cannot replace file " + path + ": another program changed it after this one read it");
            }
            EXPECT_EQ(std::filesystem::exists(path), before.has_value());
            if (before) {
                EXPECT_EQ(testing::ReadBytes(path), *before);
            }
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), before || c.replaced ? 1 : 0);
    }
}

}  // namespace
}  // namespace tessaron
