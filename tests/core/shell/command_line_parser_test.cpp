// The shared command-line parser: the forms options come in, what it
// refuses and in which words, and the layout of the help.
#include <gtest/gtest.h>

#include <sstream>

#include "core/shell/command_line_parser.h"
#include "core/shell/version.h"

namespace tessaron::testing {
namespace {

using program::CommandLine;

// A command line with a flag, a short flag, an option with a checked value
// and a short option; what it was given is recorded as text.
struct Sample {
    // Set through the flags' bindings; a fresh Sample for each case means they start false.
    bool tiny = false, quiet = false;
    // Each value --block accepted, in the order given, so a repeated option keeps every value.
    std::vector<std::string> blocks;
    // Empty unless -j or --jobs was taken; a later value replaces an earlier one.
    std::optional<std::string> jobs;
    CommandLine line{"tool", {"[OPTION]... IN OUT"}, "Does things."};

    Sample() {
        line.Flag("--show-tiny", 0, "Also tiny ones", tiny);
        line.Flag("--quiet", 'q', "Errors only", quiet);
        // The taker returns an empty string to accept a value and a reason to refuse it; the
        // parser reports the reason after the option and value, as in "--block zz: not
        // hexadecimal".
        line.Option("--block", 0, "HEX", "A block", [this](const std::string& v) {
            // Refuses an empty value as well as any character outside 0-9, a-f and A-F, and a
            // refused value is not recorded.
            if (v.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos || v.empty())
                return std::string("not hexadecimal");
            blocks.push_back(v);
            return std::string();
        });
        line.Option("--jobs", 'j', "N", "Threads", [this](const std::string& v) {
            jobs = v;
            return std::string();
        });
    }

    // An empty exit means the program should carry on; out and err hold what the parser wrote to
    // each stream.
    struct Outcome {
        std::optional<int> exit;
        std::string recorded, out, err;
    };
    // Puts the program name first, as main would receive it; args keeps the strings alive while
    // argv points into them.
    Outcome Parse(std::vector<std::string> args) {
        args.insert(args.begin(), "tool");
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        std::ostringstream out, err;
        const auto result = line.Parse(int(argv.size()), argv.data(), out, err);
        // Turns the state into one line, flags first, then blocks, jobs and bracketed operands, so
        // one comparison checks everything; "-qj3" gives "quiet jobs=3 ".
        std::string recorded = std::string(tiny ? "tiny " : "") + (quiet ? "quiet " : "");
        for (const auto& b : blocks) recorded += "block=" + b + " ";
        if (jobs) recorded += "jobs=" + *jobs + " ";
        for (const auto& o : result.Operands) recorded += "[" + o + "] ";
        return {result.Exit, recorded, out.str(), err.str()};
    }
};

TEST(CommandLineParser, TakesOptionsInEveryForm) {
    struct Case {
        std::vector<std::string> args;
        const char* recorded;
    };
    // Operands may come between options, as "in" before "--quiet" shows, and later options are
    // still taken.
    const Case cases[] = {
        {{}, ""},
        {{"in", "out"}, "[in] [out] "},
        {{"--show-tiny", "in", "--quiet", "out"}, "tiny quiet [in] [out] "},
        {{"--block", "1A", "--block=0f", "in"}, "block=1A block=0f [in] "},
        {{"-j", "4", "in"}, "jobs=4 [in] "},
        {{"-j4"}, "jobs=4 "},
        {{"-qj3"}, "quiet jobs=3 "},
        {{"--jobs=", "x"}, "jobs= [x] "},  // an empty value is the taker's to judge
        {{"--", "--quiet", "-j"}, "[--quiet] [-j] "},
        {{"-", "in"}, "[-] [in] "},  // a lone dash is an operand
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Sample sample;
        const auto outcome = sample.Parse(c.args);
        EXPECT_FALSE(outcome.exit.has_value()) << outcome.err;
        EXPECT_EQ(outcome.recorded, c.recorded);
        EXPECT_EQ(outcome.err, "");
    }
}

TEST(CommandLineParser, RefusesWrongArgumentsInItsOwnWords) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // An '=' value on an unknown long option is not echoed, a bundle names its first unknown
    // letter, and a missing value names the value's placeholder.
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--bogus=1"}, "unknown option --bogus"},
        {{"-x"}, "unknown option -x"},
        {{"-qx"}, "unknown option -x"},
        {{"--block"}, "--block needs a value (HEX)"},
        {{"in", "-j"}, "-j needs a value (N)"},
        {{"--quiet=yes"}, "--quiet takes no value"},
        {{"--block", "zz"}, "--block zz: not hexadecimal"},
        {{"--block=1", "--block=g"}, "--block g: not hexadecimal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Sample sample;
        const auto outcome = sample.Parse(c.args);
        EXPECT_EQ(outcome.exit, program::kExitUsage);
        EXPECT_EQ(outcome.out, "");
        // Every refusal is one line prefixed with the program name, then a pointer to --help, and
        // nothing goes to stdout.
        EXPECT_EQ(outcome.err, std::string("tool: ") + c.message + "\nTry 'tool --help' for more information.\n");
    }
}

TEST(CommandLineParser, AnswersHelpAndVersionOnStdout) {
    struct Case {
        std::vector<std::string> args;
        bool help;
    };
    // -h is found inside a bundle after another letter, and --version answers even with an unknown
    // option after it.
    const Case cases[] = {
        {{"--help"}, true}, {{"-h"}, true}, {{"in", "-qh"}, true}, {{"--version"}, false}, {{"in", "--version", "--bogus"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Sample sample;
        const auto outcome = sample.Parse(c.args);
        EXPECT_EQ(outcome.exit, 0);
        EXPECT_EQ(outcome.err, "");
        // The expected help comes from Help() itself, so its wording is not fixed here.
        EXPECT_EQ(outcome.out, c.help ? sample.line.Help() : std::string("tool ") + kVersion + "\n");
    }
    // Before a wrong argument, the error wins; after "--" neither is an option.
    Sample sample;
    EXPECT_EQ(sample.Parse({"--bogus", "--help"}).exit, program::kExitUsage);
    EXPECT_FALSE(Sample().Parse({"--", "--help"}).exit.has_value());
}

TEST(CommandLineParser, AnswersHelpAndVersionWhateverElseIsThere) {
    Sample sample;
    // Unlike Parse, this looks only for --help and --version, so the unknown "-platform" and its
    // value are passed over, while "--" still ends the search.
    const char* const argv[] = {"tool", "-platform", "offscreen", "--version", "--", "--help"};
    std::ostringstream out;
    EXPECT_EQ(sample.line.AnswerHelpOrVersion(6, argv, out), 0);
    EXPECT_EQ(out.str(), std::string("tool ") + kVersion + "\n");
    const char* const none[] = {"tool", "-platform", "offscreen", "--", "--help"};
    // Returns nullopt when neither appears before "--".
    EXPECT_EQ(sample.line.AnswerHelpOrVersion(5, none, out), std::nullopt);
}

TEST(CommandLineParser, HelpFitsEightyColumns) {
    CommandLine line("tool", {"[OPTION]... IN", "--list IN"},
                     "A description long enough to need wrapping, and then some more words so that it takes three "
                     "lines of the help, which is wrapped at spaces to eighty columns.\n\nA second paragraph.");
    bool flag = false;
    line.Flag("--an-option-with-a-name-too-long-for-the-column", 0, "Its help goes below the name", flag);
    // After the 24-column indent the 30 x's fit, but the 50 y's would pass 80, so the wrap falls
    // at the space; the next line is 24 + 50 + 4 = 78 columns.
    line.Option("--jobs", 'j', "N", std::string(30, 'x') + " " + std::string(50, 'y') + " end", [](const std::string&) { return std::string(); });
    line.Operand("IN", "The input");
    line.Section("Examples", "  tool in\n      Does it.");
    const std::string help = line.Help();
    std::istringstream lines(help);
    for (std::string l; std::getline(lines, l);) EXPECT_LE(l.size(), 80u) << l;
    // rfind at position 0 checks a prefix: each usage line after the first starts with "  or:  ",
    // then a blank line and the description.
    EXPECT_EQ(help.rfind("Usage: tool [OPTION]... IN\n  or:  tool --list IN\n\nA description", 0), 0u) << help;
    EXPECT_NE(help.find("eighty columns.\n\nA second paragraph.\n"), std::string::npos) << help;
    // Operands get their own Arguments section, their help starting at column 24 like the options'
    // help.
    EXPECT_NE(help.find("\nArguments:\n  IN                    The input\n"), std::string::npos) << help;
    // Long options without a short letter are indented six spaces to line up with "-j, ", and a
    // name reaching the help column pushes its help to the next line.
    EXPECT_NE(help.find("      --an-option-with-a-name-too-long-for-the-column\n"
                        "                        Its help goes below the name\n"),
              std::string::npos)
        << help;
    // Continuation lines start under the help column.
    EXPECT_NE(help.find("  -j, --jobs N          " + std::string(30, 'x') + "\n" + std::string(24, ' ') +
                        std::string(50, 'y') + " end\n"),
              std::string::npos)
        << help;
    // --help and --version come from CommandLine itself, and only --help has a short form.
    EXPECT_NE(help.find("  -h, --help            Show this help and exit\n"), std::string::npos);
    EXPECT_NE(help.find("      --version         Show the version number and exit\n"), std::string::npos);
    EXPECT_NE(help.find("\nExamples:\n  tool in\n      Does it.\n"), std::string::npos) << help;
}

TEST(CommandLineParser, WholeNumbers) {
    struct Case {
        const char* text;
        std::optional<unsigned> value;
    };
    // With the range 1 to 64, leading zeros are accepted, while 0, 65, empty text, a sign,
    // trailing letters and a number far above the range are refused.
    const Case cases[] = {{"1", 1u},  {"64", 64u}, {"007", 7u},         {"0", std::nullopt},   {"65", std::nullopt},
                          {"", std::nullopt}, {"-1", std::nullopt}, {"4x", std::nullopt}, {"99999999999", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(program::ParseWholeNumber(c.text, 1, 64), c.value) << c.text;
}

}  // namespace
}  // namespace tessaron::testing
