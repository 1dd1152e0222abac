// The command line itself: help, usage errors, entry numbers, and the
// progress bar's drawing.
#include <gtest/gtest.h>

#include <sstream>

#include "cli_test_util.h"
#include "fixtures.h"
#include "reporters.h"

namespace tessaron::testing {
namespace {

// Both spellings of help must print the usage line and every option to stdout, exit 0 and leave
// stderr empty.
TEST(CommandLine, HelpGoesToStdoutAndSucceeds) {
    for (const char* flag : {"--help", "-h"}) {
        const CliResult r = RunCli({flag});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("Usage: tessaron-export [OPTIONS] [ARCHIVE] [OUTDIR]"), std::string::npos);
        for (const char* option : {"--show-tiny", "--raw", "--block", "--list", "Exit status"})
            EXPECT_NE(r.out.find(option), std::string::npos) << option;
        EXPECT_EQ(r.err, "");
    }
}

// Every usage mistake must exit with status 2, print nothing to stdout, and say on stderr both
// what is wrong and that --help exists.
TEST(CommandLine, UsageErrorsExitWithTwoAndSayWhy) {
    TempDir dir;
    const std::string archive = WriteArchive(dir, writer::ArchiveBuilder().AddBlock({}));
    const std::string out = dir.File("out");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // In the case where --block is followed directly by the archive, the archive path itself
    // becomes the block's value and is rejected as not hexadecimal. "123456789" has nine digits,
    // which is more than 32 bits can hold.
    const Case cases[] = {
        {{}, "ARCHIVE is required"},
        {{archive}, "OUTDIR is required"},
        {{"--list", archive, out}, "--list excludes OUTDIR"},
        {{"--list", "--raw", archive}, "excludes"},
        {{"--block", "zz", archive, out}, "not a hexadecimal entry number: zz"},
        {{"--block", "123456789", archive, out}, "not a hexadecimal entry number"},
        {{"--block", archive, out, "--show-tiny"}, "not a hexadecimal entry number"},
        {{"--block"}, "--block"},
        {{"--jobs", "0", archive, out}, "--jobs"},
        {{"--jobs", "many", archive, out}, "--jobs"},
        {{archive, out, "extra"}, "extra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
    }
    // Since every case fails while the command line is still being checked, OUTDIR must never be
    // created.
    EXPECT_FALSE(std::filesystem::exists(out));
}

// An optional 0x or 0X prefix, digits in either case and leading zeros are all accepted. Empty
// text, a bare prefix, values above FFFFFFFF, a sign, a non-hex digit and a leading space are all
// rejected.
TEST(CommandLine, EntryNumbersAreHexadecimal) {
    struct Case {
        const char* text;
        std::optional<uint32_t> value;
    };
    const Case cases[] = {
        {"0", 0u},          {"1a", 0x1Au},   {"1A", 0x1Au},  {"0x1A", 0x1Au}, {"0X1a", 0x1Au},
        {"FFFFFFFF", 0xFFFFFFFFu}, {"00001000", 0x1000u}, {"", std::nullopt}, {"0x", std::nullopt},
        {"100000000", std::nullopt}, {"-1", std::nullopt}, {"1g", std::nullopt}, {" 1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(cli::ParseEntryNumber(c.text), c.value) << c.text;
}

// The reporter is destroyed at the end of the inner scope, so the text is read only after all of
// its output has been written.
TEST(TerminalReporter, DrawsABarAndKeepsProblemsOnTheirOwnLines) {
    std::ostringstream err;
    {
        cli::TerminalReporter bar(err);
        bar.Progress(1, 4);
        bar.Problem("frame 001-001 skipped");
        bar.Progress(4, 4);
    }
    const std::string text = err.str();
    // At 1 of 4 the 40-cell bar has 40 × 1 / 4 = 10 cells filled, and the text must begin with
    // this carriage-return line.
    EXPECT_EQ(text.rfind("\r[##########..............................] 1/4", 0), 0u) << text;
    // The bar is cleared before the problem and drawn again after it.
    EXPECT_NE(text.find("\r\033[Ktessaron-export: frame 001-001 skipped\n\r["), std::string::npos) << text;
    // At 4 of 4 all 40 cells are filled, and the finished bar ends with a newline so that later
    // output starts on a fresh line.
    EXPECT_NE(text.find("\r[########################################] 4/4\n"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
}

}  // namespace
}  // namespace tessaron::testing
