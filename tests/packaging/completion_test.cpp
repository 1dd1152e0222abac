// The bash completion of the four programs, sourced into a real bash and
// called as bash calls it, with COMP_WORDS and COMP_CWORD: what it offers
// after a few typed words, and that it knows exactly the options each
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

using Words = std::vector<std::string>;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// COMPREPLY, sorted, after the completion function `function` is called
// in `dir` for the command line `words` (the program's name first, the
// word being completed last), split into words as bash splits them.
std::vector<std::string> Complete(const std::filesystem::path& dir, const std::string& function, const Words& words) {
    const std::string script =
        "cd \"$1\" && source \"$2\" && function=$3 && shift 3 && COMP_WORDS=(\"$@\") && "
        "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && $function && printf '%s\\n' \"${COMPREPLY[@]}\"";
    Words args = {"--norc", "--noprofile", "-c", script, "bash", dir.string(), TESSARON_COMPLETION, function};
    args.insert(args.end(), words.begin(), words.end());
    const ProgramRun run = RunProgram("/bin/bash", args);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    std::vector<std::string> offered = Lines(run.Out);
    std::sort(offered.begin(), offered.end());
    return offered;
}

struct Case {
    Words words;  // after the program's name
    std::vector<std::string> offered;
};

// A folder of archives, palettes and other files, and a subfolder.
class Completion : public ::testing::Test {
protected:
    Completion() {
        for (const char* name : {"a.flx", "b.FLX", "c.txt", "p.gpl", "q.PAL", "s p.flx", "k=v.flx"})
            std::ofstream(dir_.File(name)) << "x";
        std::filesystem::create_directory(dir_.File("sub"));
    }

    void Check(const std::string& program, const std::string& function, const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            Words words = {program};
            words.insert(words.end(), c.words.begin(), c.words.end());
            std::vector<std::string> expected = c.offered;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(Complete(dir_.Path(), function, words), expected)
                << program << " " << ::testing::PrintToString(c.words);
        }
    }

    TempDir dir_;
};

// Where an archive is asked for: the folders and the .flx files.
const std::vector<std::string> kArchives = {"a.flx", "b.FLX", "k=v.flx", "s p.flx", "sub"};
const std::vector<std::string> kFolders = {"sub"};
const std::vector<std::string> kNothing = {};

TEST_F(Completion, Export) {
    const std::string cores = RunProgram("/bin/sh", {"-c", "nproc"}).Out;
    std::vector<std::string> jobs;
    for (int n = 1; n <= std::stoi(cores); ++n) jobs.push_back(std::to_string(n));
    Check("tessaron-export", "_tessaron_export",
          {
              {{"--fo"}, {"--format"}},
              {{"--q"}, {"--quiet"}},
              {{"-q"}, kNothing},  // a short option is complete as it is
              {{"--format", ""}, {"bmp", "gif", "png"}},
              {{"--format", "p"}, {"png"}},
              // "--format=" as bash cuts it, and as one word when "=" is
              // not in COMP_WORDBREAKS: then the reply is the whole word.
              {{"--format", "="}, {"bmp", "gif", "png"}},
              {{"--format", "=", "p"}, {"png"}},
              {{"--format=p"}, {"--format=png"}},
              {{"--block", ""}, kNothing},  // a hexadecimal number is the user's to type
              {{"--delay", "="}, kNothing},
              {{""}, kArchives},
              {{"a"}, {"a.flx"}},
              {{"k", "=", "v"}, {"v.flx"}},  // bash keeps "k=", it replaces "v"
              {{"--block", "1A", "-j", "2", ""}, kArchives},  // option values are no operands
              {{"--block", "=", "1", ""}, kArchives},
              {{"--block=1", ""}, kArchives},
              {{"-qj2", ""}, kArchives},
              {{"-qj", "2", ""}, kArchives},
              {{"a.flx", ""}, kFolders},  // then the output folder
              {{"k", "=", "v.flx", ""}, kFolders},
              {{"--", "a.flx", ""}, kFolders},
              {{"--", "-"}, kNothing},  // after "--" a dash starts a file name
              {{"a.flx", "sub", ""}, kNothing},
              {{"--list", "a.flx", ""}, kNothing},  // --list takes no OUTDIR
              {{"--list", "--json", "--block", "1", "a.flx", ""}, kNothing},
              {{"--write-palette", "out.gpl", ""}, kNothing},  // nor does --write-palette take an archive
              {{"--palette", ""}, {"p.gpl", "q.PAL", "sub"}},
              {{"--palette", "=", ""}, {"p.gpl", "q.PAL", "sub"}},
              {{"--palette=q"}, {"--palette=q.PAL"}},
              {{"--palette", "c"}, {"c.txt"}},  // a raw table may have any name
              {{"--write-palette", "p"}, {"p.gpl"}},
              {{"-j", ""}, jobs},
              {{"--jobs", "=", "x"}, kNothing},
          });
}

TEST_F(Completion, Import) {
    Check("tessaron-import", "_tessaron_import",
          {
              {{"--st"}, {"--strict"}},
              {{"--coding", ""}, {"keep", "plain", "runs"}},
              {{"--coding", "=", "r"}, {"runs"}},
              {{"--coding=p"}, {"--coding=plain"}},
              {{"--palette", "q"}, {"q.PAL"}},
              {{""}, kArchives},
              {{"a.flx", ""}, kFolders},  // the folder of frame files
              {{"--coding", "runs", "a.flx", "sub", ""}, kArchives},  // OUT
              {{"a.flx", "sub", "out.flx", ""}, kNothing},
          });
}

TEST_F(Completion, MakeDemo) {
    Check("tessaron-make-demo", "_tessaron_make_demo",
          {
              {{"--q"}, {"--quiet"}},
              {{""}, kArchives},
              {{"-q", "s"}, {"s p.flx", "sub"}},
              {{"demo.flx", ""}, kNothing},
          });
}

TEST_F(Completion, Viewer) {
    Check("tessaron-explorer", "_tessaron_explorer",
          {
              {{"--he"}, {"--help"}},
              {{""}, kArchives},
              {{"-platform", "offscreen", ""}, kArchives},  // Qt's option takes its value
              {{"a.flx", ""}, kNothing},
          });
}

// The long options a program's help lists: lines "      --name" or
// "  -x, --name".
std::set<std::string> DocumentedOptions(const std::string& program) {
    const ProgramRun help = RunProgram(program, {"--help"});
    EXPECT_EQ(help.Status, 0);
    std::set<std::string> documented;
    for (const std::string& line : Lines(help.Out)) {
        const bool longOnly = line.starts_with("      --");
        const bool withShort = line.size() > 8 && line.starts_with("  -") && line.compare(4, 4, ", --") == 0;
        if (longOnly || withShort) documented.insert(line.substr(6, line.find(' ', 6) - 6));
    }
    return documented;
}

TEST_F(Completion, KnowsEveryOptionOfTheHelpAndNoOther) {
    const std::pair<const char*, const char*> programs[] = {
        {TESSARON_EXPORT_PROGRAM, "_tessaron_export"},
        {TESSARON_IMPORT_PROGRAM, "_tessaron_import"},
        {TESSARON_MAKE_DEMO_PROGRAM, "_tessaron_make_demo"},
        {TESSARON_VIEWER_PROGRAM, "_tessaron_explorer"},
    };
    for (const auto& [program, function] : programs) {
        const std::set<std::string> documented = DocumentedOptions(program);
        EXPECT_GE(documented.size(), 2u) << program;
        const std::vector<std::string> offered = Complete(dir_.Path(), function, {"x", "--"});
        EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()), documented) << program;
    }
}

// bash-completion loads a command's completion from the file named after
// it: each of the four names must set up its own program.
TEST_F(Completion, EachProgramIsCompletedByItsFunction) {
    const ProgramRun run = RunProgram(
        "/bin/bash", {"--norc", "--noprofile", "-c",
                      "source '" TESSARON_COMPLETION "' && complete -p tessaron-explorer tessaron-export "
                      "tessaron-import tessaron-make-demo"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(Lines(run.Out), (std::vector<std::string>{"complete -F _tessaron_explorer tessaron-explorer",
                                                        "complete -F _tessaron_export tessaron-export",
                                                        "complete -F _tessaron_import tessaron-import",
                                                        "complete -F _tessaron_make_demo tessaron-make-demo"}));
}

}  // namespace
}  // namespace tessaron::testing
