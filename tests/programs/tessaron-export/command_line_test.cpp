// The command line itself: help, usage errors, entry numbers, and the
// progress bar's drawing.
#include <gtest/gtest.h>

#include <sstream>

#include "cli_test_util.h"
#include "programs/tessaron-export/reporters.h"
#include "support/fixtures.h"

namespace tessaron::testing {
namespace {

// Both spellings must print the same help to stdout with status 0 and nothing on stderr. The help
// must open with the usage line and name every listed option and section somewhere in its text.
TEST(CommandLine, HelpGoesToStdoutAndSucceeds) {
    for (const char* flag : {"--help", "-h"}) {
        const CliResult r = RunCli({flag});
        EXPECT_EQ(r.status, 0);
        // An rfind starting at position 0 can only match at offset 0, so this is a prefix test:
        // the help has to begin with the usage line itself.
        EXPECT_EQ(r.out.rfind("Usage: tessaron-export [OPTION]... ARCHIVE OUTDIR\n", 0), 0u);
        for (const char* option : {"--show-tiny", "--raw", "--block", "--list", "--quiet", "--no-progress",
                                   "--format", "--delay", "--palette", "--write-palette FILE [--palette FILE]",
                                   "--version", "Examples:", "Exit status:"})
            EXPECT_NE(r.out.find(option), std::string::npos) << option;
        EXPECT_EQ(r.err, "");
        // Read as one line: what --transparent does, to every format it goes with.
        std::string text;
        // The help wraps its sentences across lines. Splitting on whitespace and rejoining with
        // single spaces lets a phrase match wherever the wrap falls. Every word, the last one too,
        // is followed by a space.
        std::istringstream words(r.out);
        for (std::string word; words >> word;) text += word + " ";
        EXPECT_NE(text.find("transparent in PNG files, sprite sheets and GIF files"), std::string::npos) << text;
        // The formats --format takes, named together where they write alike.
        EXPECT_NE(text.find("Image format: bmp (the default) or png, one file per frame; or gif, one animated GIF "
                            "per block (e.g. 01a.gif) of its frames on one canvas, looping "),
                  std::string::npos)
            << text;
    }
}

// Each case is a command line the parser must reject with status 2, an empty stdout, a stderr that
// starts with the program prefix and contains both the reason and the help hint. The archive is
// real (one block without frames), so each failure comes from the argument rules and not from a
// missing file.
TEST(CommandLine, UsageErrorsExitWithTwoAndSayWhy) {
    TempDir dir;
    const std::string archive = WriteArchive(dir, writer::ArchiveBuilder().AddBlock({}));
    const std::string out = dir.File("out");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Messages are matched as substrings, so some cases check only their tail. Examples:
    // "123456789" has nine digits and breaks the 8-digit limit. "--block archive out" takes the
    // archive path as the list, so the path fails as a number. A lone "--block" has no value at
    // all.
    const Case cases[] = {
        {{}, "no ARCHIVE given"},
        {{archive}, "no OUTDIR given: name the folder to write into, or use --list"},
        {{"--list", archive, out}, "--list prints to stdout and takes no OUTDIR, but got '" + out + "'"},
        {{archive, out, "extra"}, "unexpected argument 'extra'"},
        {{"--list", "--raw", archive}, "--list prints the index and writes no files: it cannot go with --raw"},
        {{"--list", "--format", "png", archive}, "it cannot go with --format"},
        {{"--list", "--sheet", archive}, "it cannot go with --sheet"},
        {{"--json", archive, out}, "--json goes with --list"},
        {{"--raw", "--format", "png", archive, out}, "--raw writes records as stored, not images"},
        {{"--sheet", "--format", "bmp", archive, out}, "--sheet writes PNG sheets: it cannot go with --format bmp"},
        {{"--sheet", "--raw", archive, out}, "--sheet writes PNG sheets: it cannot go with --raw"},
        {{"--transparent", archive, out}, "--transparent needs --format png, --format gif or --sheet"},
        {{"--format", "tiff", archive, out}, "--format tiff: not a format: use bmp, png or gif"},
        // Formats of their own options are not named by --format.
        {{"--format", "res", archive, out}, "--format res: not a format: use bmp, png or gif"},
        {{"--format", "sheet", archive, out}, "--format sheet: not a format: use bmp, png or gif"},
        {{"--format", "gif", "--raw", archive, out}, "it cannot go with --format gif"},
        {{"--format", "gif", "--sheet", archive, out}, "--sheet writes PNG sheets: it cannot go with --format gif"},
        {{"--delay", "100", archive, out}, "--delay is the time between the frames of a GIF: it needs --format gif"},
        {{"--format", "gif", "--delay", "5", archive, out}, "--delay 5: not a whole number from 10 to 655350"},
        {{"--list", "--delay", "100", archive}, "it cannot go with --delay"},
        {{"--list", "--palette", "p.gpl", archive}, "it cannot go with --palette"},
        {{"--raw", "--palette", "p.gpl", archive, out}, "--raw writes records as stored, without colours"},
        {{"--palette=", archive, out}, "--palette : an empty file name"},
        {{"--write-palette", "p.gpl", archive}, "--write-palette writes only the palette and takes no ARCHIVE"},
        {{"--write-palette", "p.gpl", "--list"}, "--write-palette writes only the palette: it cannot go with --list"},
        {{"--write-palette", "p.gpl", "--block", "1"}, "it cannot go with --block"},
        {{"--block", "zz", archive, out}, "--block zz: not a hexadecimal number of at most 8 digits"},
        {{"--block", "123456789", archive, out}, "--block 123456789: not a hexadecimal number"},
        {{"--block", archive, out}, "not a hexadecimal number"},
        {{"--block"}, "--block needs a value (LIST)"},
        {{"--block=", archive, out}, "--block : an empty list"},
        {{"--block", "1,,2", archive, out}, "--block 1,,2: an empty item in the list"},
        {{"--block", "1,g", archive, out}, "--block 1,g: 'g' is not a hexadecimal number"},
        {{"--frame", "3-1", archive, out}, "--frame 3-1: the range 3-1 runs backwards"},
        {{"--frame", "1-", archive, out}, "--frame 1-: the range 1- needs a number on each side"},
        {{"--frame", "0x-3", archive, out}, "--frame 0x-3: '0x' is not a hexadecimal number"},
        {{"--jobs", "0", archive, out}, "--jobs 0: not a whole number from 1 to 64"},
        {{"--jobs", "many", archive, out}, "--jobs many: not a whole number from 1 to 64"},
        {{"--quiet=1", archive, out}, "--quiet takes no value"},
        {{"--colour", archive, out}, "unknown option --colour"},
    };
    for (const Case& c : cases) {
        // Prints the arguments of the failing case, because the loop otherwise gives every case
        // the same source location.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("tessaron-export: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("\nTry 'tessaron-export --help' for more information.\n"), std::string::npos) << r.err;
    }
    // The same out path serves every case, and it must still not exist afterwards: no rejected
    // command line may get as far as creating the output folder.
    EXPECT_FALSE(std::filesystem::exists(out));
}

// Drives the reporter directly on a string stream. The inner braces end the reporter's life before
// err is read, so everything it writes up to its end is captured.
TEST(TerminalReporter, DrawsABarAndKeepsProblemsOnTheirOwnLines) {
    std::ostringstream err;
    {
        cli::TerminalReporter bar(err);
        bar.Progress(1, 4);
        bar.Problem("frame 001-001 skipped");
        bar.Progress(4, 4);
    }
    const std::string text = err.str();
    // Each drawing starts with a carriage return so that it overwrites the same terminal line. At
    // 1 of 4 the bar fills a quarter of its 40 cells: 10 '#' and 30 '.'.
    EXPECT_EQ(text.rfind("\r[##########..............................] 1/4", 0), 0u) << text;
    // The bar is cleared before the problem and drawn again after it.
    EXPECT_NE(text.find("\r\033[Ktessaron-export: frame 001-001 skipped\n\r["), std::string::npos) << text;
    // At 4 of 4 all 40 cells are '#', and the line is closed with a newline.
    EXPECT_NE(text.find("\r[########################################] 4/4\n"), std::string::npos) << text;
    // The output has to end on a line end, so nothing that follows is written onto the bar's line.
    EXPECT_EQ(text.back(), '\n');
}

// Once the run is over (a full disk, Ctrl-C) its last word is the last line
// on the terminal: the bar is cleared and not drawn again below it.
TEST(TerminalReporter, ClearsTheBarForGoodOnceTheRunIsOver) {
    // Covers both ways a run ends after RunOver: a closing Problem for a failure, or a Summary for
    // success.
    for (bool failed : {true, false}) {
        std::ostringstream err;
        {
            cli::TerminalReporter bar(err);
            bar.Progress(1, 4);
            bar.Problem("Cannot create file out/001_001.bmp: No space left on device");
            // After RunOver, later messages still clear the bar's line, but the bar is not drawn
            // again below them.
            bar.RunOver();
            if (failed)
                bar.Problem("1 file written; stopped at a file that could not be written");
            else
                bar.Summary("4 files written to out/ (1.2 kB) in 0.01 s");
        }
        const std::string text = err.str();
        const std::string last = failed ? "tessaron-export: 1 file written; stopped at a file that could not be written\n"
                                        : "tessaron-export: 4 files written to out/ (1.2 kB) in 0.01 s\n";
        // "\r" returns to column 0 and ESC[K erases to the end of the line. So the terminal's last
        // line holds the final message alone, with no bar after it.
        EXPECT_TRUE(text.ends_with("\r\033[K" + last)) << text;
    }
}

}  // namespace
}  // namespace tessaron::testing
