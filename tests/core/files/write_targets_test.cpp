// Whatever is at the path a program writes: every writer (an exported
// frame, a sheet, a GIF, a palette, the import's OUT new and in place, the
// demo archive) against every kind of target, checking the bytes that
// arrive, what remains at the path, its mode, and the message.
#include <fcntl.h>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/child_process.h"
#include "support/limited_child.h"

namespace tessaron::testing {
namespace {

namespace fs = std::filesystem;

// The scratch folder every run works in: the archive, a folder of one
// edited frame for the import, and the folder written into.
struct Scene {
    ScratchDir dir;
    std::string Archive = dir.File("archive.flx");
    std::string Frames = dir.File("frames");
    std::string Out = dir.File("out");

    Scene() {
        fs::copy_file(TESSARON_DEMO_ARCHIVE, Archive);
        fs::create_directory(Out);
        fs::create_directory(Frames);
        // Frame 001-001's record stored as frame 001-000: an edit the import must write.
        const ProgramRun raw = RunProgram(TESSARON_EXPORT_PROGRAM, {"-q", "--raw", "--block", "1", "--frame", "1",
                                                                    Archive, Frames});
        EXPECT_EQ(raw.Status, 0) << raw.Err;
        fs::rename(Frames + "/001_001.res", Frames + "/001_000.res");
    }
};

struct Writer {
    const char* name;
    const char* file;         // the file it writes, inside the out folder
    bool writesOneFile;       // so "-" means standard output
    bool inPlace;             // the file written is also the archive read
    std::vector<std::string> (*command)(const Scene& s, const std::string& target);
};

const Writer kWriters[] = {
    {"export frame", "001_000.bmp", false, false,
     [](const Scene& s, const std::string&) -> std::vector<std::string> {
         return {TESSARON_EXPORT_PROGRAM, "-q", "--block", "1", "--frame", "0", s.Archive, s.Out};
     }},
    {"sheet", "001.png", false, false,
     [](const Scene& s, const std::string&) -> std::vector<std::string> {
         return {TESSARON_EXPORT_PROGRAM, "-q", "--sheet", "--block", "1", s.Archive, s.Out};
     }},
    {"gif", "001.gif", false, false,
     [](const Scene& s, const std::string&) -> std::vector<std::string> {
         return {TESSARON_EXPORT_PROGRAM, "-q", "--format", "gif", "--block", "1", s.Archive, s.Out};
     }},
    {"palette", "target", true, false,
     [](const Scene&, const std::string& target) -> std::vector<std::string> {
         return {TESSARON_EXPORT_PROGRAM, "--write-palette", target};
     }},
    {"import new", "target", true, false,
     [](const Scene& s, const std::string& target) -> std::vector<std::string> {
         return {TESSARON_IMPORT_PROGRAM, "-q", s.Archive, s.Frames, target};
     }},
    {"import in place", "target", false, true,
     [](const Scene& s, const std::string& target) -> std::vector<std::string> {
         return {TESSARON_IMPORT_PROGRAM, "-q", target, s.Frames, target};
     }},
    {"demo", "target", true, false,
     [](const Scene&, const std::string& target) -> std::vector<std::string> {
         return {TESSARON_MAKE_DEMO_PROGRAM, target};
     }},
};

enum class Remains { RegularFile, Symlink, Fifo, CharacterDevice, Folder };

struct TargetKind {
    const char* name;
    // Makes the target at `path` (`old` is what an existing file holds) and
    // returns the path given to the writer.
    std::string (*prepare)(const std::string& path, const Bytes& old);
    bool readsBack;            // the path's file (or its link's target) holds the new bytes after
    Remains remains;
    int status;
    const char* message;       // in stderr when the writer fails
    bool existingFile;         // a file is there (the in-place import starts from it): its mode must stay
};

constexpr mode_t kOddMode = 0640;

std::string RegularFile(const std::string& path, const Bytes& old) {
    WriteBytes(path, old);
    ::chmod(path.c_str(), kOddMode);
    fs::create_hard_link(path, path + ".hardlink");
    return path;
}

std::string LinkToFile(const std::string& path, const Bytes& old) {
    const std::string real = path + ".real";
    WriteBytes(real, old);
    ::chmod(real.c_str(), kOddMode);
    fs::create_symlink(fs::path(real).filename(), path);
    return path;
}

std::string DanglingLink(const std::string& path, const Bytes&) {
    fs::create_symlink(fs::path(path + ".real").filename(), path);
    return path;
}

std::string Fifo(const std::string& path, const Bytes&) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
    return path;
}

// Device nodes made in the test's own folder (root only, as in CI): one
// that takes everything (as /dev/null) and one that is always full.
std::string NullDevice(const std::string& path, const Bytes&) {
    EXPECT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << "mknod needs root: " << std::strerror(errno);
    return path;
}

std::string FullDevice(const std::string& path, const Bytes&) {
    EXPECT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0) << "mknod needs root: " << std::strerror(errno);
    return path;
}

std::string Folder(const std::string& path, const Bytes&) {
    fs::create_directories(fs::path(path) / "inside");
    return path;
}

std::string ReadOnlyFolder(const std::string& path, const Bytes& old) {
    WriteBytes(path, old);
    ::chmod(path.c_str(), kOddMode);
    return path;  // the folder is made read-only once handed to the ordinary user
}

std::string StandardOutput(const std::string&, const Bytes&) { return "-"; }

const TargetKind kKinds[] = {
    {"regular file", RegularFile, true, Remains::RegularFile, 0, nullptr, true},
    {"symlink to a file", LinkToFile, true, Remains::Symlink, 0, nullptr, true},
    {"dangling symlink", DanglingLink, true, Remains::Symlink, 0, nullptr, false},
    {"fifo", Fifo, false, Remains::Fifo, 0, nullptr, false},
    {"null device", NullDevice, false, Remains::CharacterDevice, 0, nullptr, false},
    {"full device", FullDevice, false, Remains::CharacterDevice, 1, "No space left on device", false},
    {"-", StandardOutput, false, Remains::RegularFile, 0, nullptr, false},
    {"folder", Folder, false, Remains::Folder, 1, "Is a directory", false},
    {"read-only folder", ReadOnlyFolder, false, Remains::RegularFile, 1, "Permission denied", true},
};

Remains WhatIsAt(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path << " is gone";
    if (S_ISLNK(st.st_mode)) return Remains::Symlink;
    if (S_ISFIFO(st.st_mode)) return Remains::Fifo;
    if (S_ISCHR(st.st_mode)) return Remains::CharacterDevice;
    if (S_ISDIR(st.st_mode)) return Remains::Folder;
    return Remains::RegularFile;
}

// Reads a FIFO until its writer closes it, on a thread of its own.
std::future<Bytes> ReadFifo(const std::string& path) {
    return std::async(std::launch::async, [path] {
        const int fd = ::open(path.c_str(), O_RDONLY);
        Bytes bytes;
        uint8_t buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
        ::close(fd);
        return bytes;
    });
}

// What a writer writes to a path where nothing was.
Bytes ReferenceBytes(const Writer& w) {
    Scene s;
    const std::string target = s.Out + "/" + w.file;
    if (w.inPlace) fs::copy_file(s.Archive, target);
    const std::vector<std::string> argv = w.command(s, target);
    const ProgramRun run = RunProgram(argv[0], {argv.begin() + 1, argv.end()});
    EXPECT_EQ(run.Status, 0) << run.Err;
    return ReadBytes(target);
}

struct Outcome {
    int Status = -1;
    std::string Out, Err;
};

Outcome RunWriter(const Writer& w, const TargetKind& kind, Scene& s, const std::string& given) {
    const std::vector<std::string> argv = w.command(s, given);
    if (kind.prepare == ReadOnlyFolder) {
        HandToOrdinaryUser(s.dir.Path());
        ::chmod(s.Out.c_str(), 0555);
        const ChildResult child = RunProgramWithFileSizeLimit(std::nullopt, argv, RunAs::OrdinaryUser);
        return {child.Status, "", child.Output};
    }
    std::future<Bytes> fifo;
    if (kind.remains == Remains::Fifo) fifo = ReadFifo(given);
    const ProgramRun run = RunProgram(argv[0], {argv.begin() + 1, argv.end()});
    Outcome outcome{run.Status, run.Out, run.Err};
    if (fifo.valid()) {
        // Lets the reader go when the writer never opened the FIFO.
        const int release = ::open(given.c_str(), O_WRONLY | O_NONBLOCK);
        if (release >= 0) ::close(release);
        const Bytes arrived = fifo.get();
        outcome.Out.assign(arrived.begin(), arrived.end());
    }
    return outcome;
}

TEST(WriteTargets, EveryWriterOnEveryKindOfTarget) {
    ASSERT_EQ(::geteuid(), 0u) << "device nodes are made with mknod, which needs root (as CI runs)";
    for (const Writer& w : kWriters) {
        const Bytes expected = ReferenceBytes(w);
        ASSERT_FALSE(expected.empty()) << w.name;
        for (const TargetKind& kind : kKinds) {
            if (kind.prepare == StandardOutput && !w.writesOneFile) continue;
            if (w.inPlace && !kind.existingFile) continue;
            SCOPED_TRACE(std::string(w.name) + " on " + kind.name);
            Scene s;
            const Bytes old = w.inPlace ? ReadBytes(s.Archive) : Bytes{'o', 'l', 'd'};
            const std::string path = s.Out + "/" + w.file;
            const std::string given = kind.prepare(path, old);
            const Outcome run = RunWriter(w, kind, s, given);

            EXPECT_EQ(run.Status, kind.status) << run.Err;
            if (kind.message) {
                EXPECT_NE(run.Err.find(kind.message), std::string::npos) << run.Err;
                // A read-only folder stops the first file, which for a sheet is its JSON.
                const std::string named = kind.prepare == ReadOnlyFolder ? s.Out + "/" : path;
                EXPECT_NE(run.Err.find(named), std::string::npos) << "the message names the file: " << run.Err;
            }
            if (kind.prepare == StandardOutput) {
                EXPECT_EQ(Bytes(run.Out.begin(), run.Out.end()), expected);
                EXPECT_FALSE(fs::exists(fs::symlink_status(s.dir.File("-")))) << "a file named - was made";
                continue;
            }
            EXPECT_EQ(WhatIsAt(path), kind.remains);
            if (kind.remains == Remains::Fifo) {
                EXPECT_EQ(Bytes(run.Out.begin(), run.Out.end()), expected);
            }
            const std::string file = kind.remains == Remains::Symlink ? path + ".real" : path;
            if (kind.readsBack) {
                EXPECT_EQ(ReadBytes(file), expected);
            }
            if (kind.status != 0 && kind.remains == Remains::RegularFile) {
                EXPECT_EQ(ReadBytes(file), old);
            }
            if (kind.existingFile) {
                struct stat st {};
                ASSERT_EQ(::stat(file.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, kOddMode);
            }
            if (kind.prepare == RegularFile) {
                EXPECT_EQ(ReadBytes(path + ".hardlink"), old) << "hard link broken";
            }
            // Nothing hidden is left behind: the out folder holds what the writer made and the fixture.
            for (const auto& entry : fs::directory_iterator(s.Out))
                EXPECT_NE(entry.path().filename().string().rfind(".tessaron", 0), 0u) << entry.path();
        }
    }
}

}  // namespace
}  // namespace tessaron::testing
