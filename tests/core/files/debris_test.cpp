// The files a killed writer leaves, removed by the next writer into the
// folder; everything that may still be in use is left.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "core/files/debris.h"
#include "support/bytes.h"

namespace tessaron {
namespace {

// The ID of a process that has ended.
pid_t GonePid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A file last written `age` seconds ago.
void PutFile(const std::string& path, time_t age) {
    testing::WriteBytes(path, {1, 2, 3});
    const timespec times[2] = {{::time(nullptr) - age, 0}, {::time(nullptr) - age, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

TEST(Debris, OnlyTheOldFilesOfWritersThatAreGoneAreRemoved) {
    testing::ScratchDir dir;
    const std::string gone = std::to_string(GonePid()), alive = std::to_string(::getppid());
    const struct {
        std::string name;
        time_t age;
        bool removed;
    } cases[] = {
        {".tessaron-" + gone + "-1f", 120, true},
        {".tessaron-" + gone + "-20", 5, false},  // may be a writer in another PID namespace
        {".tessaron-" + alive + "-1f", 120, false},
        {".tessaron-" + std::to_string(::getpid()) + "-1f", 120, false},  // this program's own
        {".tessaron-" + gone + "-xyz", 120, false},
        {".tessaron-" + gone, 120, false},
        {".tessaron-import-" + gone, 120, false},
        {"tessaron-" + gone + "-1f", 120, false},
        {"01a_005.bmp", 120, false},
    };
    for (const auto& c : cases) PutFile(dir.File(c.name), c.age);
    std::filesystem::create_directory(dir.File(".tessaron-" + gone + "-21"));  // only files are removed

    const std::vector<std::string> removed = RemoveDebris(dir.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::filesystem::exists(dir.File(c.name)), !c.removed);
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.File(".tessaron-" + gone + "-21")));
    EXPECT_EQ(removed, std::vector<std::string>{dir.File(".tessaron-" + gone + "-1f")});
    EXPECT_EQ(DebrisRemovedLine(removed[0]), "removed " + removed[0] + ", left by a writer that was stopped");
    EXPECT_TRUE(RemoveDebris(dir.File("missing")).empty());
}

}  // namespace
}  // namespace tessaron
