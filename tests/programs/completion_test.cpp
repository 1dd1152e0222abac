// The bash completion of tessaron-export, sourced into a real bash: what it
// offers after a few typed words, and that it knows exactly the options the
// program's help lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "support/child_process.h"
#include "support/fixtures.h"

namespace tessaron::testing {
namespace {

// The words bash offers after `tessaron-export WORDS...` (the last word is
// the one being completed), sorted, in a folder holding a.flx, b.FLX,
// c.txt and the folder sub.
std::set<std::string> Complete(const TempDir& dir, const std::vector<std::string>& words) {
    std::string script = "cd '" + dir.Path().string() + "' && source '" TESSARON_EXPORT_COMPLETION "' && " +
                         "COMP_WORDS=(tessaron-export";
    for (const auto& w : words) script += " '" + w + "'";
    script += ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && { _tessaron_export; printf '%s\\n' \"${COMPREPLY[@]}\"; }";
    const ProgramRun run = RunProgram("/bin/bash", {"-c", script});
    EXPECT_EQ(run.Status, 0) << run.Err;
    std::set<std::string> offered;
    std::istringstream lines(run.Out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) offered.insert(line);
    return offered;
}

TEST(BashCompletion, OffersWhatFitsTheWord) {
    TempDir dir;
    for (const char* name : {"a.flx", "b.FLX", "c.txt"}) std::ofstream(dir.File(name)) << "x";
    std::filesystem::create_directory(dir.File("sub"));
    using Set = std::set<std::string>;
    struct Case {
        std::vector<std::string> words;
        Set offered;
    };
    const Case cases[] = {
        {{"--fo"}, {"--format"}},
        {{"--format", ""}, {"bmp", "gif", "png"}},
        {{"--palette", "a"}, {"a.flx"}},  // any file may hold a palette
        {{"--format", "p"}, {"png"}},
        {{"-q"}, {}},  // a short option is complete as it is
        {{"--q"}, {"--quiet"}},
        {{"--block", ""}, {}},  // a hexadecimal number is the user's to type
        {{""}, {"a.flx", "b.FLX", "sub"}},
        {{"a"}, {"a.flx"}},
        {{"--block", "1A", "-j", "2", ""}, {"a.flx", "b.FLX", "sub"}},  // option values are no operands
        {{"--palette", "c.txt", "--delay", "50", ""}, {"a.flx", "b.FLX", "sub"}},
        {{"a.flx", ""}, {"sub"}},  // then the output folder
        {{"--list", "--", "a.flx", ""}, {"sub"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Complete(dir, c.words), c.offered) << ::testing::PrintToString(c.words);
}

TEST(BashCompletion, KnowsEveryOptionOfTheHelpAndNoOther) {
    const ProgramRun help = RunProgram(TESSARON_EXPORT_PROGRAM, {"--help"});
    // Option lines start "      --name" or "  -x, --name".
    std::set<std::string> documented;
    std::istringstream lines(help.Out);
    for (std::string line; std::getline(lines, line);) {
        const bool longOnly = line.starts_with("      --");
        const bool withShort = line.size() > 8 && line.starts_with("  -") && line.compare(4, 4, ", --") == 0;
        if (longOnly || withShort) documented.insert(line.substr(6, line.find(' ', 6) - 6));
    }
    EXPECT_GT(documented.size(), 10u);
    TempDir dir;
    EXPECT_EQ(Complete(dir, {"--"}), documented);
}

}  // namespace
}  // namespace tessaron::testing
