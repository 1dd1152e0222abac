// The programs started as a user would: each answers --version with
// the build's version, --help within 80 columns with examples, and a wrong
// command line with its own name, a hint and status 2.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "core/shell/version.h"
#include "support/child_process.h"

namespace tessaron::testing {
namespace {

struct Program {
    const char* name;
    const char* path;
};
const Program kPrograms[] = {
    {"tessaron-export", TESSARON_EXPORT_PROGRAM},
    {"tessaron-import", TESSARON_IMPORT_PROGRAM},
    {"tessaron-make-demo", TESSARON_MAKE_DEMO_PROGRAM},
    {"tessaron-explorer", TESSARON_VIEWER_PROGRAM},
};

class Programs : public ::testing::Test {
protected:
    // The viewer checks its arguments once Qt has taken its own; no display
    // is needed for that.
    void SetUp() override { ::setenv("QT_QPA_PLATFORM", "offscreen", 1); }
};

TEST_F(Programs, VersionIsTheBuildsVersion) {
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        const ProgramRun run = RunProgram(p.path, {"--version"});
        EXPECT_EQ(run.Status, 0);
        EXPECT_EQ(run.Out, std::string(p.name) + " " + kVersion + "\n");
        EXPECT_EQ(run.Err, "");
    }
}

TEST_F(Programs, VersionAndHelpNeedNoDisplay) {
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("DISPLAY");
    for (const char* option : {"--version", "--help"}) {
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
        EXPECT_EQ(run.Out.rfind(std::string("Usage: ") + p.name + " ", 0), 0u) << run.Out;
        EXPECT_NE(run.Out.find("\nExamples:\n"), std::string::npos);
        std::istringstream lines(run.Out);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    }
}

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
        EXPECT_NE(run.Err.find(" --help' for more information.\n"), std::string::npos) << run.Err;
    }
}

}  // namespace
}  // namespace tessaron::testing
