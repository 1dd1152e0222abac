// The programs started as a user would: each answers --version with
// the build's version, --help within 80 columns with examples, and a wrong
// command line with its own name, a hint and status 2; output that cannot
// be written (a full disk, a file-size limit) fails with the system's reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/shell/version.h"
#include "support/child_process.h"
#include "support/fixtures.h"
#include "support/limited_child.h"

namespace tessaron::testing {
namespace {

// Pairs the name a program must print (in --version, the usage line and every error) with the path
// the tests start it from.
struct Program {
    const char* name;
    const char* path;
};
// Every loop over all programs walks this table, so a program added here falls under the version,
// help and full-disk checks at once.
const Program kPrograms[] = {
    {"tessaron-export", TESSARON_EXPORT_PROGRAM},
    {"tessaron-import", TESSARON_IMPORT_PROGRAM},
    {"tessaron-make-demo", TESSARON_MAKE_DEMO_PROGRAM},
    {"tessaron-explorer", TESSARON_VIEWER_PROGRAM},
};

// SetUp runs before each test body, so a test that sets QT_QPA_PLATFORM to xcb itself overrides
// this offscreen default for that test only.
class Programs : public ::testing::Test {
protected:
    // The viewer checks its arguments once Qt has taken its own; no display
    // is needed for that.
    void SetUp() override { ::setenv("QT_QPA_PLATFORM", "offscreen", 1); }
};

// Output must be exactly the name, one space, kVersion and a newline on stdout, with stderr empty;
// e.g. "tessaron-import " followed by kVersion.
TEST_F(Programs, VersionIsTheBuildsVersion) {
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        const ProgramRun run = RunProgram(p.path, {"--version"});
        EXPECT_EQ(run.Status, 0);
        EXPECT_EQ(run.Out, std::string(p.name) + " " + kVersion + "\n");
        EXPECT_EQ(run.Err, "");
    }
}

// With xcb chosen and DISPLAY unset, a viewer that opened its display before reading its options
// would fail; status 0 and the name in the output show both options are answered first.
TEST_F(Programs, VersionAndHelpNeedNoDisplay) {
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("DISPLAY");
    for (const char* option : {"--version", "--help"}) {
        // Qt's own "-platform xcb" is passed as well, so the option has to be taken off the
        // command line without needing the platform it names.
        const ProgramRun run = RunProgram(TESSARON_VIEWER_PROGRAM, {"-platform", "xcb", option});
        EXPECT_EQ(run.Status, 0) << option << run.Err;
        EXPECT_NE(run.Out.find("tessaron-explorer"), std::string::npos) << option;
    }
}

TEST_F(Programs, HelpFitsEightyColumnsAndGivesExamples) {
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        const ProgramRun run = RunProgram(p.path, {"--help"});
        EXPECT_EQ(run.Status, 0);
        EXPECT_EQ(run.Err, "");
        // rfind with position 0 matches only at the start, so the help must open with the usage
        // line, e.g. "Usage: tessaron-export [OPTION]... ".
        EXPECT_EQ(run.Out.rfind(std::string("Usage: ") + p.name + " [OPTION]... ", 0), 0u) << run.Out;
        // -q is there for scripts in every program.
        EXPECT_NE(run.Out.find("\n  -q, --quiet "), std::string::npos) << run.Out;
        EXPECT_NE(run.Out.find("\nExamples:\n"), std::string::npos);
        std::istringstream lines(run.Out);
        // getline drops the newline, so 80 counts visible characters only; every line is checked,
        // the examples included.
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    }
}

// Each case must end with status 2, print nothing on stdout, and give its message plus the "Try
// ... --help" hint on stderr.
TEST_F(Programs, UsageErrorsExitWithTwo) {
    struct Case {
        const char* path;
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {TESSARON_MAKE_DEMO_PROGRAM, {}, "tessaron-make-demo: no OUT given"},
        {TESSARON_MAKE_DEMO_PROGRAM, {"a.flx", "b.flx"}, "tessaron-make-demo: unexpected argument 'b.flx'"},
        {TESSARON_MAKE_DEMO_PROGRAM, {"--bogus"}, "tessaron-make-demo: unknown option --bogus"},
        {TESSARON_EXPORT_PROGRAM, {}, "tessaron-export: no ARCHIVE given"},
        {TESSARON_EXPORT_PROGRAM, {"-j", "0", "a", "b"}, "tessaron-export: -j 0: not a whole number from 1 to 64"},
        {TESSARON_IMPORT_PROGRAM, {"a.flx", "dir"}, "tessaron-import: no OUT given"},
        {TESSARON_VIEWER_PROGRAM, {"--bogus"}, "tessaron-explorer: unknown option --bogus"},
        // Qt's own options are Qt's; what is left is the viewer's.
        {TESSARON_VIEWER_PROGRAM, {"-platform", "offscreen", "a.flx", "b.flx"},
         "tessaron-explorer: unexpected argument 'b.flx'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + ::testing::PrintToString(c.args));
        const ProgramRun run = RunProgram(c.path, c.args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_NE(run.Err.find(c.message), std::string::npos) << run.Err;
        // Only the tail of the hint is matched, since the program's name before it differs from
        // case to case.
        EXPECT_NE(run.Err.find(" --help' for more information.\n"), std::string::npos) << run.Err;
    }
}

// A frame of the demo archive exported as a BMP with one pixel changed, so
// that an import has something to replace.
std::string EditedFrameFolder(const TempDir& dir) {
    // Exports only block 1, frame 0 of the demo archive as a BMP, into a folder the import can
    // take back.
    const std::string folder = dir.File("frames");
    const ProgramRun exported =
        RunProgram(TESSARON_EXPORT_PROGRAM, {"--block", "1", "--frame", "0", TESSARON_DEMO_ARCHIVE, folder});
    EXPECT_EQ(exported.Status, 0) << exported.Err;
    const std::string bmp = folder + "/001_000.bmp";
    std::vector<uint8_t> bytes = ReadFileBytes(bmp);
    // 1078 is the 14-byte file header, the 40-byte info header and 256 four-byte palette entries,
    // so anything shorter holds no pixel to change.
    EXPECT_GT(bytes.size(), 1078u);
    // EXPECT_GT has already failed the test here; returning early keeps bytes.at from throwing on
    // a short file.
    if (bytes.size() <= 1078) return folder;
    // Bytes 10 to 13 hold the little-endian offset of the pixel data; the last byte is widened to
    // uint32_t first, so shifting it by 24 cannot overflow a signed int.
    const uint32_t pixels = bytes[10] | bytes[11] << 8 | bytes[12] << 16 | uint32_t(bytes[13]) << 24;
    // The first pixel is swapped between 0x10 and 0x11, so whatever it held, it ends up different
    // and the import has exactly one frame to replace.
    bytes.at(pixels) = bytes.at(pixels) == 0x10 ? 0x11 : 0x10;
    std::ofstream(bmp, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return folder;
}

// Without a display the viewer still reads its own command line first.
TEST_F(Programs, TheViewersUsageErrorsNeedNoDisplay) {
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("DISPLAY");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--bogus"}, "tessaron-explorer: unknown option --bogus\n"},
        {{"-v"}, "tessaron-explorer: unknown option -v\n"},
        {{"a.flx", "b.flx"}, "tessaron-explorer: unexpected argument 'b.flx'\n"},
        {{"-platform", "xcb", "--style=fusion", "a.flx", "-q", "b.flx"},
         "tessaron-explorer: unexpected argument 'b.flx'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ProgramRun run = RunProgram(TESSARON_VIEWER_PROGRAM, c.args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Out, "");
        // Unlike the earlier usage test, stderr is compared whole: the message, then the hint, and
        // nothing else.
        EXPECT_EQ(run.Err, std::string(c.message) + "Try 'tessaron-explorer --help' for more information.\n");
    }
}

TEST_F(Programs, SummariesGoToStderrAfterTheProgramsName) {
    TempDir dir;
    const std::string frames = EditedFrameFolder(dir);
    const ProgramRun imported =
        RunProgram(TESSARON_IMPORT_PROGRAM, {TESSARON_DEMO_ARCHIVE, frames, dir.File("modded.flx")});
    EXPECT_EQ(imported.Status, 0) << imported.Err;
    EXPECT_EQ(imported.Out, "");
    // The import's summary must open stderr, naming the output file and the single frame replaced
    // by EditedFrameFolder's edit.
    EXPECT_EQ(imported.Err.rfind("tessaron-import: " + dir.File("modded.flx") + " written: 1 frame replaced", 0), 0u)
        << imported.Err;
    const ProgramRun exported = RunProgram(TESSARON_EXPORT_PROGRAM, {"--block", "1", TESSARON_DEMO_ARCHIVE, dir.File("o")});
    EXPECT_EQ(exported.Status, 0) << exported.Err;
    EXPECT_EQ(exported.Out, "");
    EXPECT_EQ(exported.Err.rfind("tessaron-export: ", 0), 0u) << exported.Err;
    EXPECT_NE(exported.Err.find(" files written to " + dir.File("o") + "/ ("), std::string::npos) << exported.Err;
    // With -q the demo maker must print nothing at all, on either stream.
    const ProgramRun demo = RunProgram(TESSARON_MAKE_DEMO_PROGRAM, {"-q", dir.File("demo.flx")});
    EXPECT_EQ(demo.Status, 0) << demo.Err;
    EXPECT_EQ(demo.Out + demo.Err, "");
}

TEST_F(Programs, HelpAndVersionOnAFullDiskFailWithTheReason) {
    for (const Program& p : kPrograms)
        for (const char* option : {"--help", "--version"}) {
            SCOPED_TRACE(std::string(p.name) + " " + option);
            // The third argument names /dev/full, which refuses every write with ENOSPC; the
            // program has to notice this and exit with status 1 and the system's reason.
            const ProgramRun run = RunProgram(p.path, {option}, "/dev/full");
            EXPECT_EQ(run.Status, 1);
            EXPECT_EQ(run.Err, std::string(p.name) + ": write error: No space left on device\n");
        }
}

TEST_F(Programs, TheViewersHelpOnAFullDiskNeedsNoDisplay) {
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("DISPLAY");
    const ProgramRun run = RunProgram(TESSARON_VIEWER_PROGRAM, {"--help"}, "/dev/full");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "tessaron-explorer: write error: No space left on device\n");
}

TEST_F(Programs, AFileSizeLimitFailsWithFileTooLarge) {
    TempDir dir;
    const std::string frames = EditedFrameFolder(dir);
    const std::vector<std::string> runs[] = {
        {TESSARON_MAKE_DEMO_PROGRAM, dir.File("demo.flx")},
        {TESSARON_IMPORT_PROGRAM, TESSARON_DEMO_ARCHIVE, frames, dir.File("modded.flx")},
    };
    for (const auto& argv : runs) {
        SCOPED_TRACE(argv[0]);
        // With a 4096-byte file-size limit, writes past it fail with EFBIG, whose system text is
        // "File too large"; both programs must report it with status 1.
        const ChildResult run = RunProgramWithFileSizeLimit(4096, argv);
        EXPECT_EQ(run.Status, 1);
        EXPECT_NE(run.Output.find("File too large"), std::string::npos) << run.Output;
    }
    // Nothing half written is left under the names asked for.
    EXPECT_FALSE(std::filesystem::exists(dir.File("demo.flx")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("modded.flx")));
}

TEST_F(Programs, AListingThatCannotBeWrittenFailsTheRun) {
    // A listing goes out too, so a write that fails must fail the run rather than be dropped.
    const ProgramRun run = RunProgram(TESSARON_EXPORT_PROGRAM, {"--list", TESSARON_DEMO_ARCHIVE}, "/dev/full");
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("tessaron-export: write error: No space left on device\n"), std::string::npos) << run.Err;
}

}  // namespace
}  // namespace tessaron::testing
